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
  std::map<std::string, std::string> out;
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
  ASSERT_TRUE(test_hooks::run_migrations_through(db, "044_add_notification_policy_settings", false).has_value());

  EXPECT_EQ(test::column_names(db, "user_profile").size(), 70u);
  EXPECT_EQ(test::column_names(db, "time_entries").size(), 36u);
  EXPECT_EQ(test::column_names(db, "projects").size(), 14u);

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
    if (!tables.contains(c.table)) tables[c.table] = columns(db, c.table);
    EXPECT_EQ(tables[c.table][c.column], c.expected) << c.table << "." << c.column;
  }

  // The last columns of each table sit where the later ALTERs put them.
  const auto profile = test::column_names(db, "user_profile");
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

  const std::string profile =
      "INSERT INTO user_profile (id, display_name, work_schedule, timezone, created_at, updated_at, "
      "daily_goal_hours, idle_threshold_minutes, email) VALUES ";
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
    auto done = db.exec(c.sql);
    EXPECT_EQ(done.has_value(), c.accepted) << c.name << (done ? "" : ": " + done.error().display());
  }

  // Deleting a project keeps its sessions, without a project, and drops its totals.
  test::exec_ok(db, "INSERT INTO project_entries (id, project_id, created_at, updated_at) VALUES ('pe', 'p', 'x', 'x')");
  test::exec_ok(db, "DELETE FROM projects WHERE id = 'p'");
  EXPECT_EQ(test::rows_of(db, "SELECT id, project_id FROM time_entries WHERE id = 't1'"),
            std::vector<std::string>{"t1|NULL"});
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM project_entries"), 0);
}

TEST(MigrationsSchemaTest, SummaryViewGroupsByAppAndTitle) {
  TempHome home;
  auto db = test::open_file(home.root() / "data.db");
  ASSERT_TRUE(test_hooks::run_migrations_through(db, "044_add_notification_policy_settings", false).has_value());
  EXPECT_EQ(test::column_names(db, "app_entries_summary"),
            (std::vector<std::string>{"app_name", "window_title", "icon_key", "open_count", "duration",
                                      "productive_time", "idle_time", "break_time", "avg_intensity",
                                      "peak_intensity", "first_seen", "last_seen"}));
  test::exec_ok(db,
                "INSERT INTO user_profile (id, display_name, work_schedule, timezone, created_at, updated_at) "
                "VALUES ('u', 'U', '{}', 'UTC', 'x', 'x');"
                "INSERT INTO time_entries (id, user_id, start_time, created_at, updated_at) VALUES ('t', 'u', 's', 'x', 'x');"
                "INSERT INTO app_entries (id, user_id, time_entry_id, app_name, window_title, start_time, end_time, "
                "duration, icon_key, created_at, updated_at) VALUES "
                "('1', 'u', 't', 'Editor', NULL, '2023-01-01T10:00:00Z', '2023-01-01T10:01:00Z', 60, 'ed', 'x', 'x'),"
                "('2', 'u', 't', 'Editor', NULL, '2023-01-01T11:00:00Z', '2023-01-01T11:02:00Z', 120, NULL, 'x', 'x'),"
                "('3', 'u', 't', 'Editor', 'a.txt', '2023-01-01T12:00:00Z', NULL, 30, NULL, 'x', 'x');");
  EXPECT_EQ(test::rows_of(db, "SELECT app_name, window_title, icon_key, open_count, duration, first_seen, last_seen "
                              "FROM app_entries_summary ORDER BY window_title"),
            (std::vector<std::string>{"Editor|NULL|ed|2|180|2023-01-01T10:00:00Z|2023-01-01T11:02:00Z",
                                      "Editor|a.txt|NULL|1|30|2023-01-01T12:00:00Z|NULL"}));
}
