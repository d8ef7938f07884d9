/*
 * Pins down the schema that the migrations produce: column order, types and defaults, constraints,
 * indexes, triggers and the summary view. Some tests stop at 044 and others run the whole
 * catalogue, so a later migration normally changes the expectations of the full runs and leaves
 * those of 044 alone. Constraints are tested by behaviour, with statements that must be accepted
 * or refused and deletions whose effect on linked rows is read back. In those tests the statements
 * build on rows from earlier ones, so their order matters.
 */
#include <gtest/gtest.h>

#include <map>

#include "database/migration_runner.hpp"
#include "store_test_support.hpp"

using namespace zendaro;
using namespace zendaro::db;
using test::TempHome;

namespace {
// Column name -> "TYPE|notnull|default" from the table's own definition.
std::map<std::string, std::string> columns(SqliteConnection& db, const std::string& table) {
  // Cuts each row at its first bar: the name becomes the key, and the rest, such as INTEGER|0|10,
  // stays whole as the value. Defaults are SQL source text, so a text default keeps its quotes
  // ('work') and a column without one reads NULL. An unknown table gives an empty map.
  std::map<std::string, std::string> out;
  // The column name notnull is quoted because NOTNULL is also an operator in SQLite.
  for (const auto& row : test::rows_of(db, "SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info('" +
                                               table + "')")) {
    const auto bar = row.find('|');
    out[row.substr(0, bar)] = row.substr(bar + 1);
  }
  return out;
}
}  // namespace

TEST(MigrationsSchemaTest, TablesAfter044) {
  TempHome home;
  auto db = test::open_file(home.root() / "data.db");
  // Stopping here keeps the numbers stable while the catalogue grows. At this point user_profile
  // has 70 columns and projects 14; the full schema below has 76 and 15.
  ASSERT_TRUE(test_hooks::run_migrations_through(db, "044_add_notification_policy_settings", false).has_value());

  EXPECT_EQ(test::column_names(db, "user_profile").size(), 70u);
  EXPECT_EQ(test::column_names(db, "time_entries").size(), 36u);
  EXPECT_EQ(test::column_names(db, "projects").size(), 14u);

  // Expected values read type, then 1 for NOT NULL or 0 for nullable, then the default.
  // TEXT|1|'work' is a required text column that falls back to work.
  struct Case {
    const char* table;
    const char* column;
    const char* expected;
  } cases[] = {
      {"user_profile", "idle_threshold_minutes", "INTEGER|0|10"},
      {"user_profile", "daily_goal_hours", "REAL|0|8.0"},
      {"user_profile", "data_retention_days", "INTEGER|0|14"},
      {"user_profile", "accent_color", "TEXT|1|'#C77D4C'"},
      {"user_profile", "bill_idle_time", "INTEGER|1|0"},
      {"user_profile", "default_template_id", "TEXT|0|NULL"},
      {"user_profile", "candle_global_combined_offset", "INTEGER|1|-315"},
      {"user_profile", "candle_global_wick_offset", "INTEGER|1|53"},
      {"user_profile", "candle_global_flame_offset", "INTEGER|1|200"},
      {"user_profile", "goal_milestone_notifications_enabled", "INTEGER|1|0"},
      {"time_entries", "entry_type", "TEXT|1|'work'"},
      {"time_entries", "status", "TEXT|0|'RUNNING'"},
      {"time_entries", "break_time", "INTEGER|0|0"},
      {"time_entries", "duration_ms", "INTEGER|1|0"},
      {"time_entries", "rollup_duration", "INTEGER|0|0"},
      {"time_entries", "context_switches_count", "INTEGER|1|0"},
      {"projects", "color", "TEXT|1|'#C77D4C'"},
      {"projects", "billing_method", "TEXT|0|'none'"},
      {"projects", "rate", "REAL|0|NULL"},
      {"projects", "status", "TEXT|0|'active'"},
  };
  std::map<std::string, std::map<std::string, std::string>> tables;
  for (const auto& c : cases) {
    // Reads a table's definition once, at its first case, and reuses it for the others.
    if (!tables.contains(c.table)) tables[c.table] = columns(db, c.table);
    // Looking up a column that does not exist yields an empty string, so a missing column shows up
    // as an ordinary mismatch under its table and column name.
    EXPECT_EQ(tables[c.table][c.column], c.expected) << c.table << "." << c.column;
  }

  // The last columns of each table sit where the later ALTERs put them.
  const auto profile = test::column_names(db, "user_profile");
  // Positions count from 0, so 69 is the last of the 70 profile columns and 35 the last of the 36
  // in time_entries. ALTER TABLE appends, which means that swapping two migrations that add
  // columns would move these positions.
  EXPECT_EQ(profile[21], "auth_user_id");
  EXPECT_EQ(profile[22], "language");
  EXPECT_EQ(profile[60], "break_threshold_minutes");
  EXPECT_EQ(profile[69], "goal_milestone_notifications_enabled");
  const auto entries = test::column_names(db, "time_entries");
  EXPECT_EQ(entries[22], "break_time");
  EXPECT_EQ(entries[35], "context_switches_count");
}

TEST(MigrationsSchemaTest, ConstraintsOfTheCoreTables) {
  TempHome home;
  auto db = test::open_file(home.root() / "data.db");
  ASSERT_TRUE(run_migrations_for(db, false, false).has_value());

  // The last three values of a row are the daily goal, the idle threshold and the e-mail, in that
  // order.
  const std::string profile =
      "INSERT INTO user_profile (id, display_name, work_schedule, timezone, created_at, updated_at, "
      "daily_goal_hours, idle_threshold_minutes, email) VALUES ";
  // The cases run in order on one store and depend on each other: the first creates owner 'a', the
  // system project creates 'p', and the open entry 't1' uses both. Refused rows leave nothing
  // behind, which is why 'b' and 'p' can be tried repeatedly. The goal must be above 0 and may
  // reach 24: 24 passes, while 0 and 24.5 do not. Cases for an unknown type, a negative duration
  // and a missing owner set an end time, so the rule of one open entry per owner cannot be what
  // refuses them.
  struct Case {
    const char* name;
    std::string sql;
    bool accepted;
  } cases[] = {
      {"goal of 24 hours", profile + "('a', 'A', '{}', 'UTC', 'x', 'x', 24, 1, 'a@x')", true},
      {"goal of 0 hours", profile + "('b', 'B', '{}', 'UTC', 'x', 'x', 0, 10, NULL)", false},
      {"goal above 24 hours", profile + "('b', 'B', '{}', 'UTC', 'x', 'x', 24.5, 10, NULL)", false},
      {"idle threshold 0", profile + "('b', 'B', '{}', 'UTC', 'x', 'x', 8, 0, NULL)", false},
      {"second profile with the same e-mail", profile + "('b', 'B', '{}', 'UTC', 'x', 'x', 8, 10, 'a@x')", false},
      {"project billed by the day",
       "INSERT INTO projects (id, user_id, name, billing_method, created_at, updated_at) "
       "VALUES ('p', 'a', 'P', 'daily', 'x', 'x')",
       false},
      {"project with a negative rate",
       "INSERT INTO projects (id, user_id, name, rate, created_at, updated_at) VALUES ('p', 'a', 'P', -1, 'x', 'x')",
       false},
      {"system project",
       "INSERT INTO projects (id, user_id, name, status, created_at, updated_at) "
       "VALUES ('p', 'a', 'P', 'system', 'x', 'x')",
       true},
      {"open entry",
       "INSERT INTO time_entries (id, user_id, project_id, start_time, created_at, updated_at) "
       "VALUES ('t1', 'a', 'p', 's', 'x', 'x')",
       true},
      {"second open entry of the same owner",
       "INSERT INTO time_entries (id, user_id, start_time, created_at, updated_at) VALUES ('t2', 'a', 's', 'x', 'x')",
       false},
      {"entry of an unknown type",
       "INSERT INTO time_entries (id, user_id, entry_type, start_time, end_time, created_at, updated_at) "
       "VALUES ('t3', 'a', 'nap', 's', 'e', 'x', 'x')",
       false},
      {"closed entry beside the open one",
       "INSERT INTO time_entries (id, user_id, start_time, end_time, duration, created_at, updated_at) "
       "VALUES ('t4', 'a', 's', 'e', 5, 'x', 'x')",
       true},
      {"negative duration",
       "INSERT INTO time_entries (id, user_id, start_time, end_time, duration, created_at, updated_at) "
       "VALUES ('t5', 'a', 's', 'e', -5, 'x', 'x')",
       false},
      {"entry of an owner that does not exist",
       "INSERT INTO time_entries (id, user_id, start_time, end_time, created_at, updated_at) "
       "VALUES ('t6', 'ghost', 's', 'e', 'x', 'x')",
       false},
  };
  for (const auto& c : cases) {
    // Uses exec directly, as a refusal is a valid outcome here and is compared with the table.
    auto done = db.exec(c.sql);
    EXPECT_EQ(done.has_value(), c.accepted) << c.name << (done ? "" : ": " + done.error().display());
  }

  // Deleting a project keeps its sessions, without a project, and drops its totals.
  test::exec_ok(db, "INSERT INTO project_entries (id, project_id, created_at, updated_at) VALUES ('pe', 'p', 'x', 'x')");
  // Both t1, from the accepted open entry, and the totals row pe point to 'p', so this one
  // statement exercises two different foreign key actions.
  test::exec_ok(db, "DELETE FROM projects WHERE id = 'p'");
  EXPECT_EQ(test::rows_of(db, "SELECT id, project_id FROM time_entries WHERE id = 't1'"),
            std::vector<std::string>{"t1|NULL"});
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM project_entries"), 0);
}

TEST(MigrationsSchemaTest, SummaryViewGroupsByAppAndTitle) {
  TempHome home;
  auto db = test::open_file(home.root() / "data.db");
  ASSERT_TRUE(test_hooks::run_migrations_through(db, "044_add_notification_policy_settings", false).has_value());
  // The order is part of the check, since the list is compared position by position.
  EXPECT_EQ(test::column_names(db, "app_entries_summary"),
            (std::vector<std::string>{"app_name", "window_title", "icon_key", "open_count", "duration",
                                      "productive_time", "idle_time", "break_time", "avg_intensity",
                                      "peak_intensity", "first_seen", "last_seen"}));
  // Two segments share an app and have no title, and a third has a title but no end. The profile
  // and session come first because the segments refer to them.
  test::exec_ok(db,
                "INSERT INTO user_profile (id, display_name, work_schedule, timezone, created_at, updated_at) "
                "VALUES ('u', 'U', '{}', 'UTC', 'x', 'x');"
                "INSERT INTO time_entries (id, user_id, start_time, created_at, updated_at) VALUES ('t', 'u', 's', 'x', 'x');"
                "INSERT INTO app_entries (id, user_id, time_entry_id, app_name, window_title, start_time, end_time, "
                "duration, icon_key, created_at, updated_at) VALUES "
                "('1', 'u', 't', 'Editor', NULL, '2023-01-01T10:00:00Z', '2023-01-01T10:01:00Z', 60, 'ed', 'x', 'x'),"
                "('2', 'u', 't', 'Editor', NULL, '2023-01-01T11:00:00Z', '2023-01-01T11:02:00Z', 120, NULL, 'x', 'x'),"
                "('3', 'u', 't', 'Editor', 'a.txt', '2023-01-01T12:00:00Z', NULL, 30, NULL, 'x', 'x');");
  // GROUP BY treats NULL titles as equal, so segments 1 and 2 merge: 60 + 120 = 180 s, opened
  // twice. Their icon is 'ed' although segment 2 has none, and last_seen is the later end, 11:02.
  // Segment 3 has no end, so its last_seen is NULL. SQLite sorts NULL first, which puts the merged
  // row on top.
  EXPECT_EQ(test::rows_of(db, "SELECT app_name, window_title, icon_key, open_count, duration, first_seen, last_seen "
                              "FROM app_entries_summary ORDER BY window_title"),
            (std::vector<std::string>{"Editor|NULL|ed|2|180|2023-01-01T10:00:00Z|2023-01-01T11:02:00Z",
                                      "Editor|a.txt|NULL|1|30|2023-01-01T12:00:00Z|NULL"}));
}

TEST(MigrationsSchemaTest, FullSchemaOfEveryFile) {
  // The root store and a profile store are migrated with different flags but must end up with the
  // same schema, so both go through one set of expectations.
  for (const bool is_root : {true, false}) {
    SCOPED_TRACE(is_root ? "root" : "profile");
    TempHome home;
    auto db = test::open_file(is_root ? home.root_db() : home.root() / "profiles" / "p" / "data.db");
    ASSERT_TRUE(run_migrations_for(db, is_root, is_root).has_value());

    // Entries are a table name and its number of columns, in name order. A migration that adds a
    // table or column must be reflected here. SQLite creates sqlite_sequence itself once a table
    // uses AUTOINCREMENT.
    const std::vector<std::string> tables = {
        "activity_entries|16",  "app_category_map|8",  "app_entries|19",
        "app_icons|8",          "autostart_rules|10",  "canonical_identity|8",
        "clients|13",           "focus_templates|14",  "migrations|3",
        "onboarding_progress|6", "onboarding_responses_local|7", "plan_block_tasks|3",
        "plan_blocks|11",       "privacy_consents_local|6", "project_entries|10",
        "projects|15",          "sqlite_sequence|2",   "sync_outbox|14",
        "sync_state|7",         "sync_tombstones|7",   "tasks|14",
        "time_entries|36",      "user_profile|76",     "workbook_notes|10",
    };
    EXPECT_EQ(test::rows_of(db, "SELECT m.name, COUNT(*) FROM sqlite_master m, pragma_table_info(m.name) "
                                "WHERE m.type = 'table' GROUP BY m.name ORDER BY m.name"),
              tables);
    EXPECT_EQ(test::rows_of(db, "SELECT name FROM sqlite_master WHERE type = 'view'"),
              std::vector<std::string>{"app_entries_summary"});

    // Must stay sorted by name, because the query returns the indexes in that order and the lists
    // are compared as a whole.
    const std::vector<std::string> indexes = {
        "idx_activity_entries_time_entry", "idx_activity_entries_updated_at", "idx_activity_entries_user_id",
        "idx_app_category_map_app_name", "idx_app_category_map_user_id", "idx_app_entries_affinity",
        "idx_app_entries_app_name", "idx_app_entries_icon_key", "idx_app_entries_owner_start", "idx_app_entries_project_id",
        "idx_app_entries_start_time", "idx_app_entries_time_entry_id", "idx_app_entries_user_id",
        "idx_app_icons_app_name", "idx_app_icons_icon_key", "idx_app_icons_user_id", "idx_autostart_rules_app_name",
        "idx_autostart_rules_exe_path", "idx_autostart_rules_synced", "idx_autostart_rules_user_id",
        "idx_canonical_identity_auth_user", "idx_canonical_identity_one_active", "idx_canonical_identity_profile",
        "idx_clients_user_status", "idx_focus_templates_name", "idx_focus_templates_user_id",
        "idx_onboarding_progress_user", "idx_onboarding_progress_user_unique", "idx_onboarding_responses_local_user",
        "idx_plan_block_tasks_task", "idx_plan_blocks_external", "idx_plan_blocks_user_start",
        "idx_privacy_consents_local_user", "idx_project_entries_project_id", "idx_projects_status",
        "idx_projects_synced", "idx_projects_user_id", "idx_sync_outbox_entity", "idx_sync_outbox_open_entity",
        "idx_sync_outbox_profile_status",
        "idx_sync_tombstones_entity", "idx_sync_tombstones_profile_synced", "idx_tasks_user_day", "idx_tasks_user_open",
        "idx_time_entries_active", "idx_time_entries_is_active", "idx_time_entries_project_id",
        "idx_time_entries_start_time", "idx_time_entries_synced", "idx_time_entries_user_date_local",
        "idx_time_entries_user_end_at", "idx_time_entries_user_id", "idx_user_profile_auth_user_id",
        "idx_user_profile_email", "idx_user_profile_synced", "idx_workbook_notes_time_entry",
        "idx_workbook_notes_user_date",
    };
    // Leaves out the indexes that SQLite makes by itself for UNIQUE and PRIMARY KEY constraints,
    // whose names are generated.
    EXPECT_EQ(test::rows_of(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE "
                                "'sqlite_autoindex%' ORDER BY name"),
              indexes);
    // Triggers are checked by number alone; replacing one with another goes unnoticed here.
    EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"), 33);

    const auto profile = test::column_names(db, "user_profile");
    // Columns 70 to 75 are the six added after 044, which ended at position 69.
    EXPECT_EQ(profile[70], "privacy_consent_data");
    EXPECT_EQ(profile[75], "project_check_in_choice_at");
    // Being last shows that the column was appended and the older ones kept their places.
    EXPECT_EQ(test::column_names(db, "projects").back(), "client_id");
    EXPECT_EQ(test::column_names(db, "autostart_rules").back(), "project_id");
    EXPECT_EQ(test::column_names(db, "sync_state"),
              (std::vector<std::string>{"entity_type", "last_pulled_at", "updated_at", "last_pulled_id",
                                        "last_pulled_xid", "last_pulled_seq", "pull_waits"}));
    EXPECT_EQ(test::column_names(db, "canonical_identity").back(), "last_auth_user_id");
    EXPECT_EQ(test::text_of(db, "PRAGMA integrity_check"), "ok");
  }
}

TEST(MigrationsSchemaTest, PlannerTablesKeepTasksAndNotesWhenTheirLinksGo) {
  TempHome home;
  auto db = test::open_file(home.root() / "data.db");
  ASSERT_TRUE(run_migrations_for(db, false, false).has_value());
  // The test inserts no profile of its own; the owner is the row already present once the
  // migrations have run.
  const auto owner = test::text_of(db, "SELECT id FROM user_profile").value_or("");
  // Fills in the owner wherever $o stands and returns the outcome, so that it serves both accepted
  // and refused statements. The text is taken by value because it is edited. The search starts
  // from the front after each replacement, so the owner id must not contain $o itself.
  auto exec = [&](std::string sql) {
    for (auto at = sql.find("$o"); at != std::string::npos; at = sql.find("$o")) sql.replace(at, 2, owner);
    return db.exec(sql);
  };
  // Note 'n' links to session 't' and project 'p', task 'k1' and block 'b' link to 'p', and 'b'
  // holds the tasks 'k1' and 'k2'. Parents are inserted before the rows that refer to them, and
  // the deletions below take this web apart link by link.
  ASSERT_TRUE(exec("INSERT INTO projects (id, user_id, name, created_at, updated_at) VALUES ('p', '$o', 'P', 'c', 'u');"
                   "INSERT INTO time_entries (id, user_id, project_id, start_time, end_time, created_at, updated_at) "
                   "VALUES ('t', '$o', 'p', 's', 'e', 'c', 'u');"
                   "INSERT INTO workbook_notes (id, user_id, note_time, date_local, body, time_entry_id, project_id, "
                   "created_at, updated_at) VALUES ('n', '$o', 'x', '2024-05-01', 'b', 't', 'p', 'c', 'u');"
                   "INSERT INTO tasks (id, user_id, project_id, title, created_at, updated_at) VALUES "
                   "('k1', '$o', 'p', 'A', 'c', 'u'), ('k2', '$o', NULL, 'B', 'c', 'u');"
                   "INSERT INTO plan_blocks (id, user_id, project_id, start_time, end_time, created_at, updated_at) "
                   "VALUES ('b', '$o', 'p', '2024-05-01T09:00:00.000Z', '2024-05-01T10:00:00.000Z', 'c', 'u');"
                   "INSERT INTO plan_block_tasks (block_id, task_id, position) VALUES ('b', 'k1', 0), ('b', 'k2', 1);")
                  .has_value());

  // Times are compared as text, so 'a' and 'b' pass as a start and a later end; the unknown source
  // is then the sole reason for that refusal. Refused rows are not stored, so the id 'x' can be
  // reused. Two blocks from one feed may not share an external id, but blocks without one do not
  // collide, as NULLs are distinct in a unique index.
  struct Case {
    const char* name;
    const char* sql;
    bool accepted;
  } cases[] = {
      {"block ending at its start", "INSERT INTO plan_blocks (id, user_id, start_time, end_time, created_at, updated_at) "
                                    "VALUES ('x', '$o', '2024-05-01T09:00:00.000Z', '2024-05-01T09:00:00.000Z', 'c', 'u')",
       false},
      {"block from an unknown source",
       "INSERT INTO plan_blocks (id, user_id, start_time, end_time, source, created_at, updated_at) "
       "VALUES ('x', '$o', 'a', 'b', 'outlook', 'c', 'u')",
       false},
      {"estimate of 0", "INSERT INTO tasks (id, user_id, title, estimate_minutes, created_at, updated_at) "
                        "VALUES ('x', '$o', 'T', 0, 'c', 'u')",
       false},
      {"note from an unknown source",
       "INSERT INTO workbook_notes (id, user_id, note_time, date_local, body, source, created_at, updated_at) "
       "VALUES ('x', '$o', 't', 'd', 'b', 'import', 'c', 'u')",
       false},
      {"two fed blocks with one external id",
       "INSERT INTO plan_blocks (id, user_id, start_time, end_time, source, feed_id, external_id, created_at, "
       "updated_at) VALUES ('f1', '$o', 'a', 'b', 'calendar', 'feed', 'ev', 'c', 'u'), "
       "('f2', '$o', 'a', 'b', 'calendar', 'feed', 'ev', 'c', 'u')",
       false},
      {"two in-app blocks without external ids",
       "INSERT INTO plan_blocks (id, user_id, start_time, end_time, created_at, updated_at) VALUES "
       "('i1', '$o', 'a', 'b', 'c', 'u'), ('i2', '$o', 'a', 'b', 'c', 'u')",
       true},
  };
  for (const auto& c : cases) {
    auto done = exec(c.sql);
    EXPECT_EQ(done.has_value(), c.accepted) << c.name << (done ? "" : ": " + done.error().display());
  }

  // The session goes before the project, so that the note can be seen losing one link while it
  // still has the other.
  ASSERT_TRUE(exec("DELETE FROM time_entries WHERE id = 't'").has_value());
  EXPECT_EQ(test::rows_of(db, "SELECT time_entry_id, project_id FROM workbook_notes"), std::vector<std::string>{"NULL|p"});
  ASSERT_TRUE(exec("DELETE FROM projects WHERE id = 'p'").has_value());
  // Three scalar subqueries put the links from three tables into one row. The note needs no WHERE,
  // being the only one stored.
  EXPECT_EQ(test::rows_of(db, "SELECT (SELECT project_id FROM workbook_notes), (SELECT project_id FROM tasks WHERE "
                              "id = 'k1'), (SELECT project_id FROM plan_blocks WHERE id = 'b')"),
            std::vector<std::string>{"NULL|NULL|NULL"});
  ASSERT_TRUE(exec("DELETE FROM tasks WHERE id = 'k1'").has_value());
  // Deleting a task takes its place in the block with it, while the block and its other task stay.
  EXPECT_EQ(test::rows_of(db, "SELECT task_id FROM plan_block_tasks"), std::vector<std::string>{"k2"});
  ASSERT_TRUE(exec("DELETE FROM plan_blocks WHERE id = 'b'").has_value());
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM plan_block_tasks"), 0);
  // Deleting the block removed the link to 'k2' but not the task, which is the one left after 'k1'
  // was deleted.
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM tasks"), 1);
  // The planner is local: none of it reached the outbox.
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM sync_outbox WHERE entity_type NOT IN ('profile', 'project', "
                             "'time_entry')"),
            0);
}
