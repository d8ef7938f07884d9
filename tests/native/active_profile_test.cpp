/*
 * Drives the local store through real database files in a temporary home and checks what opening
 * and reopening it leave in the root database and in the active profile's own file. Tests change
 * rows in one of the two by plain SQL, then start(), restart() or reopen_active_profile() has to
 * carry the change across. The root's active identity row decides which folder under profiles is
 * used: the local profile id before a link, the account id after it. Code that changes that row
 * must clear the identity cache and reopen before it reads the active database. The last two tests
 * run reopens in parallel with commands and identity changes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "database/connection.hpp"
#include "database/owner_rekey.hpp"
#include "database/profile_paths.hpp"
#include "lib/store_init.hpp"
#include "services/active_profile.hpp"
#include "services/local_identity.hpp"
#include "store_test_support.hpp"

using namespace zendaro;
using zendaro::test::exec_ok;
using zendaro::test::int_of;
using zendaro::test::rows_of;
using zendaro::test::text_of;
namespace fs = std::filesystem;

namespace {

// The error text active() gives while no profile database is published. Two tests expect it after
// a failed reopen; the concurrent test accepts it as a passing state between two openings.
constexpr std::string_view kNotInitialized = "Internal error: Active profile database not initialized";

class ActiveProfileTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE needs a function returning void, and on failure it leaves start() alone: the
  // calling test carries on with its next line.
  void start() {
    auto started = open_local_store(*store, test::machine_clock());
    ASSERT_TRUE(started.has_value()) << started.error().display();
  }
  // A new process: a new store, so both connections and the identity cache are forgotten.
  void restart() {
    // The new store is built first and the old one destroyed by the assignment, so the old store
    // is gone before start() opens the files again.
    store = std::make_unique<db::ProfileStore>();
    start();
  }

  // Work on the root as the store's own callers do: under its lock.
  template <class F>
  void on_root(F&& work) {
    // Both locals live until the helper returns, so work runs wholly under the lock. They are
    // destroyed in reverse order: the lock goes before the handle it was taken from.
    auto root = store->root();
    ASSERT_TRUE(root.has_value());
    auto locked = (*root)->lock();
    ASSERT_TRUE(locked.has_value());
    work(**locked);
  }
  // Counterpart of on_root for the profile file. It asks the store for the active connection on
  // each call, so after a reopen it works on the newly published file and not on one kept from
  // before.
  template <class F>
  void on_active(F&& work) {
    auto active = store->active();
    ASSERT_TRUE(active.has_value()) << active.error().display();
    auto locked = (*active)->lock();
    ASSERT_TRUE(locked.has_value());
    work(**locked);
  }

  // Reads the id from the root database and gives an empty string when no identity is active.
  // link() leaves profile_id as it is, so a key read before a link goes on naming the folder used
  // before it.
  std::string profile_id() {
    std::string id;
    on_root([&](db::SqliteConnection& root) {
      id = text_of(root, "SELECT profile_id FROM canonical_identity WHERE is_active = 1").value_or("");
    });
    return id;
  }
  fs::path profile_file(const std::string& key) { return home.data_folder() / "profiles" / key / "data.db"; }

  // Makes the active identity look signed in, without reopening anything: the caller must still
  // call reopen_active_profile() for the account's file to come into use. The identity row and the
  // profile row change under one hold of the root lock.
  void link(const std::string& account) {
    on_root([&](db::SqliteConnection& root) {
      exec_ok(root, "UPDATE canonical_identity SET auth_user_id = '" + account + "', last_auth_user_id = '" +
                        account + "' WHERE is_active = 1");
      exec_ok(root, "UPDATE user_profile SET auth_user_id = '" + account + "', email = 'ada@example.com', "
                    "display_name = 'Ada' WHERE id = (SELECT profile_id FROM canonical_identity WHERE is_active = 1)");
    });
    // The rows were changed by plain SQL, which the store's cached identity knows nothing of;
    // without this call a later lookup could still answer with the owner from before the link.
    store->clear_identity_cache();
  }

  // Declared before the store so that it is destroyed after it: the connections are gone by the
  // time the temporary home is torn down.
  zendaro::test::TempHome home;
  std::unique_ptr<db::ProfileStore> store = std::make_unique<db::ProfileStore>();
};

// A project row as the product writes it.
std::string project_insert(const std::string& id, const std::string& owner, const std::string& name = "Book") {
  return "INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES ('" + id + "', '" + owner + "', '" +
         name + "', '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z')";
}

}  // namespace

TEST_F(ActiveProfileTest, FreshDataFolderEndsWithBothStoresAndOneIdentity) {
  // The capture has to exist before start(), because the lines checked below are written while the
  // store opens.
  log::Capture capture;
  start();
  const std::string key = profile_id();
  ASSERT_FALSE(key.empty());
  for (const fs::path& file : {home.data_folder() / "zendaro.db", home.data_folder() / "zendaro.db.bak",
                               profile_file(key), fs::path(profile_file(key).string() + ".bak")})
    EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_TRUE(capture.contains("[DB] Using profile database for " + key + " at: " + profile_file(key).string()));
  // The migrations give every new file a placeholder profile and identity; both go before the copy.
  EXPECT_TRUE(capture.contains("placeholder profile seed row(s) before active seed")) << capture.out();
  // rows_of gives one string per row with the columns joined by "|", so a single comparison checks
  // the values and also that no placeholder row is left beside them.
  on_active([&](db::SqliteConnection& profile) {
    EXPECT_EQ(rows_of(profile, "SELECT id, display_name FROM user_profile"),
              std::vector<std::string>{key + "|Local User"});
    EXPECT_EQ(rows_of(profile, "SELECT profile_id, is_active FROM canonical_identity"),
              std::vector<std::string>{key + "|1"});
    EXPECT_EQ(int_of(profile, "SELECT COUNT(*) FROM migrations WHERE name = 'seed_completed'"), 1);
  });
  on_root([&](db::SqliteConnection& root) {
    EXPECT_EQ(int_of(root, "SELECT COUNT(*) FROM canonical_identity"), 1);
    EXPECT_EQ(int_of(root, "SELECT COUNT(*) FROM user_profile"), 1);
  });
}

// Edits to the root's profile row must reach an existing profile file, while a product row left in
// the root must not be copied into it.
TEST_F(ActiveProfileTest, SecondOpeningRefreshesInsteadOfCopying) {
  start();
  const std::string key = profile_id();
  std::string first_created;
  on_active([&](db::SqliteConnection& profile) {
    first_created = text_of(profile, "SELECT created_at FROM canonical_identity").value_or("");
  });
  on_root([&](db::SqliteConnection& root) {
    // The blank avatar_url is an edge case: two spaces in the root are expected to arrive as NULL
    // in the profile file, while the name and email arrive unchanged.
    exec_ok(root, "UPDATE user_profile SET display_name = 'Grace', avatar_url = '  ', email = 'g@example.com'");
    // A root row for the profile must not come back: the profile file is its home now.
    exec_ok(root, project_insert("p-root", key));
  });
  log::Capture capture;
  restart();
  EXPECT_FALSE(capture.contains("placeholder")) << capture.out();
  EXPECT_TRUE(capture.contains("product row(s) from root database for " + key)) << capture.out();
  on_active([&](db::SqliteConnection& profile) {
    EXPECT_EQ(rows_of(profile, "SELECT display_name, avatar_url, email FROM user_profile"),
              std::vector<std::string>{"Grace|NULL|g@example.com"});
    EXPECT_EQ(int_of(profile, "SELECT COUNT(*) FROM projects"), 0);
    EXPECT_EQ(int_of(profile, "SELECT COUNT(*) FROM canonical_identity"), 1);
    // The timestamps are compared as text. Equal values are allowed because a refreshed row may
    // carry the same instant, and a missing row reads as an empty string, which sorts before any
    // real timestamp.
    EXPECT_GE(text_of(profile, "SELECT created_at FROM canonical_identity").value_or(""), first_created);
  });
}

// With the profile file gone, the root is the one remaining source for the project, so here the
// row has to be copied, unlike in the test above where the file already existed.
TEST_F(ActiveProfileTest, NewFileCopiesTheProfilesRootRows) {
  start();
  const std::string key = profile_id();
  on_root([&](db::SqliteConnection& root) { exec_ok(root, project_insert("p-old", key, "Legacy")); });
  // Does by hand what restart() does, because the files must be removed after the old store has
  // let go of them and before start() opens them again.
  store = std::make_unique<db::ProfileStore>();
  // The log, shared-memory and backup files go together with the main file, so nothing of the
  // earlier profile database can supply the row.
  for (const char* suffix : {"", "-wal", "-shm", ".bak"}) fs::remove(profile_file(key).string() + suffix);
  log::Capture capture;
  start();
  EXPECT_TRUE(capture.contains("product row(s) from root database for " + key)) << capture.out();
  on_active([&](db::SqliteConnection& profile) {
    EXPECT_EQ(rows_of(profile, "SELECT id, user_id, name FROM projects"),
              std::vector<std::string>{"p-old|" + key + "|Legacy"});
  });
  // The row has moved and not just been duplicated: once it is in the profile file, the root holds
  // no projects.
  on_root([&](db::SqliteConnection& root) { EXPECT_EQ(int_of(root, "SELECT COUNT(*) FROM projects"), 0); });
}

// Linking must give the account its own file with the local profile's rows in it, each now owned
// by the account. p1 is written with automatic checkpoints on and p2 with them off, so the copy
// has to cover both the main file and the log.
TEST_F(ActiveProfileTest, LinkingCopiesTheProfileFileAndReKeysIt) {
  start();
  const std::string key = profile_id();
  on_active([&](db::SqliteConnection& profile) {
    exec_ok(profile, project_insert("p1", key));
    // Left in the log, not yet in the main file: the copy must carry it.
    exec_ok(profile, "PRAGMA wal_autocheckpoint = 0");
    exec_ok(profile, project_insert("p2", key, "Late"));
  });
  link("acct-1");
  // A command still holding the old connection keeps the log from being folded back on close.
  auto in_flight = store->active();
  ASSERT_TRUE(in_flight.has_value());
  // Guards the setup: with an empty log the main file would already hold p2, and the test would
  // pass without showing that the log is carried over.
  ASSERT_TRUE(fs::file_size(profile_file(key).string() + "-wal") > 0);
  log::Capture capture;
  auto reopened = reopen_active_profile(*store);
  ASSERT_TRUE(reopened.has_value()) << reopened.error().display();
  // Overwriting the result with an error drops the test's hold on the old connection. This comes
  // after the reopen so that the copy happens while that connection is still open.
  in_flight = fail(Error::internal("released"));
  EXPECT_TRUE(capture.contains("[DB] Copied legacy profile cache " + profile_file(key).string() + " -> " +
                               profile_file("acct-1").string() + " for auth-owned local storage"))
      << capture.out();
  // The local profile's file is copied, not renamed, so it stays in place after the link.
  EXPECT_TRUE(fs::exists(profile_file(key)));
  on_active([&](db::SqliteConnection& profile) {
    EXPECT_EQ(rows_of(profile, "SELECT id, user_id FROM projects ORDER BY id"),
              (std::vector<std::string>{"p1|acct-1", "p2|acct-1"}));
    EXPECT_EQ(rows_of(profile, "SELECT id, auth_user_id, email, display_name FROM user_profile"),
              std::vector<std::string>{"acct-1|acct-1|ada@example.com|Ada"});
    EXPECT_EQ(rows_of(profile, "SELECT profile_id, auth_user_id FROM canonical_identity"),
              std::vector<std::string>{"acct-1|acct-1"});
    // A linked profile whose row the cloud has not confirmed gets one live profile upsert.
    EXPECT_EQ(rows_of(profile, "SELECT entity_id, status FROM sync_outbox WHERE entity_type = 'profile' "
                               "AND idempotency_key LIKE '%:profile:acct-1:upsert'"),
              std::vector<std::string>{"acct-1|pending"});
  });

  // A later opening with the file already there copies nothing.
  log::Capture again;
  ASSERT_TRUE(reopen_active_profile(*store).has_value());
  EXPECT_FALSE(again.contains("Copied legacy")) << again.out();
}

// A profile file may hold a single owner. One user_profile row with another id makes the reopen
// fail, and the store then has no active database instead of falling back to the connection it
// had.
TEST_F(ActiveProfileTest, StrayRowFailsValidationAndLeavesNoActiveDatabase) {
  start();
  const std::string key = profile_id();
  on_active([&](db::SqliteConnection& profile) {
    exec_ok(profile, "INSERT INTO user_profile (id, display_name, work_schedule, timezone, created_at, updated_at) "
                     "VALUES ('stranger', 'S', '{}', 'UTC', 'c', 'u')");
  });
  auto reopened = reopen_active_profile(*store);
  ASSERT_FALSE(reopened.has_value());
  // Each layer puts its own step before the message it received, so the full text shows both the
  // failing step and the table and column that hold the stray row.
  EXPECT_EQ(reopened.error().display(),
            "Internal error: validate active profile database: Validation error: Profile database for " + key +
                " contains 1 stray row(s) in user_profile.id");
  auto active = store->active();
  ASSERT_FALSE(active.has_value());
  EXPECT_EQ(active.error().display(), kNotInitialized);
}

// A re-key that fails halfway must leave the account's file as it was, which is checked by
// comparing full dumps from before and after the failed reopen.
TEST_F(ActiveProfileTest, UniqueCollisionRollsTheWholeSeedBack) {
  start();
  const std::string key = profile_id();
  link("acct-1");
  ASSERT_TRUE(reopen_active_profile(*store).has_value());
  // The account's file maps an app that rows still under the profile id map too: the re-key
  // before the seed cannot move them.
  on_active([&](db::SqliteConnection& profile) {
    exec_ok(profile, "INSERT INTO user_profile (id, display_name, work_schedule, timezone, created_at, updated_at) "
                     "VALUES ('" + key + "', 'Old', '{}', 'UTC', 'c', 'u')");
    // The two rows have different ids but the same app. Once the first is re-keyed from the
    // profile id to acct-1, both would map Editor for acct-1, and the unique constraint rejects
    // that.
    for (const std::string& owner : {key, std::string("acct-1")})
      exec_ok(profile, "INSERT INTO app_category_map (id, user_id, app_name, category, created_at, updated_at) "
                       "VALUES ('m-" + owner + "', '" + owner + "', 'Editor', 'work', 'c', 'u')");
  });
  std::string before;
  {
    // The inner block closes this extra connection before the reopen starts, so it cannot get in
    // the way of the seed.
    auto file = zendaro::test::open_file(profile_file("acct-1"));
    before = zendaro::test::dump(file);
  }
  auto reopened = reopen_active_profile(*store);
  ASSERT_FALSE(reopened.has_value());
  // Only the start is compared, because SQLite ends the message with the names of the columns that
  // collided.
  EXPECT_TRUE(reopened.error().display().starts_with(
      "Internal error: seed active profile database: Internal error: normalize profile owner before seed: "
      "Database error: UNIQUE constraint failed"))
      << reopened.error().display();
  EXPECT_EQ(store->active().error().display(), kNotInitialized);
  auto file = zendaro::test::open_file(profile_file("acct-1"));
  EXPECT_EQ(zendaro::test::dump(file), before);
}

// An entry left running is closed at its last recorded duration, not at the time of the restart.
// The start 22:13:20 plus 90500 ms gives 22:14:50.500, which is later than the row's own
// updated_at of 22:14:00.
TEST_F(ActiveProfileTest, OpenEntryOfAKilledRunIsClosedAtTheNextStart) {
  start();
  const std::string key = profile_id();
  on_active([&](db::SqliteConnection& profile) {
    exec_ok(profile, "INSERT INTO time_entries (id, user_id, start_time, start_at, duration_ms, is_active, status, "
                     "created_at, updated_at) VALUES ('t1', '" + key + "', '2023-11-14T22:13:20Z', 1700000000000, "
                     "90500, 1, 'RUNNING', 'c', '2023-11-14T22:14:00Z')");
  });
  log::Capture capture;
  restart();
  EXPECT_TRUE(capture.contains("[DB] Recovered 1 open time entry on startup (closed to last checkpoint)"))
      << capture.out();
  on_active([&](db::SqliteConnection& profile) {
    EXPECT_EQ(rows_of(profile, "SELECT end_time, status, is_active FROM time_entries"),
              std::vector<std::string>{"2023-11-14T22:14:50.500+00:00|FINALIZED|0"});
    // The cloud learns that the entry closed.
    EXPECT_EQ(rows_of(profile, "SELECT operation, status, json_extract(payload_json, '$.updated_at') FROM sync_outbox "
                               "WHERE entity_type = 'time_entry' AND entity_id = 't1'"),
              std::vector<std::string>{"upsert|pending|2023-11-14T22:14:50.500+00:00"});
  });
}

// One thread writes projects while two others reopen the same linked profile three times each, six
// reopens in all. Writes may be turned away while no database is published, but each one that
// succeeds must land in the account's file.
TEST_F(ActiveProfileTest, ConcurrentReopensWhileCommandsRun) {
  start();
  const std::string key = profile_id();
  link("acct-1");
  ASSERT_TRUE(reopen_active_profile(*store).has_value());
  std::atomic<bool> done{false};
  std::atomic<int> succeeded{0};
  // Guards the list of messages, which the command thread fills through report(); the test reads
  // it without the lock once that thread has been joined.
  std::mutex unexpected_mutex;
  std::vector<std::string> unexpected;
  auto report = [&](std::string text) {
    std::lock_guard lock(unexpected_mutex);
    unexpected.push_back(std::move(text));
  };
  // Commands as the product runs them: resolve the owner, take the connection, write.
  std::thread commands([&] {
    for (int n = 0; !done.load(); ++n) {
      // The owner is looked up before the connection is taken, so a reopen can fall between the
      // two. The link was completed before the threads started, so the owner remains acct-1
      // throughout.
      auto owner = LocalIdentity::owner_id(*store, std::nullopt);
      if (!owner) {
        report(owner.error().display());
        continue;
      }
      auto active = store->active();
      if (!active) {
        // Finding no database during a switch is expected here and the loop simply tries again;
        // any other error is kept and fails the test.
        if (active.error().display() != kNotInitialized) report(active.error().display());
        continue;
      }
      auto locked = (*active)->lock();
      auto wrote = (*locked)->exec(project_insert("c" + std::to_string(n), *owner));
      if (wrote) ++succeeded;
      else report(wrote.error().display());
    }
  });
  std::vector<std::thread> reopeners;
  for (int t = 0; t < 2; ++t)
    reopeners.emplace_back([this] {
      for (int round = 0; round < 3; ++round) {
        auto reopened = reopen_active_profile(*store);
        EXPECT_TRUE(reopened.has_value()) << reopened.error().display();
      }
    });
  // The order matters: the command thread is told to stop after the last reopen has ended, so it
  // keeps writing through all of them.
  for (auto& thread : reopeners) thread.join();
  done = true;
  commands.join();
  // The macro evaluates the streamed part only on failure, so front() is not called on an empty
  // list.
  EXPECT_TRUE(unexpected.empty()) << unexpected.front();
  // Without this check the test could pass with each write turned away.
  EXPECT_GT(succeeded.load(), 0);
  // Every write is in the account's file under the account; the old file got none.
  on_active([&](db::SqliteConnection& profile) {
    EXPECT_EQ(int_of(profile, "SELECT COUNT(*) FROM projects WHERE user_id <> 'acct-1'"), 0);
    EXPECT_TRUE(db::validate_profile_database(profile, "acct-1").has_value());
  });
  auto old_file = zendaro::test::open_file(profile_file(key));
  EXPECT_EQ(int_of(old_file, "SELECT COUNT(*) FROM projects"), 0);
}

// Whichever of the two reopens finishes last, the published file must belong to the identity as it
// stands after the change.
TEST_F(ActiveProfileTest, AReopenRacingALinkNeverPublishesTheStaleIdentity) {
  start();
  const std::string key = profile_id();
  // Even rounds link and odd rounds unlink, so rounds 0 and 2 must end on acct-1 and rounds 1 and
  // 3 on the local profile id.
  for (int round = 0; round < 4; ++round) {
    const bool linking = round % 2 == 0;
    // One reopen starts for the identity as it is while a link or unlink changes it and reopens.
    std::thread plain([this] { EXPECT_TRUE(reopen_active_profile(*store).has_value()); });
    std::thread switched([&] {
      if (linking) {
        link("acct-1");
      } else {
        // Clearing auth_user_id alone is enough to unlink: the identity row keeps its profile_id,
        // which then names the active file again.
        on_root([](db::SqliteConnection& root) {
          exec_ok(root, "UPDATE canonical_identity SET auth_user_id = NULL WHERE is_active = 1");
        });
        store->clear_identity_cache();
      }
      // This reopen follows the identity change on the same thread, so at least one opening begins
      // with the new identity in place.
      auto reopened = reopen_active_profile(*store);
      EXPECT_TRUE(reopened.has_value()) << reopened.error().display();
    });
    plain.join();
    switched.join();
    on_active([&](db::SqliteConnection& profile) {
      EXPECT_EQ(text_of(profile, "SELECT profile_id FROM canonical_identity"), linking ? "acct-1" : key)
          << "round " << round;
    });
  }
}
