/*
 * Checks how the migration runner applies, records, skips and abandons migrations. Tests run the
 * whole catalogue, a part of it or a single made-up text on a temporary data.db, then look at the
 * migrations table, the schema, the connection state and the captured log. The central rule is
 * that a name is recorded together with its change: a failed text leaves neither, and a change
 * found without its name gets the record added. The runner treats texts with their own transaction
 * differently from those it wraps, so both kinds are covered.
 */
#include <gtest/gtest.h>

#include <set>

#include "database/migration_runner.hpp"
#include "store_test_support.hpp"

using namespace zendaro;
using namespace zendaro::db;
using test::TempHome;

namespace {
// Keeps catalogue order and copies the names into strings, so the result compares directly with
// the rows read from the migrations table.
std::vector<std::string> catalog_names() {
  std::vector<std::string> names;
  for (const auto& migration : migration_catalog()) names.emplace_back(migration.name);
  return names;
}

// Code-guarded entries that return silently once recorded.
const std::set<std::string> kSilentWhenApplied = {"067_task_schedule", "069_create_clients"};
}  // namespace

TEST(MigrationRunnerTest, FreshFileRecordsEveryMigrationInOrder) {
  TempHome home;
  auto db = test::open_file(home.root() / "data.db");
  // The capture must exist before the run whose messages are checked.
  log::Capture capture;
  auto ran = run_migrations_for(db, false, false);
  ASSERT_TRUE(ran.has_value()) << ran.error().display();

  // Ids follow the order of recording, so this one comparison catches a missing, extra, repeated
  // or misplaced name.
  EXPECT_EQ(test::rows_of(db, "SELECT name FROM migrations ORDER BY id"), catalog_names());
  // Counts timestamps that are not of the form 2023-01-01 10:00:00, with a space in the middle and
  // no fraction or zone.
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM migrations WHERE applied_at NOT GLOB "
                             "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'"),
            0);
  EXPECT_TRUE(capture.contains("Running migration: 001_create_user_profile\n"));
  EXPECT_TRUE(capture.contains("Migration 001_create_user_profile completed successfully\n"));
  EXPECT_EQ(test::int_of(db, "PRAGMA foreign_keys"), 1) << "self-managed texts turn foreign keys back on";
  EXPECT_FALSE(db.in_transaction());
}

TEST(MigrationRunnerTest, ReopeningAppliesNothing) {
  TempHome home;
  auto db = test::open_file(home.root() / "data.db");
  ASSERT_TRUE(run_migrations_for(db, false, false).has_value());
  // Comparing dumps shows that the second run changed no content, which the log alone could not
  // prove.
  const std::string before = test::dump(db);

  log::Capture capture;
  ASSERT_TRUE(run_migrations_for(db, false, false).has_value());
  EXPECT_EQ(test::dump(db), before);
  EXPECT_EQ(capture.out().find("Running migration"), std::string::npos);
  for (const auto& name : catalog_names()) {
    const bool logged = capture.contains("Migration " + name + " already applied, skipping\n");
    // The comparison works both ways: a listed silent name that starts to log fails, as does
    // another name that stops logging.
    EXPECT_EQ(logged, !kSilentWhenApplied.contains(name)) << name;
  }
}

TEST(MigrationRunnerTest, FailedTextLeavesNothingAndIsNotRecorded) {
  TempHome home;
  auto db = test::open_file(home.root() / "data.db");
  ASSERT_TRUE(run_migrations_for(db, false, false).has_value());

  struct Case {
    const char* name;
    const char* sql;
  } cases[] = {
      {"900_wrapped_text", "CREATE TABLE half_made (x); INSERT INTO no_such_table VALUES (1);"},
      {"901_self_managed_text",
       "PRAGMA foreign_keys = OFF;\nBEGIN TRANSACTION;\nCREATE TABLE half_made (x);\n"
       "INSERT INTO no_such_table VALUES (1);\nCOMMIT;\nPRAGMA foreign_keys = ON;"},
  };
  // The cases share one store: the second can create half_made only because the first left no such
  // table behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ran = run_migration(db, c.name, c.sql);
    ASSERT_FALSE(ran.has_value());
    EXPECT_EQ(ran.error().display(), "Database error: no such table: no_such_table");
    EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'half_made'"), 0);
    EXPECT_EQ(test::int_of(db, std::string("SELECT COUNT(*) FROM migrations WHERE name = '") + c.name + "'"), 0);
    EXPECT_FALSE(db.in_transaction());
    EXPECT_EQ(test::int_of(db, "PRAGMA foreign_keys"), 1);
  }
}

TEST(MigrationRunnerTest, FirstFailureEndsTheRun) {
  TempHome home;
  auto db = test::open_file(home.root() / "data.db");
  ASSERT_TRUE(test_hooks::run_migrations_through(db, "010_create_sync_queue", false).has_value());
  // A column that 011 is about to add makes its ALTER fail.
  test::exec_ok(db, "ALTER TABLE user_profile ADD COLUMN auth_user_id TEXT");

  auto ran = run_migrations_for(db, false, false);
  ASSERT_FALSE(ran.has_value());
  EXPECT_EQ(ran.error().display(), "Database error: duplicate column name: auth_user_id");
  // Eight names are recorded up to 010, since the numbering has gaps. The count is the same after
  // the failure, so neither 011 nor a later migration was recorded.
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM migrations"), 8);
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM migrations WHERE name > '010_create_sync_queue'"), 0);
}

TEST(MigrationRunnerTest, TestHookRefusesAnUnknownName) {
  TempHome home;
  auto db = test::open_file(home.root() / "data.db");
  auto ran = test_hooks::run_migrations_through(db, "999_nothing", false);
  ASSERT_FALSE(ran.has_value());
  EXPECT_EQ(ran.error().kind(), ErrorKind::Validation);
}

TEST(MigrationRunnerTest, MarkerSubstringsDecideTheWrap) {
  struct Case {
    const char* sql;
    bool own;
  } cases[] = {
      {"CREATE TABLE t (x);", false},
      {"-- PRAGMA is only mentioned here\nCREATE TABLE t (x);", true},
      {"BEGIN TRANSACTION;\nCREATE TABLE t (x);\nCOMMIT;", true},
      {"BEGIN;\nCREATE TABLE t (x);\nCOMMIT;", true},
      {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN\n  SELECT 1;\nEND;", false},
  };
  for (const auto& c : cases) EXPECT_EQ(manages_own_transaction(c.sql), c.own) << c.sql;

  TempHome home;
  auto db = test::open_file(home.root() / "data.db");
  ASSERT_TRUE(run_migrations_for(db, false, false).has_value());
  // This text counts as self-managed because of its comment, yet it does not insert its own name,
  // so the record must come from the runner.
  auto ran = run_migration(db, "902_comment_pragma", "-- PRAGMA in a comment\nCREATE TABLE commented (x);");
  ASSERT_TRUE(ran.has_value()) << ran.error().display();
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM migrations WHERE name = '902_comment_pragma'"), 1);
}

// The catalogue's texts that manage their own transaction are exactly the table rebuilds and
// drops with foreign keys off, and each records its own name before its COMMIT.
TEST(MigrationRunnerTest, SelfManagedTextsAreTheRebuildsAndRecordThemselves) {
  const std::set<std::string> expected = {
      "017_drop_unused_tables", "022_drop_activity_samples", "024_drop_scroll_distance_from_activity_entries",
      "026_add_project_rollups_and_fixed_price", "029_rebuild_projects_rate"};
  std::set<std::string> own;
  for (const auto& migration : migration_catalog()) {
    const std::string_view text = migration.text();
    if (!manages_own_transaction(text)) continue;
    own.emplace(migration.name);
    const auto record = text.find("INSERT OR IGNORE INTO migrations");
    // The search for the quoted name starts at the INSERT, so an earlier mention does not count.
    // If the name is not found the position is npos, the largest value, and the comparison with
    // commit fails.
    const auto name = text.find("'" + std::string(migration.name) + "'", record);
    const auto commit = text.rfind("COMMIT;");
    EXPECT_NE(record, std::string_view::npos) << migration.name;
    EXPECT_LT(name, commit) << migration.name;
  }
  // A new self-managed migration has to be added to the expected set, and must write its own
  // record as checked above.
  EXPECT_EQ(own, expected);
}

// An older build recorded a self-managed text's name after its COMMIT. A store cut off in
// between has the change without the name; it must still open.
TEST(MigrationRunnerTest, CommittedButUnrecordedSelfManagedTextIsFinalized) {
  for (const char* name : {"024_drop_scroll_distance_from_activity_entries",
                           "026_add_project_rollups_and_fixed_price", "029_rebuild_projects_rate"}) {
    SCOPED_TRACE(name);
    TempHome home;
    auto db = test::open_file(home.root() / "data.db");
    ASSERT_TRUE(test_hooks::run_migrations_through(db, name, false).has_value());
    // Removing just the name imitates the interrupted store: the schema change is in place, but
    // the runner finds no record of it.
    test::exec_ok(db, std::string("DELETE FROM migrations WHERE name = '") + name + "'");

    log::Capture capture;
    auto ran = run_migrations_for(db, false, false);
    ASSERT_TRUE(ran.has_value()) << ran.error().display();
    // The message shows that the runner recognised the finished change and took the path that adds
    // the record. The rest of the catalogue must then still apply.
    EXPECT_TRUE(capture.contains(std::string("Migration ") + name +
                                 " partially applied; finalizing migration record\n"));
    EXPECT_EQ(test::int_of(db, std::string("SELECT COUNT(*) FROM migrations WHERE name = '") + name + "'"), 1);
  }
}
