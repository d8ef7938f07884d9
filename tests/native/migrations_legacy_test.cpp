/*
 * Upgrades stores that stopped at an older schema and checks what becomes of the rows already in
 * them. A test fills a temporary data.db from an SQL fixture, or by running the catalogue up to a
 * named migration and inserting rows in that schema's shape, then lets finish apply the rest. Rows
 * must go in before finish, because the rewriting under test happens during that run. Results are
 * compared as text, with columns joined by a bar and NULL spelled out.
 */
#include <gtest/gtest.h>

#include "database/migration_runner.hpp"
#include "store_test_support.hpp"

using namespace zendaro;
using namespace zendaro::db;
using test::TempHome;

namespace {
// A file brought to `name`, as the build that shipped `name` left it.
SqliteConnection store_at(const TempHome& home, const char* name) {
  auto db = test::open_file(home.root() / "data.db");
  auto ran = test_hooks::run_migrations_through(db, name, false);
  // ASSERT macros return without a value, which a function returning a connection cannot do, so a
  // failure is reported here and the test goes on.
  EXPECT_TRUE(ran.has_value()) << (ran ? "" : ran.error().display());
  return db;
}

// A failed ASSERT leaves finish alone; the calling test still runs its own checks afterwards.
void finish(SqliteConnection& db) {
  auto ran = run_migrations_for(db, false, false);
  ASSERT_TRUE(ran.has_value()) << ran.error().display();
}

// Owner row that the inserted sessions point to. It is used from 016, 023, 031 and 042, so a
// column added to this text must already exist at 016.
constexpr const char* kProfile =
    "INSERT INTO user_profile (id, display_name, work_schedule, timezone, created_at, updated_at) "
    "VALUES ('u1', 'Ada', '{}', 'UTC', '2023-01-01T00:00:00.000Z', '2023-01-01T00:00:00.000Z');";
}  // namespace

TEST(MigrationsLegacyTest, FirstReleaseStoreUpgrades) {
  TempHome home;
  auto db = test::open_file(home.root() / "data.db");
  test::exec_ok(db, test::read_file(test::fixture("root_store_at_003.sql")));
  finish(db);

  // Billing: the budget became the fixed price and then the one rate; totals were backfilled.
  EXPECT_EQ(test::rows_of(db, "SELECT id, billing_method, rate FROM projects ORDER BY id"),
            (std::vector<std::string>{"p-fixed|fixed|500.0", "p-hourly|hourly|40.0", "p-none|none|NULL"}));
  // p-hourly adds up t1 and t2 below: 3600 + 1800 = 5400 s. Its revenue counts idle time too: 1.5
  // h at 40 is 60, while the 4800 productive seconds would give 53.33. p-fixed earns 500 over 2 h,
  // hence 250 an hour. Without a rate both amounts are NULL, not 0.
  EXPECT_EQ(test::rows_of(db, "SELECT project_id, duration, productive_time, idle_time, revenue, effective_hourly "
                              "FROM project_entries ORDER BY project_id"),
            (std::vector<std::string>{"p-fixed|7200|7000|200|500.0|250.0", "p-hourly|5400|4800|600|60.0|40.0",
                                      "p-none|0|0|0|NULL|NULL"}));
  // Seconds became milliseconds, and what is in the totals is remembered per session.
  EXPECT_EQ(test::rows_of(db, "SELECT id, duration_ms, productive_ms, idle_ms, rollup_duration, "
                              "rollup_productive_time, rollup_idle_time FROM time_entries ORDER BY id"),
            (std::vector<std::string>{"t1|3600000|3000000|600000|3600|3000|600", "t2|1800000|1800000|0|1800|1800|0",
                                      "t3|7200000|7000000|200000|7200|7000|200", "t4|600000|600000|0|600|600|0"}));
  // The settings row kept its values and got the later columns' defaults.
  EXPECT_EQ(test::rows_of(db, "SELECT display_name, email, daily_goal_hours, timezone, language, "
                              "candle_global_combined_offset, break_over_notification_enabled FROM user_profile"),
            (std::vector<std::string>{"Ada|ada@example.com|6.5|Europe/Berlin|English|-315|1"}));
  EXPECT_EQ(test::text_of(db, "PRAGMA foreign_key_check"), std::nullopt);
  EXPECT_EQ(test::text_of(db, "PRAGMA integrity_check"), "ok");
}

TEST(MigrationsLegacyTest, BreakSecondsBecomeBreakTime) {
  TempHome home;
  // At 016 the column is still break_seconds. The 420 s must survive its renaming in 023 and also
  // fill the two later columns, as 420 s and as 420 x 1000 ms.
  auto db = store_at(home, "016_add_date_local_time_entries");
  test::exec_ok(db, kProfile);
  test::exec_ok(db,
                "INSERT INTO time_entries (id, user_id, start_time, end_time, duration, break_seconds, "
                "created_at, updated_at) VALUES ('t', 'u1', '2023-01-01T10:00:00Z', '2023-01-01T11:00:00Z', "
                "3600, 420, '2023-01-01T10:00:00Z', '2023-01-01T11:00:00Z')");
  finish(db);
  EXPECT_EQ(test::int_of(db, "SELECT break_time FROM time_entries WHERE id = 't'"), 420);
  EXPECT_EQ(test::int_of(db, "SELECT rollup_break_time FROM time_entries WHERE id = 't'"), 420);
  EXPECT_EQ(test::int_of(db, "SELECT break_ms FROM time_entries WHERE id = 't'"), 420000);
}

TEST(MigrationsLegacyTest, ScrollDistanceLeavesActivityRowsIntact) {
  TempHome home;
  auto db = store_at(home, "023_rename_break_seconds_to_break_time");
  test::exec_ok(db, kProfile);
  test::exec_ok(db,
                "INSERT INTO time_entries (id, user_id, start_time, created_at, updated_at) "
                "VALUES ('t', 'u1', '2023-01-01T10:00:00Z', '2023-01-01T10:00:00Z', '2023-01-01T10:00:00Z');"
                "INSERT INTO activity_entries (id, time_entry_id, left_clicks, keystrokes, scroll_distance, "
                "mouse_distance, created_at) VALUES ('a', 't', 12, 340, 99.5, 1234.5, 1700000000000);");
  finish(db);
  EXPECT_EQ(test::rows_of(db, "SELECT id, time_entry_id, left_clicks, keystrokes, mouse_distance, created_at "
                              "FROM activity_entries"),
            (std::vector<std::string>{"a|t|12|340|1234.5|1700000000000"}));
  // The loop below would pass on an empty column list, so the list is first shown to have entries.
  EXPECT_FALSE(test::column_names(db, "activity_entries").empty());
  for (const auto& column : test::column_names(db, "activity_entries")) EXPECT_NE(column, "scroll_distance");
  // The rebuilt table still cascades from its session.
  test::exec_ok(db, "DELETE FROM time_entries WHERE id = 't'");
  // SQLite cascades only while foreign keys are enforced, so this also needs enforcement to be
  // back on after the rebuild.
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM activity_entries"), 0);
}

TEST(MigrationsLegacyTest, CandleOffsetsMoveToTheCurrentDefaults) {
  // The three offsets are judged as one set. All zeros or the exact set -204, 60, 117 are
  // replaced, while 0, 53, 200 stays although one of its values is zero.
  struct Case {
    const char* name;
    int combined, wick, flame;
    const char* expected;
  } cases[] = {
      {"first build's offsets", -204, 60, 117, "-315|53|200"},
      {"zeroed offsets", 0, 0, 0, "-315|53|200"},
      {"hand-tuned offsets stay", -250, 40, 150, "-250|40|150"},
      {"one zero among tuned offsets stays", 0, 53, 200, "0|53|200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A migration is applied once per file, so each case needs a fresh store that is still at 042.
    TempHome home;
    auto db = store_at(home, "042_add_candle_tuning_user_profile");
    test::exec_ok(db, kProfile);
    test::exec_ok(db, "UPDATE user_profile SET candle_global_combined_offset = " + std::to_string(c.combined) +
                          ", candle_global_wick_offset = " + std::to_string(c.wick) +
                          ", candle_global_flame_offset = " + std::to_string(c.flame));
    finish(db);
    EXPECT_EQ(test::rows_of(db, "SELECT candle_global_combined_offset, candle_global_wick_offset, "
                                "candle_global_flame_offset FROM user_profile"),
              std::vector<std::string>{c.expected});
  }
}

TEST(MigrationsLegacyTest, AppNamesAndWindowTitlesAreCleanedUp) {
  TempHome home;
  auto db = store_at(home, "031_create_app_entries");
  test::exec_ok(db, kProfile);
  // The session carries project 'p', but the app entries inserted below name no project; the last
  // check counts on that difference.
  test::exec_ok(db,
                "INSERT INTO projects (id, user_id, name, created_at, updated_at) "
                "VALUES ('p', 'u1', 'P', '2023-01-01T00:00:00Z', '2023-01-01T00:00:00Z');"
                "INSERT INTO time_entries (id, user_id, project_id, start_time, created_at, updated_at) "
                "VALUES ('t', 'u1', 'p', '2023-01-01T10:00:00Z', '2023-01-01T10:00:00Z', '2023-01-01T10:00:00Z');");
  // Executable names match whatever their case, and a browser or editor suffix goes together with
  // its dash and the spaces before it. A title that is nothing but "Google Chrome" has no
  // separator and stays whole.
  struct Case {
    const char* app;
    const char* title;
    const char* expected;
  } cases[] = {
      {"Chrome.EXE", "Inbox - Google Chrome", "Google Chrome|Inbox"},
      {"code.exe", "main.cpp — Visual Studio Code", "Visual Studio Code|main.cpp"},
      {"Code - Insiders.exe", "notes.md - Visual Studio Code", "VS Code Insiders|notes.md"},
      {"msedge.exe", "Docs - Microsoft Edge", "Microsoft Edge|Docs"},
      {"firefox.exe", "News  - Mozilla Firefox", "Firefox|News"},
      {"explorer.exe", NULL, "File Explorer|NULL"},
      {"Terminal", "Google Chrome", "Terminal|Google Chrome"},
      {"Safari", "Page - google chrome", "Safari|Page - google chrome"},
  };
  int n = 0;
  for (const auto& c : cases) {
    auto stmt = db.prepare(
        "INSERT INTO app_entries (id, user_id, time_entry_id, app_name, window_title, start_time, created_at, "
        "updated_at) VALUES (?1, 'u1', 't', ?2, ?3, '2023-01-01T10:00:00Z', '2023-01-01T10:00:00Z', "
        "'2023-01-01T10:00:00Z')");
    ASSERT_TRUE(stmt.has_value());
    ASSERT_TRUE(stmt->bind(1, "e" + std::to_string(n++)).has_value());
    ASSERT_TRUE(stmt->bind(2, c.app).has_value());
    // A missing title takes the nullptr call, so that SQL NULL is stored.
    ASSERT_TRUE((c.title ? stmt->bind(3, c.title) : stmt->bind(3, nullptr)).has_value());
    ASSERT_TRUE(stmt->run().has_value());
  }
  finish(db);
  // Restarting at 0 pairs the cases with the ids e0 to e7 given above. After the loop n is 8
  // again, the count the last check expects.
  n = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(test::rows_of(db, "SELECT app_name, window_title FROM app_entries WHERE id = 'e" +
                                    std::to_string(n++) + "'"),
              std::vector<std::string>{c.expected});
  }
  // 033 gave every segment its session's project.
  EXPECT_EQ(test::int_of(db, "SELECT COUNT(*) FROM app_entries WHERE project_id = 'p'"), n);
}
