/*
 * Checks how a local database is moved from one owner id to another, and the clean-up, validation
 * and open-entry probe that go with it. Most tests build a small in-memory schema, fill it for one
 * owner with own_everything, run a database function and count with owned_by what an owner holds.
 * A re-key that fails on a unique key is undone by the transaction its caller opened. The last
 * test uses files on disk, because the probe finds its databases by path.
 */
#include <gtest/gtest.h>

#include "database/identity_validation.hpp"
#include "database/owner_rekey.hpp"
#include "database/profile_paths.hpp"
#include "store_test_support.hpp"

using namespace zendaro;
using zendaro::test::exec_ok;
using zendaro::test::int_of;
using zendaro::test::rows_of;
using zendaro::test::text_of;

namespace {

// The owner columns and unique keys that re-keying meets, without the rest of the schema.
constexpr const char* kOwnedSchema = R"sql(
CREATE TABLE user_profile (id TEXT PRIMARY KEY, display_name TEXT, email TEXT UNIQUE, auth_user_id TEXT,
  created_at TEXT);
CREATE TABLE canonical_identity (id INTEGER PRIMARY KEY AUTOINCREMENT,
  profile_id TEXT NOT NULL UNIQUE REFERENCES user_profile(id) ON DELETE RESTRICT,
  device_id TEXT NOT NULL, auth_user_id TEXT, is_active INTEGER NOT NULL DEFAULT 0, last_auth_user_id TEXT,
  created_at TEXT, updated_at TEXT);
CREATE UNIQUE INDEX one_active ON canonical_identity(is_active) WHERE is_active = 1;
CREATE TABLE projects (id TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES user_profile(id) ON DELETE CASCADE);
CREATE TABLE project_entries (id TEXT PRIMARY KEY, project_id TEXT NOT NULL UNIQUE
  REFERENCES projects(id) ON DELETE CASCADE);
CREATE TABLE time_entries (id TEXT PRIMARY KEY, user_id TEXT REFERENCES user_profile(id) ON DELETE CASCADE,
  end_time TEXT, is_active INTEGER, status TEXT);
CREATE UNIQUE INDEX one_open ON time_entries(user_id) WHERE end_time IS NULL;
CREATE TABLE activity_entries (id TEXT PRIMARY KEY, time_entry_id TEXT NOT NULL REFERENCES time_entries(id)
  ON DELETE CASCADE, user_id TEXT);
CREATE TABLE app_category_map (id INTEGER PRIMARY KEY, user_id TEXT NOT NULL, app_name TEXT NOT NULL,
  UNIQUE (user_id, app_name));
CREATE TABLE onboarding_progress (id TEXT PRIMARY KEY, user_id TEXT REFERENCES user_profile(id) ON DELETE CASCADE);
CREATE TABLE workbook_notes (id TEXT PRIMARY KEY, user_id TEXT NOT NULL);
CREATE TABLE clients (id TEXT PRIMARY KEY, user_id TEXT NOT NULL);
CREATE TABLE sync_outbox (id TEXT PRIMARY KEY, local_profile_id TEXT, entity_type TEXT, entity_id TEXT,
  idempotency_key TEXT UNIQUE, status TEXT);
CREATE TABLE sync_tombstones (id TEXT PRIMARY KEY, local_profile_id TEXT);
)sql";

class OwnerRekeyTest : public ::testing::Test {
 protected:
  // Also called by tests to start each case afresh. Opening :memory: gives a new empty database,
  // and the move assignment replaces the connection held before, so no rows carry over.
  void SetUp() override {
    auto opened = db::SqliteConnection::open(":memory:", db::DatabaseConnection::kOpenFlags);
    ASSERT_TRUE(opened.has_value());
    db = std::move(*opened);
    // SQLite sets this per connection and it is normally off. Without it the cascades and the
    // RESTRICT on canonical_identity would not act, and the tests that depend on cascaded rows
    // would fail.
    exec_ok(db, "PRAGMA foreign_keys = ON");
    exec_ok(db, kOwnedSchema);
  }

  // One row of every owned table for the owner, with an open entry and a profile event.
  void own_everything(const std::string& owner, const std::string& device = "dev") {
    // The settings row comes first because identity, projects, time entries and progress refer to
    // it and foreign keys are enforced. Call this once per database: the one_active index permits
    // a single active identity.
    exec_ok(db, "INSERT INTO user_profile (id, display_name, email) VALUES ('" + owner + "', 'Ada', '" + owner +
                    "@x')");
    exec_ok(db, "INSERT INTO canonical_identity (profile_id, device_id, is_active) VALUES ('" + owner + "', '" +
                    device + "', 1)");
    exec_ok(db, "INSERT INTO projects VALUES ('p-" + owner + "', '" + owner + "')");
    exec_ok(db, "INSERT INTO project_entries VALUES ('pe-" + owner + "', 'p-" + owner + "')");
    // end_time is NULL, so this row takes the owner's only place in the one_open index.
    exec_ok(db, "INSERT INTO time_entries VALUES ('t-" + owner + "', '" + owner + "', NULL, 1, 'RUNNING')");
    exec_ok(db, "INSERT INTO activity_entries VALUES ('a-" + owner + "', 't-" + owner + "', '" + owner + "')");
    exec_ok(db, "INSERT INTO app_category_map (user_id, app_name) VALUES ('" + owner + "', 'Editor')");
    exec_ok(db, "INSERT INTO onboarding_progress VALUES ('o-" + owner + "', '" + owner + "')");
    exec_ok(db, "INSERT INTO workbook_notes VALUES ('w-" + owner + "', '" + owner + "')");
    exec_ok(db, "INSERT INTO clients VALUES ('c-" + owner + "', '" + owner + "')");
    // Besides the row's own id, the owner appears in local_profile_id, in entity_id and inside the
    // key, as in dev:profile:prof-1:upsert. Re-keying has to rewrite all three.
    exec_ok(db, "INSERT INTO sync_outbox VALUES ('e-" + owner + "', '" + owner + "', 'profile', '" + owner + "', '" +
                    device + ":profile:" + owner + ":upsert', 'pending')");
    exec_ok(db, "INSERT INTO sync_tombstones VALUES ('s-" + owner + "', '" + owner + "')");
  }

  // Counts rows by owner column, seven tables with user_id and two with local_profile_id, so
  // own_everything gives 9. Settings, identity and project_entries rows are not included; the last
  // has no owner column.
  std::int64_t owned_by(const std::string& owner) {
    std::int64_t total = 0;
    for (const char* table : {"projects", "time_entries", "activity_entries", "app_category_map",
                              "onboarding_progress", "workbook_notes", "clients"})
      total += int_of(db, std::string("SELECT COUNT(*) FROM ") + table + " WHERE user_id = '" + owner + "'");
    for (const char* table : {"sync_outbox", "sync_tombstones"})
      total += int_of(db, std::string("SELECT COUNT(*) FROM ") + table + " WHERE local_profile_id = '" + owner + "'");
    return total;
  }

  db::SqliteConnection db;
};

}  // namespace

TEST_F(OwnerRekeyTest, MovesEveryOwnedRowKeyAndIdentity) {
  own_everything("prof-1");
  ASSERT_EQ(owned_by("prof-1"), 9);
  auto moved = db::normalize_profile_database_owner(db, "prof-1", "acct-1", std::string("acct-1"));
  ASSERT_TRUE(moved.has_value()) << moved.error().display();
  EXPECT_EQ(owned_by("prof-1"), 0);
  EXPECT_EQ(owned_by("acct-1"), 9);
  // email is UNIQUE, so an old and a new settings row could not both hold prof-1@x at once; the
  // address must still arrive, with the display name, on the one remaining row.
  EXPECT_EQ(rows_of(db, "SELECT id, display_name, email, auth_user_id FROM user_profile"),
            std::vector<std::string>{"acct-1|Ada|prof-1@x|acct-1"});
  EXPECT_EQ(rows_of(db, "SELECT profile_id, device_id, is_active FROM canonical_identity"),
            std::vector<std::string>{"acct-1|dev|1"});
  EXPECT_EQ(rows_of(db, "SELECT entity_id, idempotency_key FROM sync_outbox"),
            std::vector<std::string>{"acct-1|dev:profile:acct-1:upsert"});
  // The totals row follows its project by id, untouched.
  EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM project_entries WHERE project_id = 'p-prof-1'"), 1);
}

TEST_F(OwnerRekeyTest, BothOwnersPresentKeepsTheNewRowsAndDropsCollisions) {
  own_everything("prof-1");
  exec_ok(db, "INSERT INTO user_profile (id, display_name) VALUES ('acct-1', 'Account')");
  // Inactive because prof-1 already holds the only active identity the index allows.
  exec_ok(db, "INSERT INTO canonical_identity (profile_id, device_id, is_active) VALUES ('acct-1', 'dev2', 0)");
  // This is exactly the key that prof-1's event would get after re-keying, which forces the
  // collision.
  exec_ok(db, "INSERT INTO sync_outbox VALUES ('e-new', 'acct-1', 'profile', 'acct-1', "
              "'dev:profile:acct-1:upsert', 'pending')");
  auto moved = db::normalize_profile_database_owner(db, "prof-1", "acct-1", std::nullopt);
  ASSERT_TRUE(moved.has_value()) << moved.error().display();
  // No copy: the existing new row stays, the old one is gone.
  EXPECT_EQ(rows_of(db, "SELECT id, display_name FROM user_profile"), std::vector<std::string>{"acct-1|Account"});
  EXPECT_EQ(rows_of(db, "SELECT profile_id, device_id FROM canonical_identity"),
            std::vector<std::string>{"acct-1|dev2"});
  // The old event could not take the existing key and was dropped.
  EXPECT_EQ(rows_of(db, "SELECT id, entity_id FROM sync_outbox WHERE entity_type = 'profile'"),
            std::vector<std::string>{"e-new|acct-1"});
  EXPECT_EQ(owned_by("prof-1"), 0);
}

TEST_F(OwnerRekeyTest, SameOwnerOnlyAppliesTheAccountId) {
  own_everything("acct-1");
  ASSERT_TRUE(db::normalize_profile_database_owner(db, "acct-1", "acct-1", std::string("acct-1")).has_value());
  EXPECT_EQ(text_of(db, "SELECT auth_user_id FROM user_profile"), "acct-1");
  // An absent account id never clears a stored one.
  ASSERT_TRUE(db::normalize_profile_database_owner(db, "acct-1", "acct-1", std::nullopt).has_value());
  EXPECT_EQ(text_of(db, "SELECT auth_user_id FROM user_profile"), "acct-1");
  EXPECT_EQ(owned_by("acct-1"), 9);
}

TEST_F(OwnerRekeyTest, UniqueCollisionFailsAndTheTransactionRollsBack) {
  struct Case {
    const char* name;
    // Each statement gives acct-1 a row that clashes with one of prof-1's as soon as the owner
    // changes: the pair (acct-1, Editor), or a second NULL end_time under the same user_id in
    // one_open.
    const char* collision;
  } cases[] = {
      {"same app for both owners", "INSERT INTO app_category_map (user_id, app_name) VALUES ('acct-1', 'Editor')"},
      {"an open entry for both owners", "INSERT INTO time_entries VALUES ('t-acct', 'acct-1', NULL, 1, 'RUNNING')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    own_everything("prof-1");
    // The time entry of the second case refers to this settings row, so it has to exist first. For
    // these tables a clash is an error, unlike for profile events, where the old row is dropped
    // and the move goes on.
    exec_ok(db, "INSERT INTO user_profile (id) VALUES ('acct-1')");
    exec_ok(db, c.collision);
    const std::string before = zendaro::test::dump(db);
    {
      // Leaving the block destroys tx without a commit, which undoes whatever was moved before the
      // failure, so the dump is compared only after the closing brace.
      auto tx = db::Transaction::begin(db);
      ASSERT_TRUE(tx.has_value());
      auto moved = db::normalize_profile_database_owner(db, "prof-1", "acct-1", std::nullopt);
      ASSERT_FALSE(moved.has_value());
      EXPECT_EQ(moved.error().kind(), ErrorKind::Database);
      EXPECT_NE(moved.error().message().find("UNIQUE constraint failed"), std::string::npos)
          << moved.error().message();
    }
    EXPECT_EQ(zendaro::test::dump(db), before);
  }
}

TEST_F(OwnerRekeyTest, SkipsTablesAndColumnsTheFileDoesNotHave) {
  // A bare database replaces the one from SetUp. Here projects has no user_id column, user_profile
  // has no auth_user_id to take the account id, and the other tables do not exist; the move must
  // still succeed.
  auto opened = db::SqliteConnection::open(":memory:", db::DatabaseConnection::kOpenFlags);
  ASSERT_TRUE(opened.has_value());
  db = std::move(*opened);
  exec_ok(db, "CREATE TABLE user_profile (id TEXT PRIMARY KEY); INSERT INTO user_profile VALUES ('old');"
              "CREATE TABLE projects (id TEXT PRIMARY KEY, owner TEXT)");
  auto moved = db::normalize_profile_database_owner(db, "old", "new", std::string("x"));
  ASSERT_TRUE(moved.has_value()) << moved.error().display();
  EXPECT_EQ(rows_of(db, "SELECT id FROM user_profile"), std::vector<std::string>{"new"});
  EXPECT_EQ(db::delete_seed_rows_except(db, "new").value(), 0);
  EXPECT_TRUE(db::validate_profile_database(db, "new").has_value() == false);  // no identity table
}

TEST_F(OwnerRekeyTest, DeletesPlaceholderRowsOfOtherOwners) {
  // None of these rows belong to key-1. The identity has to go before its settings row, since its
  // foreign key is ON DELETE RESTRICT.
  own_everything("placeholder", "dev-p");
  // Only this file's own profile settings row; the key has nothing else yet.
  auto removed = db::delete_seed_rows_except(db, "key-1");
  // Rows that go by cascade are not counted: the progress row is missing from the ten, while the
  // activity and rollup rows are in it, so those are deleted directly before their parents.
  ASSERT_TRUE(removed.has_value()) << removed.error().display();
  // identity, activity, rollup, time entry, project, client, app map, outbox, tombstone, profile
  EXPECT_EQ(*removed, 10);
  EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM user_profile"), 0);
  // Progress rows went with their settings row; notes are not the placeholder's business.
  EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM onboarding_progress"), 0);
  EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM workbook_notes"), 1);

  SetUp();
  own_everything("key-1");
  exec_ok(db, "INSERT INTO time_entries VALUES ('t-null', NULL, 'x', 0, 'FINALIZED')");
  EXPECT_EQ(db::delete_seed_rows_except(db, "key-1").value(), 0);
}

TEST_F(OwnerRekeyTest, ValidationNamesTheFirstProblem) {
  struct Case {
    const char* name;
    const char* extra;
    const char* message;
  } cases[] = {
      {"clean file", "", nullptr},
      {"NULL owners are not stray", "INSERT INTO time_entries VALUES ('t-null', NULL, 'x', 0, 'FINALIZED')", nullptr},
      {"two settings rows", "INSERT INTO user_profile (id) VALUES ('other')",
       "Profile database for key-1 contains 1 stray row(s) in user_profile.id"},
      {"a stray project", "PRAGMA foreign_keys = OFF; INSERT INTO projects VALUES ('px', 'other');"
                          "PRAGMA foreign_keys = ON",
       "Profile database for key-1 contains 1 stray row(s) in projects.user_id"},
      {"no active identity", "UPDATE canonical_identity SET is_active = 0",
       "Profile database for key-1 has 0 active identity rows"},
      {"no settings row", "PRAGMA foreign_keys = OFF; DELETE FROM user_profile; PRAGMA foreign_keys = ON",
       "Profile database for key-1 has 0 matching user_profile rows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    own_everything("key-1");
    // Rows that break a foreign key are planted by switching enforcement off and on again. With it
    // off, deleting the settings row does not cascade either, so the other rows stay and the
    // missing settings row is the problem reported.
    exec_ok(db, c.extra);
    const std::string before = zendaro::test::dump(db);
    auto valid = db::validate_profile_database(db, "key-1");
    if (c.message == nullptr) {
      EXPECT_TRUE(valid.has_value()) << valid.error().display();
    } else {
      ASSERT_FALSE(valid.has_value());
      EXPECT_EQ(valid.error().display(), std::string("Validation error: ") + c.message);
    }
    EXPECT_EQ(zendaro::test::dump(db), before);
  }
}

TEST_F(OwnerRekeyTest, PruneRemovesBothIdsOfTheActiveProfileFromTheRoot) {
  own_everything("prof-1");
  exec_ok(db, "INSERT INTO user_profile (id) VALUES ('acct-1'), ('someone')");
  exec_ok(db, "INSERT INTO projects VALUES ('p-acct', 'acct-1'), ('p-else', 'someone')");
  // The account id has spaces around it and must be trimmed before it can match the project p-acct
  // or appear in the log line as acct-1.
  const db::ActiveIdentityRow row{"prof-1", "dev", std::string(" acct-1 ")};
  {
    log::Capture capture;
    ASSERT_TRUE(db::prune_root_product_rows(db, row).has_value());
    // rollup, activity, 2 projects, client, time entry, app map, progress, outbox, tombstone
    EXPECT_TRUE(capture.contains("[DB] Pruned 10 product row(s) from root database for acct-1")) << capture.out();
  }
  EXPECT_EQ(owned_by("prof-1"), 1);  // the workbook note: the root never holds notes of its own
  EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM projects WHERE user_id = 'someone'"), 1);
  // Settings rows and identities stay in the root.
  EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM user_profile"), 3);
  EXPECT_EQ(int_of(db, "SELECT COUNT(*) FROM canonical_identity"), 1);
  log::Capture quiet;
  // A second run finds nothing to remove and must log nothing, not a line with a count of 0.
  ASSERT_TRUE(db::prune_root_product_rows(db, row).has_value());
  EXPECT_EQ(quiet.out(), "");
}

TEST_F(OwnerRekeyTest, RootIdentityConsistency) {
  struct Case {
    const char* name;
    const char* setup;
    // nullptr means the check must pass. With no identity at all the active count is also 0, yet
    // the message is about the missing identity, so that check comes first. The identity for
    // 'gone' is inactive by default, which keeps the active count at 1 and lets the missing
    // profile be reported. The three local-user entries carry an end_time, since one_open allows
    // one open entry per owner.
    const char* message;
  } cases[] = {
      {"one active identity", "", nullptr},
      {"no identity", "DELETE FROM canonical_identity", "Expected at least one local identity, found 0"},
      {"none active", "UPDATE canonical_identity SET is_active = 0",
       "Expected exactly one active local identity, found 0"},
      {"missing profile",
       "PRAGMA foreign_keys = OFF; INSERT INTO canonical_identity (profile_id, device_id) VALUES ('gone', 'd');"
       "PRAGMA foreign_keys = ON",
       "Local identity references 1 missing user_profile row(s)"},
      {"legacy rows in list order",
       "INSERT INTO user_profile (id) VALUES ('local-user');"
       "INSERT INTO projects VALUES ('lp', 'local-user');"
       "INSERT INTO time_entries VALUES ('l1', 'local-user', 'x', 0, ''), ('l2', 'local-user', 'x', 0, ''),"
       "('l3', 'local-user', 'x', 0, '')",
       "Legacy local-user rows remain after canonical identity migration: user_profile.id=1, "
       "time_entries.user_id=3, projects.user_id=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    own_everything("prof-1");
    exec_ok(db, c.setup);
    auto valid = db::validate_identity_consistency(db);
    if (c.message == nullptr) {
      EXPECT_TRUE(valid.has_value()) << valid.error().display();
    } else {
      ASSERT_FALSE(valid.has_value());
      EXPECT_EQ(valid.error().display(), std::string("Validation error: ") + c.message);
    }
  }
}

TEST(OpenEntryProbe, LooksAtBothOwnersInTheirFiles) {
  zendaro::test::TempHome home;
  const auto root = home.data_folder() / "zendaro.db";
  // Replaces the time_entries table in the file for key, so it can be called again for the same
  // key. The local connection is destroyed when the lambda returns, before the probe looks at the
  // file.
  auto write = [&](const std::string& key, const std::string& rows) {
    auto path = db::profile_database_path(root, key).value();
    auto db = zendaro::test::open_file(path);
    exec_ok(db, "DROP TABLE IF EXISTS time_entries; CREATE TABLE time_entries (id TEXT PRIMARY KEY, user_id TEXT,"
                " end_time TEXT, is_active INTEGER, status TEXT);" + rows);
  };
  write("prof-1", "INSERT INTO time_entries VALUES ('a', 'prof-1', 'x', 0, 'FINALIZED')");
  // acct-1 has no file yet, so a missing second file must not be an error.
  EXPECT_FALSE(db::profile_paths_have_open_entry_at(root, "prof-1", "acct-1").value());
  EXPECT_FALSE(db::profile_paths_have_open_entry_at(root, "prof-1", "prof-1").value());
  struct Case {
    // Each of the first three rows shows one sign of an open entry on its own: a NULL end_time,
    // is_active 1 or RUNNING. The last shows all three but belongs to someone else.
    const char* row;
    bool open;
  } cases[] = {
      {"('b', 'prof-1', NULL, 0, 'FINALIZED')", true},
      {"('b', 'prof-1', 'x', 1, 'FINALIZED')", true},
      {"('b', 'prof-1', 'x', 0, 'RUNNING')", true},
      {"('b', 'other', NULL, 1, 'RUNNING')", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // The file of prof-1 stays finished throughout, so an answer of true can come only from the
    // file of acct-1. The open rows there belong to prof-1, so a file is searched for an id other
    // than its own.
    write("acct-1", std::string("INSERT INTO time_entries VALUES ") + c.row);
    EXPECT_EQ(db::profile_paths_have_open_entry_at(root, "prof-1", "acct-1").value(), c.open);
  }
  // A file without the table answers false.
  write("acct-2", "DROP TABLE time_entries");
  // A missing file answers false too.
  EXPECT_FALSE(db::profile_paths_have_open_entry_at(root, "prof-1", "acct-9").value());
  EXPECT_FALSE(db::profile_paths_have_open_entry_at(root, "acct-2", "acct-2").value());
}
