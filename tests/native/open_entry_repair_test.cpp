/*
 * Checks how time entries left open are closed, first as plain calculations and then against a
 * migrated database file. The end is the recorded start plus the recorded duration; the current
 * time only stands in for the end text when that end cannot be written as a date. In the database,
 * rows that have an end_time but still look running are just finalized, while rows without one get
 * an end computed by the same rules. A row whose start cannot be read stays open.
 */
#include <gtest/gtest.h>

#include <limits>

#include "database/open_entry_repair.hpp"

using namespace zendaro;
using namespace zendaro::db;

namespace {
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kNow = 1'767'225'600'000;  // 2026-01-01T00:00:00Z
}  // namespace

TEST(OpenEntryRepairRules, ClosesAtStartPlusRecordedDuration) {
  struct Case {
    const char* name;
    // Fields in order: id, start_time text, start in epoch milliseconds, duration in milliseconds,
    // duration in seconds. The numeric start wins over the text, and a positive millisecond
    // duration wins over seconds: 90'500 ms with 3 s gives 90'500 ms, cut down to 90 s.
    OpenEntryReading row;
    // This number saturates and can disagree with end_time. A start of kMax - 10 plus 100 ms stops
    // at kMax, which no date can express, so the text becomes kNow. Likewise kMax / 10 seconds
    // saturate when multiplied by 1000.
    std::int64_t end_ms;
    const char* end_time;
    std::int64_t seconds;
    std::int64_t ms;
  } cases[] = {
      {"millisecond duration", {"a", "ignored", 1'700'000'000'000, 90'500, 3}, 1'700'000'090'500,
       "2023-11-14T22:14:50.500+00:00", 90, 90'500},
      {"seconds only", {"b", "", 1'700'000'000'000, 0, 42}, 1'700'000'042'000, "2023-11-14T22:14:02+00:00", 42,
       42'000},
      {"no duration at all", {"c", "", 1'700'000'000'000, 0, std::nullopt}, 1'700'000'000'000,
       "2023-11-14T22:13:20+00:00", 0, 0},
      {"negative seconds count as zero", {"d", "", 1'700'000'000'000, std::nullopt, -5}, 1'700'000'000'000,
       "2023-11-14T22:13:20+00:00", 0, 0},
      {"negative milliseconds fall back to seconds", {"e", "", 1'700'000'000'000, -1, 2}, 1'700'000'002'000,
       "2023-11-14T22:13:22+00:00", 2, 2'000},
      {"start from start_time", {"f", "2026-03-01T09:00:00Z", std::nullopt, 1'500, std::nullopt},
       1'772'355'601'500, "2026-03-01T09:00:01.500+00:00", 1, 1'500},
      {"start_time with an offset", {"g", "2026-03-01T10:00:00+01:00", std::nullopt, 0, 0}, 1'772'355'600'000,
       "2026-03-01T09:00:00+00:00", 0, 0},
      {"end past every date falls back to now", {"h", "", kMax - 10, 100, std::nullopt}, kMax,
       "2026-01-01T00:00:00+00:00", 0, 100},
      {"huge seconds saturate", {"i", "", 0, 0, kMax / 10}, kMax, "2026-01-01T00:00:00+00:00",
       kMax / 1000, kMax},
      {"start before year 0 falls back to now", {"j", "", kMin, 0, 0}, kMin, "2026-01-01T00:00:00+00:00", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto closing = plan_open_entry_closing(c.row, kNow);
    ASSERT_TRUE(closing.has_value());
    EXPECT_EQ(closing->id, c.row.id);
    EXPECT_EQ(closing->end_ms, c.end_ms);
    EXPECT_EQ(closing->end_time, c.end_time);
    EXPECT_EQ(closing->duration_seconds, c.seconds);
    EXPECT_EQ(closing->duration_ms, c.ms);
  }
}

TEST(OpenEntryRepairRules, UnreadableStartStaysOpen) {
  // The first text has a space instead of the T and no offset. The last two are well-formed but
  // still refused, so a start read from text has narrower year limits than an end that is
  // formatted. A recorded duration does not help once the start is unknown.
  for (const char* start_time : {"2026-03-01 09:00:00", "yesterday", "", "9999-01-01T00:00:00Z",
                                 "1000-01-01T00:00:00Z"}) {
    SCOPED_TRACE(start_time);
    EXPECT_FALSE(plan_open_entry_closing({"x", start_time, std::nullopt, 10, 1}, kNow).has_value());
  }
}

TEST(OpenEntryRepairRules, FormatsOnlyWritableYears) {
  EXPECT_EQ(format_epoch_ms_utc(0), "1970-01-01T00:00:00+00:00");
  // One millisecond before the epoch must round down to the previous second, giving .999. The
  // fraction is left out when it is zero.
  EXPECT_EQ(format_epoch_ms_utc(-1), "1969-12-31T23:59:59.999+00:00");
  EXPECT_EQ(format_epoch_ms_utc(253'402'300'799'999), "9999-12-31T23:59:59.999+00:00");
  // One millisecond past year 9999 gives no text, as does one before year 0 below. Those are the
  // ends for which the plan falls back to the current time.
  EXPECT_EQ(format_epoch_ms_utc(253'402'300'800'000), std::nullopt);
  EXPECT_EQ(format_epoch_ms_utc(-62'167'219'200'000), "0000-01-01T00:00:00+00:00");
  EXPECT_EQ(format_epoch_ms_utc(-62'167'219'200'001), std::nullopt);
}

TEST(OpenEntryRepairRules, SaturatesAtBothLimits) {
  EXPECT_EQ(saturating_add(kMax, 1), kMax);
  EXPECT_EQ(saturating_add(kMin, -1), kMin);
  EXPECT_EQ(saturating_add(-5, 3), -2);
  // Without milliseconds the seconds are multiplied by 1000, and kMax seconds must stop at kMax
  // instead of overflowing.
  EXPECT_EQ(recorded_duration_ms(std::nullopt, kMax), kMax);
}

TEST(OpenEntryRepairRules, LogLinesCountEntries) {
  EXPECT_EQ(repaired_zombies_line(1), "[DB] Repaired 1 zombie time entry with finalized end_time");
  EXPECT_EQ(repaired_zombies_line(2), "[DB] Repaired 2 zombie time entries with finalized end_time");
  EXPECT_EQ(recovered_open_entries_line(1), "[DB] Recovered 1 open time entry on startup (closed to last checkpoint)");
  EXPECT_EQ(recovered_open_entries_line(3),
            "[DB] Recovered 3 open time entries on startup (closed to last checkpoint)");
}

#include "database/migration_runner.hpp"
#include "store_test_support.hpp"

namespace {

class OpenEntryRepairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = zendaro::test::open_file(home.data_folder() / "profiles" / "p" / "data.db");
    ASSERT_TRUE(db::test_hooks::run_migrations_through(db, "044_add_notification_policy_settings", false).has_value());
    // Owners are not the point here; each row gets its own so the one-open-entry key holds.
    zendaro::test::exec_ok(db, "PRAGMA foreign_keys = OFF");
  }

  // The caller supplies eight values, from start_time to status. The marker 'u0' in updated_at
  // lets row tell whether recovery rewrote that column.
  void entry(const std::string& id, const std::string& values) {
    zendaro::test::exec_ok(db, "INSERT INTO time_entries (id, user_id, start_time, start_at, duration_ms, duration, "
                               "end_time, end_at, is_active, status, created_at, updated_at) VALUES ('" + id +
                                   "', 'owner-" + id + "', " + values + ", 'c', 'u0')");
  }

  // The last column is 1 when updated_at and last_heartbeat_at both equal end_time, NULL while
  // there is no end_time, and 0 for the finished entry that kept its 'u0'.
  std::string row(const std::string& id) {
    auto rows = zendaro::test::rows_of(db,
                                       "SELECT start_at, end_at, end_time, duration, total_seconds, duration_ms, "
                                       "is_active, status, updated_at = end_time AND last_heartbeat_at = end_time "
                                       "FROM time_entries WHERE id = '" + id + "'");
    return rows.empty() ? "" : rows[0];
  }

  zendaro::test::TempHome home;
  // Declared after home, so the connection is destroyed before home is. The member hides the
  // namespace db except in front of ::, where only namespaces and types are looked up.
  db::SqliteConnection db;
};

}  // namespace

TEST_F(OpenEntryRepairTest, ClosesOpenEntriesAndFinalizesZombies) {
  // values: start_time, start_at, duration_ms, duration, end_time, end_at, is_active, status
  entry("ms", "'x', 1700000000000, 90500, NULL, NULL, NULL, 1, 'RUNNING'");
  entry("secs", "'x', 1700000000000, 0, 42, NULL, NULL, 1, 'RUNNING'");
  entry("none", "'x', 1700000000000, 0, NULL, NULL, NULL, 1, 'RUNNING'");
  entry("text", "'2026-03-01T09:00:00Z', NULL, 1500, NULL, NULL, NULL, 1, 'RUNNING'");
  entry("real", "'2026-03-01T09:00:00Z', 1.5, 0, 3, NULL, NULL, 1, 'RUNNING'");
  entry("blank", "'2026-03-01 09:00:00', NULL, 1500, NULL, NULL, NULL, 1, 'RUNNING'");
  // Has an end_at but no end_time, so it still counts as open: the stored 5 is kept while end_time
  // is computed as 1 s after the start.
  entry("ended", "'x', 1700000000000, 1000, NULL, NULL, 5, 1, 'RUNNING'");
  // The stored duration of 500 is kept even though 1000 ms gives 1; the computed second goes to
  // total_seconds.
  entry("longer", "'x', 1700000000000, 1000, 500, NULL, NULL, 1, 'RUNNING'");
  // An end_time is present while the flags say running, so the state and the two timestamps change
  // but duration_ms stays 10.
  entry("zombie", "'x', 1, 10, 1, '2024-01-01T10:00:00+00:00', 2, 1, 'RUNNING'");
  entry("done", "'x', 1, 10, 1, '2024-01-01T10:00:00+00:00', 2, 0, 'FINALIZED'");

  log::Capture capture;
  auto repaired = db::recover_open_time_entries_in(db);
  ASSERT_TRUE(repaired.has_value()) << repaired.error().display();
  // Seven of the eight rows without an end_time are closed; blank is the one left out because its
  // start cannot be read.
  EXPECT_EQ(capture.out(),
            "[DB] Repaired 1 zombie time entry with finalized end_time\n"
            "[DB] Recovered 7 open time entries on startup (closed to last checkpoint)\n");

  struct Case {
    const char* id;
    const char* after;
  } cases[] = {
      {"ms", "1700000000000|1700000090500|2023-11-14T22:14:50.500+00:00|90|90|90500|0|FINALIZED|1"},
      {"secs", "1700000000000|1700000042000|2023-11-14T22:14:02+00:00|42|42|42000|0|FINALIZED|1"},
      {"none", "1700000000000|1700000000000|2023-11-14T22:13:20+00:00|0|0|0|0|FINALIZED|1"},
      {"text", "1772355600000|1772355601500|2026-03-01T09:00:01.500+00:00|1|1|1500|0|FINALIZED|1"},
      // A start_at that is not an integer does not count; start_time gives the start, and the
      // stored value stays.
      {"real", "1.5|1772355603000|2026-03-01T09:00:03+00:00|3|3|3000|0|FINALIZED|1"},
      {"blank", "NULL|NULL|NULL|NULL|0|1500|1|RUNNING|NULL"},
      {"ended", "1700000000000|5|2023-11-14T22:13:21+00:00|1|1|1000|0|FINALIZED|1"},
      {"longer", "1700000000000|1700000001000|2023-11-14T22:13:21+00:00|500|1|1000|0|FINALIZED|1"},
      {"zombie", "1|2|2024-01-01T10:00:00+00:00|1|0|10|0|FINALIZED|1"},
      {"done", "1|2|2024-01-01T10:00:00+00:00|1|0|10|0|FINALIZED|0"},
  };
  for (const auto& c : cases) EXPECT_EQ(row(c.id), c.after) << c.id;

  // Only the row whose start cannot be told is left, and it is not counted again.
  log::Capture again;
  ASSERT_TRUE(db::recover_open_time_entries_in(db).has_value());
  EXPECT_EQ(again.out(), "");
}

TEST_F(OpenEntryRepairTest, PluralLinesAndNothingToDo) {
  {
    log::Capture quiet;
    ASSERT_TRUE(db::recover_open_time_entries_in(db).has_value());
    EXPECT_EQ(quiet.out(), "");
  }
  entry("z1", "'x', 1, 10, 1, 'e1', 2, 1, 'RUNNING'");
  // is_active is already 0 here, but the RUNNING status alone makes it a zombie.
  entry("z2", "'x', 1, 10, 1, 'e2', 2, 0, 'RUNNING'");
  entry("o1", "'x', 1700000000000, 1000, NULL, NULL, NULL, 1, 'RUNNING'");
  log::Capture capture;
  ASSERT_TRUE(db::recover_open_time_entries_in(db).has_value());
  EXPECT_EQ(capture.out(),
            "[DB] Repaired 2 zombie time entries with finalized end_time\n"
            "[DB] Recovered 1 open time entry on startup (closed to last checkpoint)\n");
}
