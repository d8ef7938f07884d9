/*
 * Checks how the root database gets its single local identity and how data owned by the old
 * "local-user" profile moves to a profile with a UUID. Tests stop the root file at a chosen
 * migration, plant the state to be repaired and let finish_root run the rest. They then follow
 * ownership through user_profile, canonical_identity and the tables that refer to them. Several
 * tests also watch the backup file written next to the root database, which has to be taken before
 * the legacy rows are moved. The last test turns to the constraints of the finished schema.
 */
#include <gtest/gtest.h>

#include "database/migration_runner.hpp"
#include "store_test_support.hpp"
#include "util/ids.hpp"

using namespace zendaro;
using namespace zendaro::db;
using test::TempHome;

namespace {
// The one backup path used by the tests, whichever migration takes the copy. A test that wants to
// see a second copy being made has to remove the first.
std::filesystem::path pre_canonical(const TempHome& home) {
  return home.data_folder() / "zendaro.db.pre-canonical.bak";
}

// The root file, brought to `last` (or the whole list when empty) with the root-only steps.
SqliteConnection root_at(const TempHome& home, const char* last) {
  // Reports with EXPECT because ASSERT cannot be used in a function that returns a value. The
  // connection is returned even if the run failed.
  auto db = test::open_file(home.root_db());
  auto ran = last != nullptr ? test_hooks::run_migrations_through(db, last, true) : run_migrations_for(db, true, true);
  EXPECT_TRUE(ran.has_value()) << (ran ? "" : ran.error().display());
  return db;
}

// Being void, this helper can use ASSERT, but a fatal failure leaves only the helper. The calling
// test carries on with its own checks.
void finish_root(SqliteConnection& db) {
  auto ran = run_migrations_for(db, true, true);
  ASSERT_TRUE(ran.has_value()) << ran.error().display();
}

// Returns -1 if the copy cannot be opened or queried, which keeps a missing or broken backup apart
// from a readable one without legacy rows (0). Opening read-only also means that the check cannot
// create the file it is looking for.
std::int64_t legacy_rows_in(const std::filesystem::path& copy) {
  auto db = SqliteConnection::open(copy.string(), SQLITE_OPEN_READONLY);
  if (!db) return -1;
  auto count = db->query_int("SELECT COUNT(*) FROM user_profile WHERE id = 'local-user'");
  return count && count->has_value() ? **count : -1;
}

// The fixed id "local-user" is what marks a profile as legacy. The name and email are distinctive,
// so a test can recognise a copy of this row under another id.
constexpr const char* kLegacyProfile =
    "INSERT INTO user_profile (id, display_name, email, work_schedule, timezone, created_at, updated_at) "
    "VALUES ('local-user', 'Legacy', 'legacy@example.com', '{}', 'UTC', '2023-01-01T00:00:00.000Z', "
    "'2023-01-01T00:00:00.000Z');";
}  // namespace

TEST(MigrationsIdentityTest, FreshRootGetsOneLocalProfileAndIdentity) {
  TempHome home;
  log::Capture capture;
  auto db = root_at(home, nullptr);

  std::vector<std::string> names;
  for (const auto& migration : migration_catalog()) names.emplace_back(migration.name);
  // A fixed count catches a migration dropped from the catalog, which the comparison below would
  // miss because both sides would shrink together. It has to be raised whenever a migration is
  // added.
  ASSERT_EQ(names.size(), 66u);
  // Ordering by id compares the order in which migrations were recorded with the catalog order,
  // not just the set of names.
  EXPECT_EQ(test::rows_of(db, "SELECT name FROM migrations ORDER BY id"), names);

  // These are the values after the whole list has run, so they include later corrections: 120 for
  // the idle threshold, idle billing on and 15 for the check-in interval.
  EXPECT_EQ(test::rows_of(db, "SELECT display_name, timezone, work_schedule, data_retention_days, "
                              "idle_threshold_minutes, bill_idle_time, project_check_in_interval_minutes, "
                              "privacy_consent_data, daily_goal_hours, synced FROM user_profile"),
            std::vector<std::string>{"Local User|UTC|{}|90|120|1|15|{}|8.0|0"});
  // A missing profile becomes an empty string and then fails the UUID check, so the test needs no
  // separate check for the row.
  const auto profile = test::text_of(db, "SELECT id FROM user_profile").value_or("");
  EXPECT_TRUE(ids::is_uuid(profile)) << profile;

  EXPECT_EQ(test::rows_of(db, "SELECT profile_id, is_active, auth_user_id, last_auth_user_id FROM canonical_identity"),
            std::vector<std::string>{profile + "|1|NULL|NULL"});
  const auto device = test::text_of(db, "SELECT device_id FROM canonical_identity").value_or("");
  EXPECT_TRUE(ids::is_uuid(device)) << device;

  // A fresh root queues exactly one event, for its profile. The key is built as
  // device:profile:id:upsert:updated_at. The expected payload is produced by SQLite's own
  // json_object from the stored row, so generated ids and times match without being fixed in the
  // test.
  EXPECT_EQ(test::rows_of(db, "SELECT entity_type, entity_id, operation, status, idempotency_key, payload_json "
                              "FROM sync_outbox"),
            std::vector<std::string>{
                "profile|" + profile + "|upsert|pending|" + device + ":profile:" + profile + ":upsert:" +
                test::text_of(db, "SELECT updated_at FROM user_profile").value_or("") + "|" +
                test::text_of(db, "SELECT json_object('id', id, 'updated_at', updated_at, 'sync_version', "
                                  "sync_version) FROM user_profile")
                    .value_or("")});
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM sync_state"), 13);
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM onboarding_progress"), 0);

  // A fresh root gets its safety copy once, before the identity tables exist.
  EXPECT_TRUE(std::filesystem::exists(pre_canonical(home)));
  EXPECT_TRUE(capture.contains("[DB] Created pre-canonical identity backup at: " + pre_canonical(home).string()));
  EXPECT_EQ(test::text_of(db, "PRAGMA foreign_key_check"), std::nullopt);
}

TEST(MigrationsIdentityTest, ProfileDatabaseGetsTheSchemaWithoutRootSteps) {
  TempHome home;
  auto db = test::open_file(home.root() / "profiles" / "x" / "data.db");
  ASSERT_TRUE(run_migrations_for(db, false, false).has_value());
  // Thirteen entity types, the same number as in a root database, because leaving out the root
  // steps does not shrink the schema.
  EXPECT_EQ(test::rows_of(db, "SELECT entity_type FROM sync_state ORDER BY entity_type"),
            (std::vector<std::string>{"activity_entry", "app_category", "app_entry", "app_icon", "autostart_rule",
                                      "client", "focus_template", "onboarding_response", "privacy_consent", "profile",
                                      "project", "time_entry", "tombstone"}));
  // Nothing has been pulled yet, so both cursor columns are NULL. The time has the "YYYY-MM-DD
  // HH:MM:SS" form: 10 + 1 + 8 = 19 characters and no T.
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM sync_state WHERE last_pulled_at IS NULL AND last_pulled_id IS NULL "
                             "AND length(updated_at) = 19 AND updated_at NOT LIKE '%T%'"),
            13);
  EXPECT_FALSE(std::filesystem::exists(pre_canonical(home)));
  // Migrating a profile database must not even create the root's data folder, let alone put a
  // backup in it.
  EXPECT_FALSE(std::filesystem::exists(home.data_folder()));
}

TEST(MigrationsIdentityTest, FirstReleaseRootMovesToAUuidProfile) {
  TempHome home;
  {
    // The inner scope closes this connection before root_at opens the same file again.
    auto db = test::open_file(home.root_db());
    test::exec_ok(db, test::read_file(test::fixture("root_store_at_003.sql")));
  }
  auto db = root_at(home, nullptr);

  // The legacy profile was the only one: it lives on under a UUID with every setting.
  const auto profile = test::text_of(db, "SELECT id FROM user_profile").value_or("");
  EXPECT_TRUE(ids::is_uuid(profile)) << profile;
  EXPECT_EQ(test::rows_of(db, "SELECT display_name, email, timezone, daily_goal_hours, data_retention_days, "
                              "created_at FROM user_profile"),
            std::vector<std::string>{"Ada|ada@example.com|Europe/Berlin|6.5|30|2023-03-01T09:00:00.000Z"});
  EXPECT_EQ(test::int_of(db, "SELECT idle_threshold_minutes FROM user_profile"), 120);
  // Both tables must have all their rows under the new id: 3 projects and 4 sessions. A row left
  // with the old owner would lower the count.
  for (const char* table : {"projects", "time_entries"}) {
    EXPECT_EQ(test::int_of(db, std::string("SELECT COUNT(*) FROM ") + table + " WHERE user_id = '" + profile + "'"),
              std::string(table) == "projects" ? 3 : 4);
  }
  EXPECT_TRUE(ids::is_uuid(test::text_of(db, "SELECT device_id FROM canonical_identity").value_or("")));
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM canonical_identity WHERE is_active = 1 AND profile_id = '" +
                                 profile + "'"),
            1);

  // The safety copy holds the file as it was before the identity migrations.
  EXPECT_EQ(legacy_rows_in(pre_canonical(home)), 1);

  // Every unsynced row was queued once by the backlog, the busy tables coalesced.
  EXPECT_EQ(test::rows_of(db, "SELECT entity_type, COUNT(*) FROM sync_outbox WHERE status = 'pending' "
                              "GROUP BY entity_type ORDER BY entity_type"),
            (std::vector<std::string>{"profile|1", "project|3", "time_entry|4"}));
  EXPECT_EQ(test::text_of(db, "PRAGMA foreign_key_check"), std::nullopt);
}

TEST(MigrationsIdentityTest, LegacyRowsAfterTheIdentityMigrationsGetTheSecondBackupAndMove) {
  TempHome home;
  auto db = root_at(home, "047_onboarding_persistence");
  // A build between 046 and 048 went on writing as "local-user".
  std::filesystem::remove(pre_canonical(home));
  // Read before the legacy profile is added. This is the profile that has to receive all the
  // legacy rows.
  const auto target = test::text_of(db, "SELECT profile_id FROM canonical_identity").value_or("");
  test::exec_ok(db, kLegacyProfile);
  // These rows cover both outcomes. The project, c-keep and a-move have no counterpart under the
  // target and must move, while c-old, a-old and k-old each meet one below.
  test::exec_ok(db,
                "INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES ('p', 'local-user', 'P', "
                "'c', 'u');"
                "INSERT INTO app_category_map (id, user_id, app_name, category, created_at, updated_at) VALUES "
                "('c-old', 'local-user', 'Editor', 'Play', 'c', 'u'), ('c-keep', 'local-user', 'Mail', 'Work', 'c', "
                "'u');"
                "INSERT INTO onboarding_responses_local (id, user_id, question_key, response_value, answered_at) "
                "VALUES ('a-old', 'local-user', 'goal', '1', 'x'), ('a-move', 'local-user', 'role', '2', 'x');"
                "INSERT INTO privacy_consents_local (id, user_id, policy_version, accepted_at, consent_text_hash) "
                "VALUES ('k-old', 'local-user', 'v1', 'x', 'h');");
  // Each row clashes with a legacy row: the same app, the same question or the same policy
  // version. The two answers to "goal" differ (1 and 3), so the clash is on the question and not
  // on the answer.
  test::exec_ok(db, "INSERT INTO app_category_map (id, user_id, app_name, category, created_at, updated_at) VALUES "
                    "('c-new', '" + target + "', 'Editor', 'Work', 'c', 'u');"
                    "INSERT INTO onboarding_responses_local (id, user_id, question_key, response_value, answered_at) "
                    "VALUES ('a-new', '" + target + "', 'goal', '3', 'y');"
                    "INSERT INTO privacy_consents_local (id, user_id, policy_version, accepted_at, consent_text_hash) "
                    "VALUES ('k-new', '" + target + "', 'v1', 'y', 'h');");

  log::Capture capture;
  finish_root(db);
  EXPECT_TRUE(capture.contains("[DB] Created pre-canonical identity backup at: "));
  // One legacy row in the copy and none in the live file, checked next, put the backup before the
  // move.
  EXPECT_EQ(legacy_rows_in(pre_canonical(home)), 1);

  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM user_profile WHERE id = 'local-user'"), 0);
  // Where both owners have a row, the target's stays and the legacy one is dropped. Hence c-new
  // survives and c-old does not, while c-keep only changes owner.
  EXPECT_EQ(test::rows_of(db, "SELECT id FROM app_category_map ORDER BY id"),
            (std::vector<std::string>{"c-keep", "c-new"}));
  EXPECT_EQ(test::rows_of(db, "SELECT id FROM onboarding_responses_local ORDER BY id"),
            (std::vector<std::string>{"a-move", "a-new"}));
  EXPECT_EQ(test::rows_of(db, "SELECT id FROM privacy_consents_local"), std::vector<std::string>{"k-new"});
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM projects WHERE user_id = '" + target + "'"), 1);
  // Counting rows with any other owner also catches c-keep if it was kept but not reassigned.
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM app_category_map WHERE user_id <> '" + target + "'"), 0);
}

TEST(MigrationsIdentityTest, RootsWithoutLegacyWorkTakeNoSafetyCopy) {
  TempHome home;
  auto db = root_at(home, "047_onboarding_persistence");
  std::filesystem::remove(pre_canonical(home));
  log::Capture capture;
  // No "local-user" profile was planted, so the repair has nothing to move and must not leave a
  // file or a log line behind.
  finish_root(db);
  EXPECT_FALSE(std::filesystem::exists(pre_canonical(home)));
  EXPECT_FALSE(capture.contains("pre-canonical"));

  // And a file that reopens keeps the copy it has.
  { std::ofstream(pre_canonical(home)) << "first copy"; }
  // Names start with a zero-padded number, so comparing them as text selects 045 and everything
  // after it.
  test::exec_ok(db, "DELETE FROM migrations WHERE name >= '045'");
  // With its name gone, 045 is due again, and the table is removed so that it can start from the
  // state before it.
  test::exec_ok(db, "DROP TABLE canonical_identity");
  log::Capture again;
  // Stops at 045 because the later tables and columns are still in place, although their
  // migrations are no longer recorded.
  auto ran = test_hooks::run_migrations_through(db, "045_canonical_identity", true);
  ASSERT_TRUE(ran.has_value()) << ran.error().display();
  EXPECT_TRUE(again.contains("[DB] Canonical identity backup already exists at: " + pre_canonical(home).string()));
  // The content is plain text and not a database, so any new copy over it would show.
  EXPECT_EQ(test::read_file(pre_canonical(home)), "first copy");
}

// The target is chosen in steps. A real profile named by the identity wins. If the identity names
// the legacy owner, another existing profile is used, here the one created in 2000 and not the
// newer "Local User". If only the legacy profile exists, its data is copied to a new UUID.
TEST(MigrationsIdentityTest, RepairFindsATargetWhateverTheIdentitySays) {
  struct Case {
    const char* name;
    const char* setup;  // run at 047, with the migrations' own "Local User" profile present
    const char* expected_target;  // "local" = the migrations' profile, "copy" = a copy of the legacy row, or an id
  } cases[] = {
      {"identity names a real profile", "", "local"},
      {"identity names the legacy owner, another profile exists",
       "UPDATE canonical_identity SET profile_id = 'local-user'; "
       "INSERT INTO user_profile (id, display_name, work_schedule, timezone, created_at, updated_at) "
       "VALUES ('older', 'O', '{}', 'UTC', '2000-01-01 00:00:00', 'u');",
       "older"},
      {"identity names the legacy owner, which is the only profile",
       "UPDATE canonical_identity SET profile_id = 'local-user'; DELETE FROM user_profile WHERE id <> 'local-user';",
       "copy"},
      {"no identity and only the legacy profile",
       "DELETE FROM canonical_identity; DELETE FROM user_profile WHERE id <> 'local-user';", "copy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    auto db = root_at(home, "047_onboarding_persistence");
    // Read while the migrations' own profile is still the only one, because the query has no
    // WHERE.
    const auto local = test::text_of(db, "SELECT id FROM user_profile").value_or("");
    test::exec_ok(db, kLegacyProfile);
    test::exec_ok(db, "UPDATE user_profile SET auth_user_id = ' acct-9 ' WHERE id = 'older'");
    // Setups that delete profiles first repoint or remove the identity, so that no identity is
    // left naming a deleted profile.
    test::exec_ok(db, c.setup);
    // "older" exists only after its setup has run, so the padded account id is written here; in
    // the other cases the UPDATE matches no row. The session is the tracer: whoever owns it
    // afterwards is the target that the repair picked.
    test::exec_ok(db, std::string("UPDATE user_profile SET auth_user_id = ' acct-9 ' WHERE id = 'older';") +
                          "INSERT INTO time_entries (id, user_id, start_time, end_time, created_at, updated_at) "
                          "VALUES ('t', 'local-user', 's', 'e', 'c', 'u');");
    finish_root(db);

    const auto target = test::text_of(db, "SELECT user_id FROM time_entries WHERE id = 't'").value_or("");
    if (std::string(c.expected_target) == "local") {
      EXPECT_EQ(target, local);
    } else if (std::string(c.expected_target) == "copy") {
      EXPECT_TRUE(ids::is_uuid(target)) << target;
      // The new id must carry the legacy row's name and email, which tells a real copy from a
      // newly made default profile.
      EXPECT_EQ(test::rows_of(db, "SELECT display_name, email FROM user_profile WHERE id = '" + target + "'"),
                std::vector<std::string>{"Legacy|legacy@example.com"});
    } else {
      EXPECT_EQ(target, c.expected_target);
    }
    // Exactly one identity, active and naming the target. In the last case it had been deleted, so
    // the repair has to create it.
    EXPECT_EQ(test::rows_of(db, "SELECT profile_id, is_active FROM canonical_identity"),
              std::vector<std::string>{target + "|1"});
    if (target == "older") {
      // Stored trimmed, so " acct-9 " and "acct-9" can never be two identities of one folder.
      EXPECT_EQ(test::text_of(db, "SELECT auth_user_id FROM canonical_identity"), "acct-9");
      EXPECT_EQ(test::text_of(db, "SELECT last_auth_user_id FROM canonical_identity"), "acct-9");
    }
    EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM user_profile WHERE id = 'local-user'"), 0);
  }
}

// Existing sessions mark onboarding as completed. With no progress row one is made at "tracking";
// an existing row keeps its screen, so "consent|0" becomes "consent|1". Without sessions nothing
// is completed, and without either no row appears.
TEST(MigrationsIdentityTest, ProgressMovesToTheActiveProfileAndTrackersSkipTheJourney) {
  struct Case {
    const char* name;
    const char* setup;
    const char* expected;
  } cases[] = {
      {"no progress, no sessions", "", ""},
      {"sessions but no progress",
       "INSERT INTO time_entries (id, user_id, start_time, end_time, created_at, updated_at) "
       "SELECT 't', id, 's', 'e', 'c', 'u' FROM user_profile;",
       "tracking|1"},
      {"unfinished progress and sessions",
       "INSERT INTO onboarding_progress (id, current_screen, completed, started_at, updated_at) "
       "VALUES (1, 'consent', 0, 's', 'u');"
       "INSERT INTO time_entries (id, user_id, start_time, end_time, created_at, updated_at) "
       "SELECT 't', id, 's', 'e', 'c', 'u' FROM user_profile;",
       "consent|1"},
      {"unfinished progress only",
       "INSERT INTO onboarding_progress (id, current_screen, completed, started_at, updated_at) "
       "VALUES (1, 'consent', 0, 's', 'u');",
       "consent|0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    // At this point progress is still a single row with the number 1 as its id, which is why the
    // setups insert it without an owner.
    auto db = root_at(home, "048_repair_legacy_local_user_identity");
    test::exec_ok(db, c.setup);
    finish_root(db);
    // The join has no condition, which works because there is one identity: each progress row
    // appears once. The third column is 1 when the owner is the active profile.
    const auto rows = test::rows_of(db, "SELECT p.current_screen, p.completed, p.user_id = ci.profile_id, "
                                        "length(p.id) FROM onboarding_progress p, canonical_identity ci");
    if (std::string(c.expected).empty()) {
      EXPECT_TRUE(rows.empty());
    } else {
      // For unfinished progress alone the full row is "consent|0|1|32": screen, not completed,
      // owner matches, and a 32-character id in place of the old 1.
      EXPECT_EQ(rows, std::vector<std::string>{std::string(c.expected) + "|1|32"});
    }
  }
}

TEST(MigrationsIdentityTest, DeviceIdsTakeTheUuidForm) {
  TempHome home;
  auto db = root_at(home, "050_multi_account_local_identity");
  const std::string valid = "0f8fad5b-d9cb-469f-a165-70867728950e";
  // The second identity is inactive, since only one may be active, and already has a valid UUID.
  // It shows that good ids are left alone.
  test::exec_ok(db, "INSERT INTO user_profile (id, display_name, work_schedule, timezone, created_at, updated_at) "
                    "VALUES ('second', 'S', '{}', 'UTC', 'c', 'u');"
                    "INSERT INTO canonical_identity (profile_id, device_id, is_active, created_at, updated_at) "
                    "VALUES ('second', '" + valid + "', 0, 'c', 'u');");
  const auto old = test::text_of(db, "SELECT device_id FROM canonical_identity WHERE profile_id <> 'second'").value_or("");
  // Confirms the starting point: 33 characters cannot be a UUID, which has 36.
  EXPECT_EQ(old.size(), 33u) << old;
  finish_root(db);
  const auto now = test::text_of(db, "SELECT device_id FROM canonical_identity WHERE profile_id <> 'second'").value_or("");
  EXPECT_TRUE(ids::is_uuid(now)) << now;
  // In the 8-4-4-4-12 layout, index 14 follows the second hyphen and holds the version digit, so
  // the new id must be version 4.
  EXPECT_EQ(now[14], '4');
  EXPECT_EQ(test::text_of(db, "SELECT device_id FROM canonical_identity WHERE profile_id = 'second'"), valid);
}

TEST(MigrationsIdentityTest, IdentityIndexesRefuseWhatTheyMust) {
  TempHome home;
  auto db = root_at(home, nullptr);
  const std::string profile =
      "INSERT INTO user_profile (id, display_name, work_schedule, timezone, created_at, updated_at) VALUES ";
  test::exec_ok(db, profile + "('a', 'A', '{}', 'UTC', 'c', 'u'), ('b', 'B', '{}', 'UTC', 'c', 'u'), "
                              "('c', 'C', '{}', 'UTC', 'c', 'u'), ('d', 'D', '{}', 'UTC', 'c', 'u')");
  const std::string identity =
      "INSERT INTO canonical_identity (profile_id, device_id, auth_user_id, is_active, created_at, updated_at) VALUES ";
  // The cases share one database and run in order, so the accepted rows are the state that later
  // cases collide with. The first four use the same device id, which therefore need not be unique.
  // NULL, blank and empty account ids do not collide with each other either. The second active
  // identity is refused because the root's own one is already active.
  struct Case {
    const char* name;
    std::string sql;
    bool accepted;
  } cases[] = {
      {"unlinked identity", identity + "('a', 'd', NULL, 0, 'c', 'u')", true},
      {"blank account id beside NULL", identity + "('b', 'd', '  ', 0, 'c', 'u')", true},
      {"empty account id beside blank", identity + "('c', 'd', '', 0, 'c', 'u')", true},
      {"linked identity", identity + "('d', 'd', 'acct-1', 0, 'c', 'u')", true},
      {"second identity of a profile", identity + "('a', 'd', NULL, 0, 'c', 'u')", false},
      {"second active identity", "UPDATE canonical_identity SET is_active = 1 WHERE profile_id = 'a'", false},
      {"is_active 2", "UPDATE canonical_identity SET is_active = 2 WHERE profile_id = 'a'", false},
      {"same account on another profile", "UPDATE canonical_identity SET auth_user_id = 'acct-1' WHERE profile_id = 'b'",
       false},
      {"deleting a profile an identity names", "DELETE FROM user_profile WHERE id = 'a'", false},
      {"second progress row of an owner",
       "INSERT INTO onboarding_progress (id, user_id, started_at, updated_at) VALUES ('1', 'a', 's', 'u'), "
       "('2', 'a', 's', 'u')",
       false},
      {"same answer twice",
       "INSERT INTO onboarding_responses_local (id, user_id, question_key, response_value, answered_at) "
       "VALUES ('1', 'a', 'q', 'v', 't'), ('2', 'a', 'q', 'v', 't')",
       false},
      {"same answer in another version",
       "INSERT INTO onboarding_responses_local (id, user_id, question_key, response_value, onboarding_version, "
       "answered_at) VALUES ('1', 'a', 'q', 'v', 'v1', 't'), ('2', 'a', 'q', 'v', 'v2', 't')",
       true},
  };
  for (const auto& c : cases) {
    // SQLite undoes a refused statement completely, including rows inserted before the conflict.
    // That is why the last case can use the ids 1 and 2 again after the "same answer twice" case
    // failed.
    auto done = db.exec(c.sql);
    EXPECT_EQ(done.has_value(), c.accepted) << c.name << (done ? "" : ": " + done.error().display());
  }

  // A profile no identity names takes its owned rows with it.
  test::exec_ok(db, profile + "('e', 'E', '{}', 'UTC', 'c', 'u');"
                              "INSERT INTO onboarding_progress (id, user_id, started_at, updated_at) VALUES ('p', 'e', "
                              "'s', 'u');"
                              "INSERT INTO privacy_consents_local (id, user_id, policy_version, accepted_at, "
                              "consent_text_hash) VALUES ('k', 'e', 'v1', 't', 'h');"
                              "INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES ('p', 'e', 'P', "
                              "'c', 'u');");
  test::exec_ok(db, "DELETE FROM user_profile WHERE id = 'e'");
  // Counts cannot be negative, so a sum of 0 means that each of the three tables was emptied of
  // these rows.
  EXPECT_EQ(test::int_of(db, "SELECT (SELECT COUNT(*) FROM onboarding_progress WHERE user_id = 'e') + "
                             "(SELECT COUNT(*) FROM privacy_consents_local) + (SELECT COUNT(*) FROM projects)"),
            0);
}
