/*
 * Checks what migrations leave behind when they start from an interrupted or older store. Most
 * tests bring a new database file up to a named migration, change rows or schema by hand, and then
 * run the remaining list on the same connection. The assertions look at the resulting rows, the
 * names recorded in the migrations table and, in one test, the log text. The manual changes have
 * to sit between the two runs, because deleting a name from that table is what makes its migration
 * due again.
 */
#include <gtest/gtest.h>

#include "database/migration_runner.hpp"
#include "store_test_support.hpp"

using namespace zendaro;
using namespace zendaro::db;
using test::TempHome;

namespace {
// Runs up to and including the migration called `name`, or the whole list when it is nullptr. A
// failure is reported with EXPECT because gtest's ASSERT macros return without a value, which a
// function returning the connection cannot do. The connection is therefore handed back after a
// failed run too.
SqliteConnection store_at(const TempHome& home, const char* name) {
  auto db = test::open_file(home.root() / "data.db");
  auto ran = name != nullptr ? test_hooks::run_migrations_through(db, name, false) : run_migrations_for(db, false, false);
  EXPECT_TRUE(ran.has_value()) << (ran ? "" : ran.error().display());
  return db;
}

// Comparing with exactly 1 means that a name recorded twice fails as well as a missing one.
bool recorded(SqliteConnection& db, const std::string& name) {
  return test::int_of(db, "SELECT COUNT(*) FROM migrations WHERE name = '" + name + "'") == 1;
}

// There is no WHERE because the stores built here start with one profile. A missing row gives an
// empty string.
std::string profile_of(SqliteConnection& db) { return test::text_of(db, "SELECT id FROM user_profile").value_or(""); }
}  // namespace

// A run cut short after a code-guarded migration's columns were added but before its name
// was recorded: the next open adds only what is missing and records the name.
TEST(MigrationsGuardedTest, ColumnsPresentNameMissing) {
  struct Case {
    const char* name;
    const char* log_line;  // nullptr: nothing is printed
  } cases[] = {
      {"054_cloud_pull_cursors", "Migration 054_cloud_pull_cursors partially applied; finalizing migration record\n"},
      {"063_v3_local_profile_settings",
       "Migration 063_v3_local_profile_settings partially applied; adding only missing columns\n"},
      {"064_autostart_rule_project_id",
       "Migration 064_autostart_rule_project_id partially applied; finalizing migration record\n"},
      {"067_task_schedule", nullptr},
      {"069_create_clients", nullptr},
  };
  // Each case gets its own home, so the schema damage of one case cannot reach the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    auto db = store_at(home, c.name);
    test::exec_ok(db, std::string("DELETE FROM migrations WHERE name = '") + c.name + "'");
    // For 054 the index is removed too, so the repair has more to restore than the record.
    if (std::string(c.name) == "054_cloud_pull_cursors") test::exec_ok(db, "DROP INDEX idx_onboarding_progress_user_unique");

    // Capturing starts after the set-up run, so whatever that run printed about the same migration
    // cannot satisfy or break the checks below.
    log::Capture capture;
    // This run goes on to the end of the list, so the log may also mention later migrations. The
    // checks therefore search for this case's name or its exact line.
    auto ran = run_migrations_for(db, false, false);
    ASSERT_TRUE(ran.has_value()) << ran.error().display();
    EXPECT_TRUE(recorded(db, c.name));
    const auto mentions = capture.out().find(c.name);
    if (c.log_line != nullptr) {
      EXPECT_TRUE(capture.contains(c.log_line)) << capture.out();
    } else {
      // npos means the name appears nowhere in the output, so 067 and 069 have to be repaired in
      // silence.
      EXPECT_EQ(mentions, std::string::npos) << capture.out();
    }
    // This holds for all the cases: a repaired migration must not be announced as an ordinary run,
    // whether or not it has a log line of its own.
    EXPECT_EQ(capture.out().find("Running migration: " + std::string(c.name)), std::string::npos);
  }
}

TEST(MigrationsGuardedTest, PullCursorRepairRecreatesTheUniqueIndex) {
  TempHome home;
  auto db = store_at(home, "054_cloud_pull_cursors");
  test::exec_ok(db, "DELETE FROM migrations WHERE name = '054_cloud_pull_cursors'");
  test::exec_ok(db, "DROP INDEX idx_onboarding_progress_user_unique");
  ASSERT_TRUE(run_migrations_for(db, false, false).has_value());
  // A repair that only recorded the name would pass the name check in the test above but leave a
  // count of 0 here.
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_onboarding_progress_user_unique'"), 1);
}

TEST(MigrationsGuardedTest, LocalProfileSettingsRepairKeepsTheIntervalRule) {
  struct Case {
    const char* name;
    // Pasted after ADD COLUMN, so it holds one column definition at most. An empty string skips
    // the ALTER.
    const char* present;  // columns added by hand before 063 runs
    const char* expected_interval;
  } cases[] = {
      {"nothing present: the text runs", "", "30"},
      {"only the coach switch present", "widget_coach_enabled INTEGER NOT NULL DEFAULT 1", "30"},
      {"interval already present: its value stays", "project_check_in_interval_minutes INTEGER NOT NULL DEFAULT 15",
       "15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    auto db = store_at(home, "062_create_workbook_notes");
    // With check-ins switched on, 30 is the interval expected when 063 has to add that column
    // itself.
    test::exec_ok(db, "UPDATE user_profile SET project_check_in_enabled = 1");
    if (*c.present) test::exec_ok(db, std::string("ALTER TABLE user_profile ADD COLUMN ") + c.present);
    // Stopping at 063 matters: a later migration turns an interval of 30 that the user never chose
    // into 15, which would make the cases indistinguishable.
    auto ran = test_hooks::run_migrations_through(db, "063_v3_local_profile_settings", false);
    ASSERT_TRUE(ran.has_value()) << ran.error().display();
    // Every case must end with all five columns, whichever were there before. The last case, for
    // example, reads "1|1|1|15|NULL": three switches on, the existing interval, and no recorded
    // choice.
    EXPECT_EQ(test::rows_of(db, "SELECT widget_coach_enabled, schedule_reminder_enabled, goal_pacing_alert_enabled, "
                                "project_check_in_interval_minutes, project_check_in_choice_at FROM user_profile"),
              std::vector<std::string>{std::string("1|1|1|") + c.expected_interval + "|NULL"});
    EXPECT_TRUE(recorded(db, "063_v3_local_profile_settings"));
  }
}

TEST(MigrationsGuardedTest, ClientsTextRunsAgainWithoutTouchingWhatExists) {
  TempHome home;
  auto db = store_at(home, nullptr);
  const auto owner = profile_of(db);
  test::exec_ok(db, "INSERT INTO clients (id, user_id, name, created_at, updated_at) VALUES ('c', '" + owner +
                        "', 'Acme', 'c', 'u')");
  test::exec_ok(db, "DELETE FROM migrations WHERE name = '069_create_clients'");
  // The marker value would be lost if the second run replaced the client row in sync_state.
  test::exec_ok(db, "UPDATE sync_state SET last_pulled_at = 'cursor' WHERE entity_type = 'client'");
  ASSERT_TRUE(run_migrations_for(db, false, false).has_value());
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM clients"), 1);
  EXPECT_EQ(test::text_of(db, "SELECT last_pulled_at FROM sync_state WHERE entity_type = 'client'"), "cursor");
  // Exactly three triggers means the second run neither dropped one nor added another.
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'clients'"), 3);
}

TEST(MigrationsGuardedTest, TaskScheduleMarksDoneTasks) {
  TempHome home;
  auto db = store_at(home, "066_create_tasks_and_plan_blocks");
  const auto owner = profile_of(db);
  test::exec_ok(db, "INSERT INTO tasks (id, user_id, title, done_at, created_at, updated_at) VALUES "
                    "('open', '" + owner + "', 'A', NULL, 'c', 'u'), ('done', '" + owner + "', 'B', 'd', 'c', 'u')");
  ASSERT_TRUE(run_migrations_for(db, false, false).has_value());
  // The extra parentheses stop the preprocessor from splitting the braced list at its comma into
  // separate macro arguments.
  EXPECT_EQ(test::rows_of(db, "SELECT id, status, position, planned_date FROM tasks ORDER BY id"),
            (std::vector<std::string>{"done|done|0|NULL", "open|todo|0|NULL"}));
}

TEST(MigrationsGuardedTest, ProfileSettingFixes) {
  struct Case {
    const char* name;
    // Must lie before the migration under test. Otherwise the setup would be written after the fix
    // had run and would simply stay.
    const char* stop_at;
    const char* setup;
    const char* query;
    const char* expected;
  } cases[] = {
      {"idle threshold in seconds below 30 becomes 120", "060_tombstone_natural_keys",
       "UPDATE user_profile SET idle_threshold_minutes = 29", "SELECT idle_threshold_minutes FROM user_profile",
       "120"},
      {"idle threshold of 30 stays", "060_tombstone_natural_keys", "UPDATE user_profile SET idle_threshold_minutes = 30",
       "SELECT idle_threshold_minutes FROM user_profile", "30"},
      {"idle billing turns on", "058_queue_full_sync_repair", "UPDATE user_profile SET bill_idle_time = 0",
       "SELECT bill_idle_time FROM user_profile", "1"},
      {"half-hour check-ins the user never chose become 15 min", "067_task_schedule",
       "UPDATE user_profile SET project_check_in_interval_minutes = 30",
       "SELECT project_check_in_interval_minutes FROM user_profile", "15"},
      {"a chosen half-hour stays", "067_task_schedule",
       "UPDATE user_profile SET project_check_in_interval_minutes = 30, project_check_in_choice_at = 'x'",
       "SELECT project_check_in_interval_minutes FROM user_profile", "30"},
      {"consent data comes from the newest consent", "056_sync_activity_icons",
       "INSERT INTO privacy_consents_local (id, user_id, policy_version, accepted_at, consent_text_hash) "
       "SELECT 'k1', id, 'v1', '2024-01-01T00:00:00.000Z', 'h1' FROM user_profile;"
       "INSERT INTO privacy_consents_local (id, user_id, policy_version, accepted_at, consent_text_hash) "
       "SELECT 'k2', id, 'v2', '2024-02-01T00:00:00.000Z', 'h2' FROM user_profile;",
       "SELECT privacy_consent_data FROM user_profile",
       "{\"accepted_at\":\"2024-02-01T00:00:00.000Z\",\"consent_text_hash\":\"h2\",\"policy_version\":\"v2\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    auto db = store_at(home, c.stop_at);
    test::exec_ok(db, c.setup);
    ASSERT_TRUE(run_migrations_for(db, false, false).has_value());
    // text_of gives an optional, so a query without a row fails here instead of matching. In the
    // consent case k1 and k2 differ in all three fields, which shows that the whole JSON comes
    // from k2.
    EXPECT_EQ(test::text_of(db, c.query), c.expected);
  }
}

TEST(MigrationsGuardedTest, BusyTablesKeepOnlyTheirNewestOpenUpsert) {
  TempHome home;
  auto db = store_at(home, "054_cloud_pull_cursors");
  const auto owner = profile_of(db);
  // Drops events queued during the set-up run, so that only the saves below are counted.
  test::exec_ok(db, "DELETE FROM sync_outbox");
  // Under the versioned triggers every save of a session added an event.
  test::exec_ok(db, "INSERT INTO time_entries (id, user_id, start_time, created_at, updated_at) VALUES ('t', '" +
                        owner + "', 's', 'c', '2024-05-01T10:00:00.000Z')");
  // With the insert at 10:00, these two updates make three events for the same session.
  for (const char* stamp : {"2024-05-01T10:01:00.000Z", "2024-05-01T10:02:00.000Z"}) {
    test::exec_ok(db, std::string("UPDATE time_entries SET updated_at = '") + stamp + "' WHERE id = 't'");
  }
  test::exec_ok(db, "INSERT INTO app_category_map (id, user_id, app_name, category, created_at, updated_at) VALUES "
                    "('c', '" + owner + "', 'A', 'W', 'c', '2024-05-01T10:00:00.000Z');"
                    "UPDATE app_category_map SET updated_at = '2024-05-01T10:05:00.000Z' WHERE id = 'c'");
  ASSERT_TRUE(run_migrations_for(db, false, false).has_value());
  // Older events are marked synced, not deleted, so all three rows remain and only the 10:02 one
  // is still waiting to be sent.
  EXPECT_EQ(test::rows_of(db, "SELECT status, json_extract(payload_json, '$.updated_at') FROM sync_outbox "
                              "WHERE entity_id = 't' ORDER BY created_at"),
            (std::vector<std::string>{"synced|2024-05-01T10:00:00.000Z", "synced|2024-05-01T10:01:00.000Z",
                                      "pending|2024-05-01T10:02:00.000Z"}));
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM sync_outbox WHERE entity_id = 'c' AND status = 'pending'"), 2)
      << "rarely changing tables keep one event per clock value";
}

TEST(MigrationsGuardedTest, CountersGetOwnersAndIconsAreQueued) {
  TempHome home;
  auto db = store_at(home, "055_coalesce_high_churn_sync_outbox");
  const auto owner = profile_of(db);
  // The counter row is written without an owner or updated_at. Its created_at, read as
  // milliseconds since 1970, is 2024-05-01 10:00 UTC, the same moment as the session's updated_at.
  test::exec_ok(db, "INSERT INTO time_entries (id, user_id, start_time, end_time, created_at, updated_at) VALUES "
                    "('t', '" + owner + "', 's', 'e', 'c', '2024-05-01T10:00:00.000Z');"
                    "INSERT INTO activity_entries (id, time_entry_id, keystrokes, created_at) VALUES "
                    "('a', 't', 10, 1714557600000);"
                    "INSERT INTO app_icons (id, user_id, app_name, icon_key, created_at, updated_at) VALUES "
                    "('i', '" + owner + "', 'Editor', 'ed', 'c', '2024-05-01T09:00:00.000Z');");
  // A counter row whose session is gone, left behind while foreign keys were off.
  test::exec_ok(db, "PRAGMA foreign_keys = OFF; INSERT INTO activity_entries (id, time_entry_id, created_at) "
                    "VALUES ('orphan', 'gone', 1); PRAGMA foreign_keys = ON;");
  // Cleared after the inserts, so everything found in the outbox later was queued by the
  // migrations that follow.
  test::exec_ok(db, "DELETE FROM sync_outbox");
  ASSERT_TRUE(run_migrations_for(db, false, false).has_value());

  // The owner is compared inside SQL, so the generated id does not have to appear in the expected
  // text; 1 means it matched. The orphan has no session to take an owner from and must be gone.
  EXPECT_EQ(test::rows_of(db, "SELECT id, user_id = '" + owner + "', updated_at, synced FROM activity_entries"),
            std::vector<std::string>{"a|1|2024-05-01T10:00:00.000Z|0"});
  // SQL substr counts from 1, so starting at 38 skips a 36-character device id and its colon. What
  // remains has no timestamp after "upsert", unlike the keys that carry one event per clock value.
  EXPECT_EQ(test::rows_of(db, "SELECT entity_type, entity_id, status, substr(idempotency_key, 38) FROM sync_outbox "
                              "ORDER BY entity_type"),
            (std::vector<std::string>{"activity_entry|a|pending|activity_entry:a:upsert",
                                      "app_icon|i|pending|app_icon:i:upsert"}));
}

TEST(MigrationsGuardedTest, LinkedProfilesAreSentOnceMore) {
  TempHome home;
  auto db = store_at(home, "057_profile_privacy_consent_data");
  const auto owner = profile_of(db);
  test::exec_ok(db, "UPDATE canonical_identity SET auth_user_id = 'acct-1'");
  test::exec_ok(db, "INSERT INTO projects (id, user_id, name, created_at, updated_at, synced) VALUES ('p', '" + owner +
                        "', 'P', 'c', '2024-05-01T09:00:00.000Z', 1)");
  // Everything is marked as sent first, so a pending row or a synced flag of 0 afterwards can only
  // come from the migrations.
  test::exec_ok(db, "UPDATE user_profile SET synced = 1; UPDATE sync_outbox SET status = 'synced'");
  ASSERT_TRUE(run_migrations_for(db, false, false).has_value());
  EXPECT_EQ(test::int_of(db, "SELECT synced FROM projects"), 0);
  EXPECT_EQ(test::int_of(db, "SELECT synced FROM user_profile"), 0);
  // Ordinary events have ":upsert:" followed by a timestamp in their key. Leaving those out keeps
  // just the rows queued for the resend, one for the profile and one for its project.
  EXPECT_EQ(test::rows_of(db, "SELECT entity_type, status FROM sync_outbox WHERE idempotency_key NOT LIKE '%:upsert:%' "
                              "ORDER BY entity_type"),
            (std::vector<std::string>{"profile|pending", "project|pending"}));
}
