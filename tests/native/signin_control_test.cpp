/*
 * Drives testhost::handle_signin_control against fakes of the URL opener, the keychain and the
 * window manager. A test either changes a fake directly and reads it back through a control op, or
 * sends an op and inspects the fake, so both sides are seen to work on the same object. The
 * handler answers in two layers: an empty optional for an op it does not claim, and otherwise an
 * expected with JSON or an error text.
 */
#include <gtest/gtest.h>

#include "app/testhost/signin_control.hpp"
#include "platform/fake/keychain.hpp"
#include "platform/fake/url_opener.hpp"
#include "platform/fake/window_manager.hpp"
#include "services/keychain.hpp"

using namespace zendaro;
using nlohmann::json;

namespace {
struct SigninControlTest : ::testing::Test {
  platform::FakeUrlOpener urls;
  platform::MemoryKeychain keychain;
  platform::FakeWindowManager windows;

  // Unwraps the outer layer so that tests can go straight to value() or error(). An unclaimed op
  // records a failure and comes back as an error, so the empty optional is not dereferenced.
  std::expected<json, std::string> control(std::string_view op, const json& args = json::object()) {
    auto answer = testhost::handle_signin_control(op, args, {urls, keychain, windows});
    EXPECT_TRUE(answer.has_value()) << op;
    return answer ? *answer : std::unexpected(std::string("not a sign-in control op"));
  }
};
}  // namespace

TEST_F(SigninControlTest, ListsWhatWasOpenedInTheBrowser) {
  EXPECT_EQ(control("opener.list").value(), json::array());
  ASSERT_TRUE(urls.open("https://auth.example/authorize?provider=google"));
  // A refused URL must leave no trace: the list below holds just the two accepted ones, in the
  // order they were opened.
  EXPECT_FALSE(urls.open("file:///etc/passwd"));
  ASSERT_TRUE(urls.open("mailto:team@zendaro.app"));
  EXPECT_EQ(control("opener.list").value(), (json{"https://auth.example/authorize?provider=google", "mailto:team@zendaro.app"}));
  // Called without control(), which would record a failure for the empty answer that is wanted
  // here.
  EXPECT_FALSE(testhost::handle_signin_control("tray.dump", json::object(), {urls, keychain, windows}).has_value());
}

TEST_F(SigninControlTest, ReadsAndSeedsTheSessionToken) {
  EXPECT_EQ(control("keychain.get").value(), json(nullptr));
  EXPECT_EQ(control("keychain.set", {{"token", "rt-fixture-1"}}).value(), json(nullptr));
  // Stored where the session commands look for it.
  EXPECT_EQ(keychain.peek(kKeychainService, kRefreshTokenAccount), "rt-fixture-1");
  // Written past the control op, so the next get has to read the keychain itself and not a value
  // remembered from the set.
  ASSERT_TRUE(keychain.write_password(kKeychainService, kRefreshTokenAccount, "rt-rotated-2"));
  EXPECT_EQ(control("keychain.get").value(), json("rt-rotated-2"));
  // A missing, an empty and a non-text token get the same error, and the get after the loop shows
  // that none of them replaced the stored one.
  for (const json& args : {json::object(), json{{"token", ""}}, json{{"token", 7}}}) {
    EXPECT_EQ(control("keychain.set", args).error(), "keychain.set needs args.token, a text") << args.dump();
  }
  EXPECT_EQ(control("keychain.get").value(), json("rt-rotated-2"));
}

TEST_F(SigninControlTest, FocusChangesAreTheTestsToMake) {
  platform::WindowOptions main;
  main.label = "main";
  ASSERT_TRUE(windows.create(main));
  std::vector<std::pair<std::string, bool>> told;
  windows.on_focus_changed([&told](const std::string& label, bool focused) { told.emplace_back(label, focused); });
  // Showing and focusing a window through the app tells nobody: only the person moves the focus.
  ASSERT_TRUE(windows.set_flag("main", platform::WindowFlag::Focused, true));
  EXPECT_TRUE(told.empty());

  EXPECT_EQ(control("window.focus", {{"label", "main"}, {"focused", false}}).value(), json(nullptr));
  EXPECT_FALSE(windows.state("main")->focused);
  EXPECT_EQ(control("window.focus", {{"label", "main"}, {"focused", true}}).value(), json(nullptr));
  EXPECT_TRUE(windows.state("main")->focused);
  EXPECT_EQ(told, (std::vector<std::pair<std::string, bool>>{{"main", false}, {"main", true}}));

  // An unknown window and a focused value that is not a boolean both fail before the listener
  // hears of them, so told keeps its two entries.
  EXPECT_EQ(control("window.focus", {{"label", "nowhere"}, {"focused", true}}).error(),
            "Not found: window 'nowhere'");
  EXPECT_EQ(control("window.focus", {{"label", "main"}, {"focused", "yes"}}).error(),
            "window.focus needs args.label and args.focused, a boolean");
  EXPECT_EQ(told.size(), 2u);
}
