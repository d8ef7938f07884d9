/*
 * Drives the session commands through the command registry against an in-memory keychain that can
 * be told to fail or hang. A call goes from the registry to SessionKeychain and on to the fake,
 * and its answer comes back through a callback that the fixture waits for. The tests look at both
 * ends: the text or value a page receives, and what the fake holds or how often it was called. A
 * test must install the keychain itself before its first call, unless its absence is the case
 * under test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "commands/identity_commands.hpp"
#include "commands/session_commands.hpp"
#include "lib/app_context.hpp"
#include "platform/fake/keychain.hpp"
#include "services/keychain.hpp"
#include "util/log.hpp"

using namespace zendaro;
using namespace std::chrono_literals;
using nlohmann::json;
using platform::KeychainFailure;
using platform::KeychainStage;
using platform::MemoryKeychain;

namespace {

// Registers the commands but installs no keychain, so a test can choose the time limit or leave
// the keychain out. The fixture keeps its own pointer to the fake in order to set its state and
// look inside it.
struct SessionCommandsTest : ::testing::Test {
  ManualExecutor main_thread;
  ManualClock clock;
  AppContext app{main_thread, clock, 2, 2};
  std::shared_ptr<MemoryKeychain> fake = std::make_shared<MemoryKeychain>();

  SessionCommandsTest() { EXPECT_TRUE(register_session_commands(app.registry())); }

  // The limit is a parameter so that a test on a hung keychain need not wait out the full
  // kKeychainTimeLimit for each call.
  void use_keychain(std::chrono::milliseconds limit = kKeychainTimeLimit) {
    app.manage(std::make_shared<SessionKeychain>(fake, std::string(kKeychainService), limit));
  }

  // Blocks until the command has answered, which keeps the promise captured by reference alive
  // long enough. A test that must act while a command is pending has to call invoke itself. The
  // check on registered comes before the wait so that an unknown name is reported first.
  Outcome call(std::string_view name, const json& args = json::object(), const std::string& window = "main") {
    std::promise<Outcome> answer;
    auto future = answer.get_future();
    const bool registered = app.registry().invoke(name, args, CommandContext{window, &app},
                                                  [&answer](Outcome o) { answer.set_value(std::move(o)); });
    EXPECT_TRUE(registered) << name;
    return future.get();
  }

  // Looks into the fake directly, past the commands, so a wrong load cannot hide a wrong store.
  std::optional<std::string> stored() const { return fake->peek(kKeychainService, kRefreshTokenAccount); }
};

}  // namespace

TEST_F(SessionCommandsTest, StoreLoadClearRoundTripWithoutLeakingTheToken) {
  use_keychain();
  log::Capture logs;
  EXPECT_EQ(call("session_load").value(), json(nullptr));
  EXPECT_EQ(call("session_store", {{"refreshToken", "  rt-secret-1  "}}).value(), json(nullptr));
  EXPECT_EQ(stored(), "rt-secret-1");
  EXPECT_EQ(call("session_load").value(), json("rt-secret-1"));
  EXPECT_EQ(call("session_clear").value(), json(nullptr));
  EXPECT_EQ(call("session_clear").value(), json(nullptr));
  EXPECT_EQ(call("session_load").value(), json(nullptr));
  EXPECT_FALSE(logs.contains("rt-secret-1"));
}

// Trimming works on whole Unicode characters and only at the ends: \"  to k  \" becomes \"to k\".
// In the malformed case the outermost bytes are not white space, so the blanks next to them are
// inner ones and stay.
TEST_F(SessionCommandsTest, StoreTrimsUnicodeWhiteSpaceAndRefusesBlankTokens) {
  use_keychain();
  struct Case {
    std::string given;
    std::optional<std::string> kept;  // none: refused
  };
  const Case cases[] = {
      {"tok", "tok"},
      {"\t tok\r\n", "tok"},
      {"\u00A0tok\u3000", "tok"},
      {"  to k  ", "to k"},
      {"t\u00F6k\u2003", "t\u00F6k"},
      {"\xFF tok \xFF", "\xFF tok \xFF"},  // malformed bytes are not white space
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\n\t\u00A0\u2028", std::nullopt},
  };
  ASSERT_TRUE(fake->write_password(kKeychainService, kRefreshTokenAccount, "before"));
  for (const auto& c : cases) {
    // Taken before each call, so a refused token can be shown to have added no keychain call.
    const int calls = fake->calls();
    auto answer = call("session_store", {{"refreshToken", c.given}});
    if (c.kept) {
      EXPECT_EQ(answer.value(), json(nullptr)) << c.given;
      EXPECT_EQ(stored(), c.kept) << c.given;
    } else {
      EXPECT_EQ(answer.error(), "refresh_token is required") << c.given;
      EXPECT_EQ(fake->calls(), calls) << "the keychain is not touched for " << c.given;
    }
  }
  // Relies on the order of the table: the malformed token is the last accepted one and only
  // refused ones follow it.
  EXPECT_EQ(stored(), "\xFF tok \xFF") << "a refused token leaves the stored one in place";
}

TEST_F(SessionCommandsTest, StoreNeedsItsTokenArgument) {
  use_keychain();
  EXPECT_EQ(call("session_store").error(),
            "invalid args `refreshToken` for command `session_store`: "
            "command session_store missing required key refreshToken");
  EXPECT_EQ(fake->calls(), 0);
}

// A failure in the Operation stage is worded with the verb of the command, followed by the
// keychain's own message. The fake keeps the failure across all three calls.
TEST_F(SessionCommandsTest, KeychainFailuresAnswerTheirText) {
  use_keychain();
  fake->set_failure(KeychainFailure{KeychainStage::Operation, "collection is locked"});
  EXPECT_EQ(call("session_load").error(), "keychain load failed: collection is locked");
  EXPECT_EQ(call("session_store", {{"refreshToken", "tok"}}).error(), "keychain store failed: collection is locked");
  EXPECT_EQ(call("session_clear").error(), "keychain clear failed: collection is locked");
}

TEST_F(SessionCommandsTest, AStuckKeychainAnswersTimedOutWithinTheLimitAndALaterClearWins) {
  use_keychain();
  fake->set_hung(true);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(call("session_store", {{"refreshToken", "late-token"}}).error(), "keychain store timed out");
  const auto waited = std::chrono::steady_clock::now() - start;
  // The lower bound shows that the command really waited for the keychain. The upper one leaves
  // three seconds for a slow machine.
  EXPECT_GE(waited, kKeychainTimeLimit);
  EXPECT_LT(waited, kKeychainTimeLimit + 3s);

  // Sign-out while the store is still stuck: the clear answers once the keychain does.
  std::promise<Outcome> cleared;
  auto cleared_future = cleared.get_future();
  // Sent without call(), which would block here before release() could be reached. Once released,
  // the late store and then the clear go through, so the item must be gone.
  app.registry().invoke("session_clear", json::object(), CommandContext{"main", &app},
                        [&cleared](Outcome o) { cleared.set_value(std::move(o)); });
  fake->release();
  EXPECT_EQ(cleared_future.get().value(), json(nullptr));
  EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(SessionCommandsTest, ALoadOnAStuckKeychainTimesOutWithItsLabel) {
  use_keychain(100ms);
  fake->set_hung(true);
  EXPECT_EQ(call("session_load").error(), "keychain load timed out");
  EXPECT_EQ(call("session_clear").error(), "keychain clear timed out");
  // Both commands have stopped waiting by now, but the fake is still hung and would stay so while
  // the fixture is torn down.
  fake->release();
}

// With the blocking pool shut down the keychain job cannot run, which must give an answer and not
// a silent wait. Only the prefix is compared, leaving the rest of the text free, and the call
// count shows the fake was not reached.
TEST_F(SessionCommandsTest, ALostBlockingJobAnswersTaskFailed) {
  use_keychain();
  app.pools().blocking.shutdown();
  const struct {
    const char* command;
    json args;
    const char* prefix;
  } cases[] = {
      {"session_store", {{"refreshToken", "tok"}}, "keychain store task failed: "},
      {"session_load", json::object(), "keychain load task failed: "},
      {"session_clear", json::object(), "keychain clear task failed: "},
  };
  for (const auto& c : cases) {
    auto answer = call(c.command, c.args);
    ASSERT_FALSE(answer.has_value()) << c.command;
    EXPECT_EQ(answer.error().rfind(c.prefix, 0), 0u) << answer.error();
  }
  EXPECT_EQ(fake->calls(), 0);
}

TEST_F(SessionCommandsTest, WithoutAKeychainTheCommandsSayEntryFailed) {
  EXPECT_EQ(call("session_load").error(), "keychain entry failed: no keychain is available");
  EXPECT_EQ(call("session_store", {{"refreshToken", "tok"}}).error(),
            "keychain entry failed: no keychain is available");
  EXPECT_EQ(call("session_clear").error(), "keychain entry failed: no keychain is available");
}

// The window label in the CommandContext decides, and an empty label is refused like any other
// window. The stored token must still be the main window's after all refusals.
TEST_F(SessionCommandsTest, OnlyTheMainWindowReadsOrWritesTheTokenOrLinks) {
  use_keychain();
  ASSERT_TRUE(register_identity_commands(app.registry()));
  ASSERT_EQ(call("session_store", {{"refreshToken", "rt-main"}}).value(), json(nullptr));
  const struct {
    const char* command;
    json args;
  } refused[] = {
      {"session_store", {{"refreshToken", "rt-other"}}},
      {"session_load", json::object()},
      {"link_auth_user", {{"authUserId", "3f0c8a9e-0000-4000-8000-000000000001"}}},
  };
  for (const char* window : {"dashboard", "mini", ""}) {
    for (const auto& c : refused) {
      EXPECT_EQ(call(c.command, c.args, window).error(), std::string(c.command) + " is only available to the main window")
          << c.command << " from '" << window << "'";
    }
  }
  EXPECT_EQ(stored(), "rt-main");

  // Signing out from any window may still forget the token and the cached identity; the store
  // answers these, never the window rule.
  for (const char* command : {"clear_identity_cache", "unlink_auth_user"}) {
    auto answer = call(command, json::object(), "dashboard");
    // This fixture sets up nothing for the identity cache, so these commands may fail for reasons
    // of their own. Only a refusal by window would be wrong here.
    if (!answer) {
      EXPECT_EQ(answer.error().find("only available to the main window"), std::string::npos) << command;
    }
  }
  EXPECT_EQ(call("session_clear", json::object(), "dashboard").value(), json(nullptr));
  EXPECT_EQ(stored(), std::nullopt);
}
