// Runs against a real Secret Service. scripts/suites/35-keychain starts a private bus and keyring
// and calls this binary once per stage (ZENDARO_KEYCHAIN_STAGE); each test runs in its stage only.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "commands/session_commands.hpp"
#include "lib/app_context.hpp"
#include "platform/linux/keychain.hpp"
#include "services/keychain.hpp"
#include "util/ids.hpp"
#include "util/log.hpp"

using namespace zendaro;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// The token the "live" stage leaves behind for the stages after a keyring restart.
constexpr std::string_view kSurvivingToken = "rt-survives-restart-\u00e9\u4e2d";

// An unset variable gives a null pointer, which must be ruled out before it is compared as a
// string. With no stage set no test runs, so a plain run of the binary leaves the user's own
// keyring alone.
bool in_stage(std::string_view stage) {
  const char* current = std::getenv("ZENDARO_KEYCHAIN_STAGE");
  return current && stage == current;
}

// GTEST_SKIP returns from the function it stands in, so this has to be the first statement of the
// test body itself, ahead of anything that opens the keychain. The name must be a string literal
// because it is joined to the message at compile time.
#define ZENDARO_STAGE(name) \
  if (!in_stage(name)) GTEST_SKIP() << "runs in the " name " stage"

// The commands on the real keychain, as the app wires them.
struct Commands {
  // The executor and clock are declared before app because members are built in that order and
  // destroyed in reverse, and app is constructed from both.
  ManualExecutor main_thread;
  ManualClock clock;
  AppContext app{main_thread, clock, 2, 2};

  Commands() {
    EXPECT_TRUE(register_session_commands(app.registry()));
    app.manage(std::make_shared<SessionKeychain>(platform::make_secret_service_keychain()));
  }

  // Turns the callback form of a command into a blocking call. The callback refers to the local
  // promise, so the function must not return before the answer has come, and future.get() sees to
  // that. It has no time limit of its own: the timeouts the tests look for come from the session
  // commands.
  Outcome call(std::string_view name, const json& args = json::object()) {
    std::promise<Outcome> answer;
    auto future = answer.get_future();
    app.registry().invoke(name, args, CommandContext{"main", &app},
                          [&answer](Outcome o) { answer.set_value(std::move(o)); });
    return future.get();
  }
};

// A service name of its own per test, so cases never see each other's items.
std::string test_service() { return "app.zendaro.Zendaro.test-" + ids::new_hex_id().substr(0, 12); }

}  // namespace

// A missing item reads as a success holding nullopt, not as an error. The second write must
// replace the first, so one delete after two writes leaves nothing to read.
TEST(SecretServiceKeychain, ReadsWritesReplacesAndDeletesOneItem) {
  ZENDARO_STAGE("live");
  auto keychain = platform::make_secret_service_keychain();
  const auto service = test_service();
  auto none = keychain->read_password(service, "account-a");
  ASSERT_TRUE(none.has_value()) << none.error().message;
  EXPECT_EQ(*none, std::nullopt);

  ASSERT_TRUE(keychain->write_password(service, "account-a", "first"));
  ASSERT_TRUE(keychain->write_password(service, "account-a", "second"));
  EXPECT_EQ(keychain->read_password(service, "account-a").value(), "second");

  ASSERT_TRUE(keychain->delete_password(service, "account-a"));
  EXPECT_EQ(keychain->read_password(service, "account-a").value(), std::nullopt);
  EXPECT_TRUE(keychain->delete_password(service, "account-a")) << "deleting a missing item succeeds";
}

// The two services share the account name and the two accounts share a service, so an item looked
// up by only one of the names would return the wrong value. The reads after the first delete show
// that it removed that single item.
TEST(SecretServiceKeychain, ItemsAreKeptApartByServiceAndAccount) {
  ZENDARO_STAGE("live");
  auto keychain = platform::make_secret_service_keychain();
  const auto service = test_service();
  const auto other_service = test_service();
  ASSERT_TRUE(keychain->write_password(service, "account-a", "a"));
  ASSERT_TRUE(keychain->write_password(service, "account-b", "b"));
  ASSERT_TRUE(keychain->write_password(other_service, "account-a", "other"));
  EXPECT_EQ(keychain->read_password(service, "account-a").value(), "a");
  EXPECT_EQ(keychain->read_password(service, "account-b").value(), "b");
  EXPECT_EQ(keychain->read_password(other_service, "account-a").value(), "other");
  ASSERT_TRUE(keychain->delete_password(service, "account-a"));
  EXPECT_EQ(keychain->read_password(service, "account-b").value(), "b");
  EXPECT_EQ(keychain->read_password(other_service, "account-a").value(), "other");
  EXPECT_TRUE(keychain->delete_password(service, "account-b"));
  EXPECT_TRUE(keychain->delete_password(other_service, "account-a"));
}

// The stage matters because it separates a failure to address the item from a failure while
// reading or writing it.
TEST(SecretServiceKeychain, EmptyNamesFailAtTheEntry) {
  ZENDARO_STAGE("live");
  auto keychain = platform::make_secret_service_keychain();
  auto read = keychain->read_password("", "account-a");
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().stage, platform::KeychainStage::Entry);
}

// Unlike the tests above, this one uses the app's own item, so it clears first to start from a
// known state. The refused blank token must leave \"rt-first\" in place, and clearing twice must
// succeed both times.
TEST(SessionCommandsOnSecretService, RoundTripLeavesATokenForTheRestart) {
  ZENDARO_STAGE("live");
  Commands commands;
  log::Capture logs;
  EXPECT_EQ(commands.call("session_clear").value(), json(nullptr));
  EXPECT_EQ(commands.call("session_load").value(), json(nullptr));
  EXPECT_EQ(commands.call("session_store", {{"refreshToken", " rt-first "}}).value(), json(nullptr));
  EXPECT_EQ(commands.call("session_load").value(), json("rt-first"));
  EXPECT_EQ(commands.call("session_store", {{"refreshToken", "   "}}).error(), "refresh_token is required");
  EXPECT_EQ(commands.call("session_load").value(), json("rt-first"));
  EXPECT_EQ(commands.call("session_clear").value(), json(nullptr));
  EXPECT_EQ(commands.call("session_clear").value(), json(nullptr));
  EXPECT_EQ(commands.call("session_load").value(), json(nullptr));

  // This has to stay the last write, since the after-restart stage reads the token back. Its
  // non-ASCII characters also check that the bytes come through the keyring unchanged.
  EXPECT_EQ(commands.call("session_store", {{"refreshToken", std::string(kSurvivingToken)}}).value(), json(nullptr));
  EXPECT_FALSE(logs.contains("rt-first"));
  EXPECT_FALSE(logs.contains(kSurvivingToken));
}

// Relies on the live stage having stored the token in the same keyring. A new process reads it
// here, so the value can only come from the keyring and not from memory.
TEST(SessionCommandsOnSecretService, TheTokenSurvivesARestartAndClearRemovesIt) {
  ZENDARO_STAGE("after-restart");
  Commands commands;
  EXPECT_EQ(commands.call("session_load").value(), json(std::string(kSurvivingToken)));
  EXPECT_EQ(commands.call("session_clear").value(), json(nullptr));
  EXPECT_EQ(commands.call("session_load").value(), json(nullptr));
}

// The store gives up waiting but is not withdrawn, so it may still reach the daemon later. The
// clear is queued after it, and that order is what keeps the token from coming back once the
// daemon runs again.
TEST(SessionCommandsOnSecretService, AStuckServiceTimesOutAndALaterClearStillWins) {
  ZENDARO_STAGE("stuck-service");
  // The suite has stopped the keyring daemon (SIGSTOP); it answers again once continued.
  const char* pid_text = std::getenv("ZENDARO_KEYRING_PID");
  // Must stop the test here, because std::stol below builds a string from this pointer and a null
  // one is undefined behaviour.
  ASSERT_NE(pid_text, nullptr);
  const pid_t keyring = static_cast<pid_t>(std::stol(pid_text));
  Commands commands;

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(commands.call("session_store", {{"refreshToken", "rt-stuck"}}).error(), "keychain store timed out");
  EXPECT_LT(std::chrono::steady_clock::now() - start, kKeychainTimeLimit + 1s);
  // Sign-out while that store still waits inside the keychain.
  EXPECT_EQ(commands.call("session_clear").error(), "keychain clear timed out");

  ASSERT_EQ(::kill(keyring, SIGCONT), 0);
  // The load queues behind the late store and the clear; give the daemon a few turns to catch up.
  Outcome loaded;
  // A load may itself time out while the earlier jobs are still being worked off, so that one
  // error is accepted and the load is asked again. Another error is reported, and eight timeouts
  // in a row fail the assertion after the loop.
  for (int attempt = 0; attempt < 8; ++attempt) {
    loaded = commands.call("session_load");
    if (loaded.has_value()) break;
    EXPECT_EQ(loaded.error(), "keychain load timed out");
  }
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_EQ(*loaded, json(nullptr)) << "the late store must not bring the token back";
}

// Only reads, so the result rests wholly on what the earlier stages left in the keyring.
TEST(SessionCommandsOnSecretService, AClearedTokenStaysGoneAfterARestart) {
  ZENDARO_STAGE("after-clear");
  Commands commands;
  EXPECT_EQ(commands.call("session_load").value(), json(nullptr));
}

TEST(SessionCommandsOnSecretService, WithoutASecretServiceTheCommandsFailInTime) {
  ZENDARO_STAGE("no-service");
  Commands commands;
  log::Capture logs;
  const struct {
    const char* command;
    json args;
    const char* label;
  } cases[] = {
      {"session_store", {{"refreshToken", "rt-nowhere"}}, "keychain store"},
      {"session_load", json::object(), "keychain load"},
      {"session_clear", json::object(), "keychain clear"},
  };
  // Without a service the keychain may fail at once or hang until the limit, so both texts are
  // accepted. The entry failure has no command label, while the timeout must carry the label of
  // the command that was called. Neither the answer nor the log may repeat the token.
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    auto answer = commands.call(c.command, c.args);
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(answer.has_value()) << c.command;
    const std::string& text = answer.error();
    const bool entry_failed = text.rfind("keychain entry failed: ", 0) == 0;
    const bool timed_out = text == std::string(c.label) + " timed out";
    EXPECT_TRUE(entry_failed || timed_out) << text;
    EXPECT_LT(waited, kKeychainTimeLimit + 1s) << c.command;
    EXPECT_EQ(text.find("rt-nowhere"), std::string::npos);
  }
  EXPECT_FALSE(logs.contains("rt-nowhere"));
}
