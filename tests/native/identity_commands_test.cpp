/*
 * Drives the identity and storage commands through the app's registry, against a store in a
 * temporary home, and checks their answers and error texts. The fixture registers the commands but
 * leaves the root database closed, so a test calls start() first unless it is about the state
 * before start-up. Tests then edit the identity row straight in SQL, behind the cache, so what a
 * command answers can depend on whether clear_identity_cache ran in between.
 */
#include <gtest/gtest.h>

#include <future>

#include "commands/identity_commands.hpp"
#include "commands/storage_commands.hpp"
#include "database/connection.hpp"
#include "lib/app_context.hpp"
#include "lib/store_init.hpp"
#include "services/local_identity.hpp"
#include "store_test_support.hpp"

using namespace zendaro;
using nlohmann::json;
using zendaro::test::exec_ok;
namespace fs = std::filesystem;

namespace {

// Members are built in declaration order: home, main_thread and clock must exist before the app
// that is handed the last two, and home must outlast it.
struct IdentityCommandsTest : ::testing::Test {
  zendaro::test::TempHome home;
  ManualExecutor main_thread;
  ManualClock clock;
  AppContext app{main_thread, clock, 2, 2};

  IdentityCommandsTest() {
    EXPECT_TRUE(register_identity_commands(app.registry()));
    EXPECT_TRUE(register_storage_commands(app.registry()));
  }

  void start() {
    auto started = open_local_store(app.profiles(), clock);
    ASSERT_TRUE(started.has_value()) << started.error().display();
  }

  // Turns the callback reply into a return value. The lambda holds answer by reference, which
  // works because get() does not return until the reply is set. A promise takes one value, so a
  // second reply would throw.
  Outcome call(std::string_view name, const json& args = json::object()) {
    std::promise<Outcome> answer;
    auto future = answer.get_future();
    EXPECT_TRUE(app.registry().invoke(name, args, CommandContext{"main", &app},
                                      [&answer](Outcome o) { answer.set_value(std::move(o)); }));
    return future.get();
  }

  // The root lock is given up when this helper returns, so the next command can take it.
  void on_root(const std::string& sql) {
    auto root = app.profiles().root();
    ASSERT_TRUE(root.has_value());
    auto locked = (*root)->lock();
    ASSERT_TRUE(locked.has_value());
    exec_ok(**locked, sql);
  }

  std::string active_profile_id() {
    auto identity = LocalIdentity::active(app.profiles());
    EXPECT_TRUE(identity.has_value());
    return identity ? identity->profile_id : "";
  }
};

}  // namespace

TEST_F(IdentityCommandsTest, BeforeStartUpEveryCommandNamesTheMissingRoot) {
  const std::string missing = "Internal error: Root database not initialized";
  EXPECT_EQ(call("get_canonical_user_id").error(), missing);
  EXPECT_EQ(call("device_has_linked_account").error(), missing);
  EXPECT_EQ(call("get_profile_storage_dir", {{"kind", "exports"}}).error(), missing);
  EXPECT_EQ(LocalIdentity::owner_id(app.profiles(), std::nullopt).error().display(), missing);
  // Clearing the cache needs no root database, so it succeeds even before start-up.
  EXPECT_EQ(call("clear_identity_cache").value(), json(nullptr));
}

TEST_F(IdentityCommandsTest, CanonicalIdIsCachedUntilCleared) {
  start();
  const std::string profile = active_profile_id();
  EXPECT_EQ(call("get_canonical_user_id").value(), json(profile));
  // The padding shows that the account id is trimmed before it is answered.
  on_root("UPDATE canonical_identity SET auth_user_id = ' acct-7 ' WHERE is_active = 1");
  // Without a clear the changed row is not seen.
  EXPECT_EQ(call("get_canonical_user_id").value(), json(profile));
  EXPECT_EQ(call("clear_identity_cache").value(), json(nullptr));
  EXPECT_EQ(call("get_canonical_user_id").value(), json("acct-7"));
  // A requested id is trimmed before the comparison. Once an account is linked, the profile id
  // that was the answer before is refused as an owner.
  EXPECT_EQ(LocalIdentity::owner_id(app.profiles(), std::string("acct-7 ")).value(), "acct-7");
  EXPECT_EQ(LocalIdentity::owner_id(app.profiles(), std::string(profile)).error().display(),
            "Validation error: Requested user_id does not match the active product identity");
}

TEST_F(IdentityCommandsTest, LinkedAccountSurvivesAnUnlink) {
  start();
  EXPECT_EQ(call("device_has_linked_account").value(), json(false));
  on_root("UPDATE canonical_identity SET auth_user_id = 'acct-1', last_auth_user_id = 'acct-1'");
  EXPECT_EQ(call("device_has_linked_account").value(), json(true));
  // last_auth_user_id still holds 'acct-1', and that alone keeps the answer true.
  on_root("UPDATE canonical_identity SET auth_user_id = NULL");
  EXPECT_EQ(call("device_has_linked_account").value(), json(true));
}

TEST_F(IdentityCommandsTest, StorageDirFollowsTheProductUserId) {
  start();
  const fs::path profiles = home.data_folder() / "profiles";
  const std::string profile = active_profile_id();
  EXPECT_EQ(call("get_profile_storage_dir").value(), json((profiles / profile).string()));
  EXPECT_EQ(call("get_profile_storage_dir", {{"kind", nullptr}}).value(), json((profiles / profile).string()));
  EXPECT_EQ(call("get_profile_storage_dir", {{"kind", "My Icons"}}).value(),
            json((profiles / profile / "My_Icons").string()));
  EXPECT_TRUE(fs::is_directory(profiles / profile / "My_Icons"));
  EXPECT_TRUE(call("get_profile_storage_dir", {{"kind", 3}})
                  .error()
                  .starts_with("invalid args `kind` for command `get_profile_storage_dir`: "));

  // An account id that is not one folder name is refused and nothing is created.
  on_root("UPDATE canonical_identity SET auth_user_id = '../../escape' WHERE is_active = 1");
  // Without the clear, the cached identity would still stand in for the changed row.
  ASSERT_EQ(call("clear_identity_cache").value(), json(nullptr));
  EXPECT_EQ(call("get_profile_storage_dir", {{"kind", "exports"}}).error(),
            "Validation error: Profile folder key must be one plain path component");
  // Joined to the profiles folder, '../../escape' would climb out of profiles and then out of the
  // data folder, which is the place checked here.
  EXPECT_FALSE(fs::exists(home.data_folder().parent_path() / "escape"));
}
