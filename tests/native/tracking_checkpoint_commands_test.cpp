/*
 * Tests the checkpoint command, which stores the running seconds of a tracked entry, and the
 * command that reads the entry's activity counters. A checkpoint carries cumulative seconds, and
 * only the difference from what the entry has already rolled up reaches its project's totals, from
 * which revenue is priced. The tests send checkpoints, then compare rows, totals or a dump of the
 * whole store. Between them they cover final and stale checkpoints, other owners' entries,
 * rollback after a failure, and limits on how many seconds an entry may hold.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <random>

#include "commands/data_management_commands.hpp"
#include "commands/project_commands.hpp"
#include "services/project_rollups.hpp"
#include "store_commands_support.hpp"
#include "util/log.hpp"

using namespace zendaro;
using nlohmann::json;

namespace {

class TrackingCheckpointTest : public ::testing::Test, public test::StoreCommands {
 protected:
  TrackingCheckpointTest()
      : StoreCommands(test::entry_setup()) {}
  // Returns the eleven columns of one row joined by '|'. An unknown id gives no row, and at(0)
  // then throws. The duration is quoted so that a NULL reads as NULL.
  std::string seconds_of(const std::string& id) {
    return rows("SELECT quote(duration), productive_time, idle_time, break_time, total_seconds, productive_seconds, "
                "idle_seconds, duration_ms, productive_ms, idle_ms, break_ms FROM time_entries WHERE id = '" + id +
                "'")
        .at(0);
  }
  // These columns record what the entry has contributed to its project so far; the next
  // checkpoint's delta is measured against them.
  std::string rollup_of(const std::string& id) {
    return rows("SELECT rollup_duration, rollup_productive_time, rollup_idle_time, rollup_break_time "
                "FROM time_entries WHERE id = '" + id + "'")
        .at(0);
  }
  std::string totals_of(const std::string& project) {
    return rows("SELECT duration, productive_time, idle_time, break_time FROM project_entries WHERE project_id = '" +
                project + "'")
        .at(0);
  }
  // Revenue is read as a number, not as text, so that tests can compare it with a tolerance.
  double revenue_of(const std::string& project) {
    return real("SELECT revenue FROM project_entries WHERE project_id = '" + project + "'");
  }
};

}  // namespace

TEST_F(TrackingCheckpointTest, PartsAreHeldWhileRunningAndAddUpToTheDuration) {
  // In the second case the stored break of 5 joins the new 50 and 10, so the duration is 65 and
  // the sent 999 is dropped. In the third a lone duration of 100 replaces the 30, but duration_ms
  // stays at 30000 because it is derived from the parts.
  struct Step {
    json args;
    std::string seconds;  // duration, parts, the three copies, then the four milliseconds
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"a running checkpoint never lowers a part; a final one stores what it sends",
       {{{{"productiveTime", 120}, {"idleTime", 0}, {"isActive", true}}, "120|120|0|0|120|120|0|120000|120000|0|0"},
        {{{"productiveTime", 100}, {"isActive", true}}, "120|120|0|0|120|120|0|120000|120000|0|0"},
        {{{"productiveTime", 100}, {"isActive", false}, {"endTime", "2025-03-01T12:05:00Z"}},
         "100|100|0|0|100|100|0|100000|100000|0|0"}}},
      {"the sent duration is ignored next to parts; a stored break counts",
       {{{{"breakTime", 5}, {"isActive", true}}, "5|0|0|5|5|0|0|5000|0|0|5000"},
        {{{"productiveTime", 50}, {"idleTime", 10}, {"duration", 999}, {"isActive", true}},
         "65|50|10|5|65|50|10|65000|50000|10000|5000"}}},
      {"a duration alone is stored as sent, its milliseconds stay the parts'",
       {{{{"productiveTime", 30}, {"isActive", true}}, "30|30|0|0|30|30|0|30000|30000|0|0"},
        {{{"duration", 100}, {"isActive", true}}, "100|30|0|0|100|30|0|30000|30000|0|0"}}},
      {"negative parts count as 0", {{{{"productiveTime", -5}, {"idleTime", -1}}, "0|0|0|0|0|0|0|0|0|0|0"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new entry, and its steps build on one another. The clock stands still, so
    // all these seconds have to fit in the 900 that an entry may hold beyond its span.
    const std::string id = start_id();
    for (const auto& step : c.steps) {
      json args = step.args;
      args["id"] = id;
      checkpoint(args);
      EXPECT_EQ(seconds_of(id), step.seconds) << args;
    }
  }
}

TEST_F(TrackingCheckpointTest, AFinalCheckpointClosesTheEntryAndKeepsAnUnparsableEndAsText) {
  const std::string id = start_id();
  clock.advance(std::chrono::seconds(42));
  checkpoint({{"id", id}, {"productiveTime", 40}, {"idleTime", 2}, {"isActive", false},
              {"endTime", "2025-03-01T12:00:42.5Z"}, {"lastActivityAt", "2025-03-01T12:00:41Z"},
              {"contextSwitchesCount", 3}});
  // end_time keeps the text as it was sent, while end_at is the same instant in epoch
  // milliseconds: 12:00:42.5 becomes 1740830442500. updated_at and the heartbeat come from the
  // clock, which the test moved on by 42 seconds.
  EXPECT_EQ(rows("SELECT end_time, end_at, is_active, status, updated_at, last_heartbeat_at, last_activity_at, "
                 "context_switches_count FROM time_entries WHERE id = '" + id + "'"),
            std::vector<std::string>{"2025-03-01T12:00:42.5Z|1740830442500|0|FINALIZED|2025-03-01T12:00:42+00:00|"
                                     "2025-03-01T12:00:42+00:00|2025-03-01T12:00:41Z|3"});

  // A non-running checkpoint applies again; an end that is no date is stored, end_at stays.
  checkpoint({{"id", id}, {"productiveTime", 39}, {"endTime", "soon"}});
  // The duration of 41 is the new 39 productive seconds plus the 2 idle seconds stored earlier,
  // since a part that is not sent keeps its value.
  EXPECT_EQ(rows("SELECT end_time, end_at, duration FROM time_entries WHERE id = '" + id + "'"),
            std::vector<std::string>{"soon|1740830442500|41"});

  // isActive false without an end: finalized but still open, and a later running one is ignored.
  const std::string paused = start_id();
  // With no seconds and no end sent, isActive false is enough to finalize the entry.
  checkpoint({{"id", paused}, {"isActive", false}});
  EXPECT_EQ(rows("SELECT quote(end_time), is_active, status FROM time_entries WHERE id = '" + paused + "'"),
            std::vector<std::string>{"NULL|0|FINALIZED"});
  const std::string before = everything();
  // The entry has no end_time, so its finalized status alone must stop this checkpoint. If it were
  // applied, its 10 seconds would show in the dump.
  checkpoint({{"id", paused}, {"productiveTime", 10}, {"isActive", true}});
  EXPECT_EQ(everything(), before);
}

TEST_F(TrackingCheckpointTest, DeltasRollIntoTheProjectsTotalsAndRevenue) {
  add_project("hourly", "hourly", 50);
  add_project("fixed", "fixed", 1000);
  add_project("unbilled", "none", std::nullopt);

  const std::string hourly = start_id({{"projectId", "hourly"}});
  // The seconds sent are running totals, not increments: 60, 120 and 180 must leave 180 in the
  // project, not 360.
  for (int minute = 1; minute <= 3; ++minute) {
    checkpoint({{"id", hourly}, {"productiveTime", 60 * minute}, {"isActive", true}});
    // After the first minute the revenue is 60 / 3600 * 50, about 0.83, and after the third it is
    // 2.5.
    EXPECT_NEAR(revenue_of("hourly"), minute * 60.0 / 3600.0 * 50.0, 1e-9);
    EXPECT_EQ(real("SELECT effective_hourly FROM project_entries WHERE project_id = 'hourly'"), 50.0);
  }
  EXPECT_EQ(totals_of("hourly"), "180|180|0|0");
  EXPECT_EQ(rollup_of(hourly), "180|180|0|0");
  // A final checkpoint that lowers the parts lowers the totals and the hourly revenue.
  checkpoint({{"id", hourly}, {"productiveTime", 120}, {"isActive", false}, {"endTime", "2025-03-01T12:02:00Z"}});
  // The delta is 120 - 180 = -60, which brings the project from 180 down to 120.
  EXPECT_EQ(totals_of("hourly"), "120|120|0|0");
  EXPECT_NEAR(revenue_of("hourly"), 120.0 / 3600.0 * 50.0, 1e-9);

  const std::string fixed = start_id({{"projectId", "fixed"}});
  // The entry must span enough time first: at a span of zero, the 7200 seconds sent below would
  // exceed the 900 allowed and be refused.
  clock.advance(std::chrono::hours(2));
  checkpoint({{"id", fixed}, {"productiveTime", 7000}, {"idleTime", 200}, {"isActive", true}});
  EXPECT_EQ(revenue_of("fixed"), 1000.0);
  // A fixed price is spread over the tracked time: 7000 + 200 seconds are two hours, and 1000 / 2
  // gives 500 an hour.
  EXPECT_EQ(real("SELECT effective_hourly FROM project_entries WHERE project_id = 'fixed'"), 500.0);

  // Totals never go below 0, whatever they held before.
  exec("UPDATE project_entries SET duration = 10, productive_time = 10 WHERE project_id = 'fixed'");
  // The entry had rolled up 7200 seconds, so going to 0 is a delta of -7200 against a total that
  // was just forced to 10. The result of -7190 has to be held at 0.
  checkpoint({{"id", fixed}, {"productiveTime", 0}, {"idleTime", 0}, {"isActive", false},
              {"endTime", "2025-03-01T14:00:00Z"}});
  EXPECT_EQ(totals_of("fixed"), "0|0|0|0");
  // With no hours left to divide by, the effective rate of a fixed project is NULL instead of
  // zero.
  EXPECT_EQ(text("SELECT quote(effective_hourly) FROM project_entries WHERE project_id = 'fixed'"), "NULL");

  const std::string unbilled = start_id({{"projectId", "unbilled"}});
  checkpoint({{"id", unbilled}, {"productiveTime", 30}, {"isActive", true}});
  // Each column is quoted before joining, because || with a NULL operand would make the whole
  // result NULL.
  EXPECT_EQ(text("SELECT quote(revenue) || quote(effective_hourly) FROM project_entries WHERE project_id = "
                 "'unbilled'"),
            "NULLNULL");

  // Without a project the roll-up columns still follow the seconds, and no totals row is touched.
  const std::string loose = start_id();
  const auto totals_before = rows("SELECT * FROM project_entries ORDER BY id");
  checkpoint({{"id", loose}, {"productiveTime", 70}, {"breakTime", 5}, {"isActive", true}});
  // The duration of 75 is 70 productive plus 5 break seconds.
  EXPECT_EQ(rollup_of(loose), "75|70|0|5");
  EXPECT_EQ(rows("SELECT * FROM project_entries ORDER BY id"), totals_before);
}

TEST_F(TrackingCheckpointTest, ARunningCheckpointForAClosedEntryOnlyFinalizesIt) {
  add_project("hourly", "hourly", 50);
  const std::string id = start_id({{"projectId", "hourly"}});
  checkpoint({{"id", id}, {"productiveTime", 60}, {"isActive", true}, {"intensity", 10}});
  // Gives the entry an end while its status still says RUNNING, so that the end time alone must
  // mark it as closed.
  exec("UPDATE time_entries SET end_time = '2025-03-01T12:01:00Z', is_active = 1, status = 'RUNNING' WHERE id = '" +
       id + "'");
  const auto seconds = seconds_of(id);
  const auto totals = rows("SELECT * FROM project_entries");
  const auto counters = rows("SELECT * FROM activity_entries");
  // The capture starts right before the stale checkpoint, so the comparison below demands that its
  // output is this one line and nothing else.
  log::Capture captured;
  checkpoint({{"id", id}, {"productiveTime", 90}, {"isActive", true}, {"leftClicks", 4}, {"intensity", 50}});
  EXPECT_EQ(captured.out(), "[TRACKING_CHECKPOINT] Ignoring stale active checkpoint for finalized entry " + id + "\n");
  // Both stamps take the entry's own end, 12:01:00, and not the clock, which still stands at
  // 12:00:00.
  EXPECT_EQ(rows("SELECT is_active, status, updated_at, last_heartbeat_at FROM time_entries WHERE id = '" + id + "'"),
            std::vector<std::string>{"0|FINALIZED|2025-03-01T12:01:00Z|2025-03-01T12:01:00Z"});
  // None of what was sent may stick: not the 90 seconds, the 4 clicks or the intensity of 50.
  EXPECT_EQ(seconds_of(id), seconds);
  EXPECT_EQ(rows("SELECT * FROM project_entries"), totals);
  EXPECT_EQ(rows("SELECT * FROM activity_entries"), counters);
}

TEST_F(TrackingCheckpointTest, CountersAddUpAndIntensityIsAveraged) {
  const std::string id = start_id();
  const auto fresh = json::parse(ordered_of("get_activity_entry_local", {{"timeEntryId", id}}).get<std::string>());
  // Before the first intensity arrives the average is null, not 0. The first value is then taken
  // whole; blending it with a 0 would give 4 instead of 40.
  EXPECT_EQ(fresh["avg_intensity"], nullptr);

  checkpoint({{"id", id}, {"isActive", true}, {"leftClicks", 3}, {"totalClicks", 3}, {"keystrokes", 9},
              {"mouseDistance", 12.5}, {"intensity", 40}});
  // Negative counts add nothing, so left_clicks stays at 3 and mouse_distance at 12.5 in the
  // checks below.
  checkpoint({{"id", id}, {"isActive", true}, {"leftClicks", -2}, {"rightClicks", 1}, {"totalClicks", 1},
              {"scrollCount", 2}, {"mouseDistance", -4}, {"intensity", 20}});
  const std::string second = ordered_of("get_activity_entry_local", {{"timeEntryId", id}}).get<std::string>();
  // The average moves a tenth of the way to each new value: 0.9 * 40 + 0.1 * 20 = 38.
  EXPECT_NEAR(json::parse(second)["avg_intensity"].get<double>(), 38.0, 1e-9);
  // A checkpoint without an intensity counts as an intensity of 0, which pulls the average down to
  // 0.9 * 38 = 34.2.
  checkpoint({{"id", id}, {"isActive", true}});

  const std::string text = ordered_of("get_activity_entry_local", {{"timeEntryId", id}}).get<std::string>();
  const auto counters = json::parse(text);
  std::vector<std::string> keys;
  // The parsed object keeps its keys sorted, so this checks which names are present and not their
  // order in the text. The table's user_id and sync_version columns must stay out of the answer.
  for (const auto& item : counters.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"avg_intensity", "created_at", "id", "keystrokes", "left_clicks",
                                            "middle_clicks", "mouse_distance", "peak_intensity", "right_clicks",
                                            "scroll_count", "time_entry_id", "total_clicks"}));
  EXPECT_EQ(text.find(' '), std::string::npos) << "compact text";
  EXPECT_EQ(counters["left_clicks"], 3);
  EXPECT_EQ(counters["right_clicks"], 1);
  EXPECT_EQ(counters["total_clicks"], 4);
  EXPECT_EQ(counters["keystrokes"], 9);
  EXPECT_EQ(counters["scroll_count"], 2);
  EXPECT_EQ(counters["mouse_distance"], 12.5);
  EXPECT_NEAR(counters["avg_intensity"].get<double>(), 34.2, 1e-9);
  // The peak is the highest value seen so far; the later 20 does not lower it.
  EXPECT_EQ(counters["peak_intensity"], 40.0);
  EXPECT_EQ(counters["time_entry_id"], id);
  EXPECT_EQ(integer("SELECT sync_version FROM activity_entries WHERE time_entry_id = '" + id + "'"), 4);

  // Reading counters for an unknown entry answers null, whereas a checkpoint for an unknown entry
  // is an error.
  EXPECT_EQ(ordered_of("get_activity_entry_local", {{"timeEntryId", "no-such-entry"}}), nullptr);
}

TEST_F(TrackingCheckpointTest, AnotherOwnersEntryReadsAsAbsent) {
  add_entry("theirs", "start_time", "'2025-03-01T10:00:00Z'", other);
  exec("INSERT INTO activity_entries (id, user_id, time_entry_id, created_at) VALUES ('a', '" + other +
       "', 'theirs', 1)");
  const std::string before = everything();
  // The entry of another owner and one that does not exist give the same error, so the answer does
  // not reveal that the first one exists.
  EXPECT_EQ(error_of("checkpoint_tracking_local", {{"id", "theirs"}, {"productiveTime", 5}}),
            "Query returned no rows");
  EXPECT_EQ(error_of("checkpoint_tracking_local", {{"id", "nobody"}, {"isActive", true}}), "Query returned no rows");
  EXPECT_EQ(ordered_of("get_activity_entry_local", {{"timeEntryId", "theirs"}}), nullptr);
  EXPECT_EQ(everything(), before);
}

TEST_F(TrackingCheckpointTest, AFailureAnywhereRollsTheWholeCheckpointBack) {
  add_project("hourly", "hourly", 50);
  const std::string id = start_id({{"projectId", "hourly"}});
  checkpoint({{"id", id}, {"productiveTime", 60}, {"isActive", true}, {"intensity", 30}});
  // The trigger lets the checkpoint get as far as the project totals and then aborts it, so a
  // write made before that point must be undone too.
  exec("CREATE TRIGGER refuse_totals BEFORE UPDATE ON project_entries BEGIN SELECT RAISE(ABORT, 'totals refused'); "
       "END");
  // Taken after the trigger is created, so that both dumps describe the same schema.
  const std::string before = everything();
  EXPECT_EQ(error_of("checkpoint_tracking_local",
                     {{"id", id}, {"productiveTime", 120}, {"isActive", true}, {"leftClicks", 5}, {"intensity", 90}}),
            "totals refused");
  EXPECT_EQ(everything(), before);
  exec("DROP TRIGGER refuse_totals");
  checkpoint({{"id", id}, {"productiveTime", 120}, {"isActive", true}});
  // The retry adds 120 - 60 to the old total of 60. Had the failed attempt left the entry's
  // roll-up columns at 120, the delta would be 0 and the total would stay at 60.
  EXPECT_EQ(totals_of("hourly"), "120|120|0|0");
}

// After every step each project's totals are the sums of its entries' roll-up columns, which
// are the entries' seconds, and hourly revenue is all tracked time at the rate.
TEST_F(TrackingCheckpointTest, TotalsEqualTheSumsOverARandomSession) {
  // Each run takes a new seed and the trace prints it on failure. Putting that number here replays
  // the same session, as mt19937 is fully determined by its seed.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  add_project("hourly", "hourly", 37.5);
  add_project("fixed", "fixed", 1200);
  add_project("unbilled", "none", std::nullopt);
  const std::string projects[] = {"hourly", "fixed", "unbilled"};
  std::string running;
  std::int64_t parts[3] = {0, 0, 0};
  // Gives a number from 0 to n - 1.
  auto pick = [&](int n) { return static_cast<int>(random() % n); };

  for (int step = 0; step < 120; ++step) {
    // With no entry running, the step has to start one. Otherwise 0 starts another entry, 1 to 7
    // send a running checkpoint, and 8 or 9 a final one.
    const int action = running.empty() ? 0 : pick(10);
    clock.advance(std::chrono::seconds(1 + pick(30)));
    if (action == 0) {
      running = start_id({{"projectId", projects[pick(3)]}});
      parts[0] = parts[1] = parts[2] = 0;
    } else if (action <= 7) {
      // Parts only grow while the entry runs, by 0 to 39 each, because a running checkpoint would
      // not store a lower value and the stored seconds would drift from these.
      for (auto& part : parts) part += pick(40);
      checkpoint({{"id", running}, {"productiveTime", parts[0]}, {"idleTime", parts[1]}, {"breakTime", parts[2]},
                  {"isActive", true}});
    } else {
      // A final checkpoint may lower each part by up to 19, which sends negative deltas through
      // the totals. The floor of 0 keeps the parts valid.
      for (auto& part : parts) part = std::max<std::int64_t>(0, part - pick(20));
      checkpoint({{"id", running}, {"productiveTime", parts[0]}, {"idleTime", parts[1]}, {"breakTime", parts[2]},
                  {"isActive", false}, {"endTime", time::format_offset(clock.now())}});
      running.clear();
    }
    for (const auto& project : projects) {
      SCOPED_TRACE("step " + std::to_string(step) + " " + project);
      // SUM over no rows is NULL in SQL, so COALESCE lets a project without entries compare equal
      // to totals of 0.
      const std::string sums =
          rows("SELECT COALESCE(SUM(rollup_duration), 0), COALESCE(SUM(rollup_productive_time), 0), "
               "COALESCE(SUM(rollup_idle_time), 0), COALESCE(SUM(rollup_break_time), 0) FROM time_entries "
               "WHERE project_id = '" + project + "'")
              .at(0);
      ASSERT_EQ(totals_of(project), sums);
      // Counts the entries that break the rule. A NULL duration is treated as 0 against the
      // roll-up, and the last comparison then yields NULL, which does not count the row.
      ASSERT_EQ(integer("SELECT count(*) FROM time_entries WHERE project_id = '" + project +
                        "' AND (rollup_duration != COALESCE(duration, 0) OR rollup_productive_time != productive_time "
                        "OR rollup_idle_time != idle_time OR rollup_break_time != break_time "
                        "OR duration != productive_time + idle_time + break_time)"),
                0);
    }
    const double hourly_seconds =
        static_cast<double>(integer("SELECT duration FROM project_entries WHERE project_id = 'hourly'"));
    // Revenue is recomputed from the stored duration in one go, so an error that built up over the
    // steps would show here.
    ASSERT_NEAR(revenue_of("hourly"), hourly_seconds / 3600.0 * 37.5, 1e-6);
  }

  // A rebuild from the entries finds nothing left to change.
  const std::string totals_sql =
      "SELECT project_id, duration, productive_time, idle_time, break_time, quote(effective_hourly) "
      "FROM project_entries ORDER BY project_id";
  // updated_at is selected as well, so a rebuild that rewrote unchanged entries with a new stamp
  // would fail the comparison.
  const std::string entries_sql =
      "SELECT id, rollup_duration, rollup_productive_time, rollup_idle_time, rollup_break_time, updated_at "
      "FROM time_entries ORDER BY id";
  const auto totals_before = rows(totals_sql);
  const auto entries_before = rows(entries_sql);
  // Revenue is kept out of the text comparison and checked with a tolerance, since it is a
  // floating-point value.
  const double revenue_before = revenue_of("hourly");
  store.with([&](db::SqliteConnection& c) {
    auto done = recompute_project_rollups(c, {"hourly", "fixed", "unbilled"}, clock.now());
    ASSERT_TRUE(done.has_value()) << done.error().display();
  });
  EXPECT_EQ(rows(totals_sql), totals_before);
  EXPECT_EQ(rows(entries_sql), entries_before);
  EXPECT_NEAR(revenue_of("hourly"), revenue_before, 1e-6);
}

TEST_F(TrackingCheckpointTest, SecondsBeyondWhatTheEntrySpansAreRefusedAndStoreNothing) {
  add_project("hourly", "hourly", 50);
  const std::string id = start_id({{"projectId", "hourly"}});
  checkpoint({{"id", id}, {"productiveTime", 30}, {"isActive", true}});
  clock.advance(std::chrono::seconds(60));
  // 60 s since the start plus 900 s to spare.
  const std::string refused = "invalid args `{}` for command `checkpoint_tracking_local`: {} seconds is more than "
                              "this entry can hold ({} at most)";
  // The template has three places: the argument's name, the refused value and the limit. It is an
  // ordinary string, so fmt needs the runtime wrapper to accept it.
  auto text_for = [&](const char* key, std::int64_t value, std::int64_t limit) {
    return fmt::format(fmt::runtime(refused), key, value, limit);
  };
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // A running entry is measured up to the clock: 60 + 900 = 960. A final checkpoint is measured up
  // to the end it sends: 12:10 is 600 seconds after the start, so the limit is 1500. An end twenty
  // years ahead is capped at 315,576,000 seconds, which is ten years of 365.25 days.
  struct Case {
    const char* name;
    json args;
    std::string error;
  } cases[] = {
      {"a part near 2^63", {{"productiveTime", kMax}, {"isActive", true}}, text_for("productiveTime", kMax, 960)},
      {"one second past the slack", {{"idleTime", 961}, {"isActive", true}}, text_for("idleTime", 961, 960)},
      {"a break past it", {{"breakTime", 5000}, {"isActive", true}}, text_for("breakTime", 5000, 960)},
      {"a duration alone", {{"duration", 100000}, {"isActive", true}}, text_for("duration", 100000, 960)},
      {"a final checkpoint is held to its own end",
       {{"productiveTime", 2000}, {"isActive", false}, {"endTime", "2025-03-01T12:10:00Z"}},
       text_for("productiveTime", 2000, 600 + 900)},
      {"an end years away still meets the ten-year cap",
       {{"productiveTime", 400'000'000}, {"isActive", false}, {"endTime", "2045-03-01T12:00:00Z"}},
       text_for("productiveTime", 400'000'000, 315'576'000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = everything();
    json args = c.args;
    args["id"] = id;
    EXPECT_EQ(error_of("checkpoint_tracking_local", args), c.error);
    // The refusal has to come before any write, so the store must be identical after each case,
    // and the next case starts from the same state.
    EXPECT_EQ(everything(), before);
  }
  // The bound itself is accepted, and so is a final checkpoint's own longer span.
  checkpoint({{"id", id}, {"productiveTime", 500}, {"idleTime", 460}, {"isActive", true}});
  // 500 + 460 is exactly 960, which the limit still admits.
  EXPECT_EQ(totals_of("hourly"), "960|500|460|0");
  // The clock is only at 12:01, but the end at 14:00 lets this checkpoint hold up to 7200 + 900
  // seconds.
  checkpoint({{"id", id}, {"productiveTime", 7200}, {"idleTime", 0}, {"isActive", false},
              {"endTime", "2025-03-01T14:00:00Z"}});
  EXPECT_EQ(totals_of("hourly"), "7200|7200|0|0");
}

TEST_F(TrackingCheckpointTest, RevenueIsPricedFromTheWholeSecondsAfterAnyNumberOfCheckpoints) {
  // The rate change further down goes through update_project_local, so the project commands are
  // registered as well.
  ASSERT_TRUE(register_project_commands(app.registry()));
  add_project("hourly", "hourly", 33.3);
  add_project("fixed", "fixed", 1000);
  struct Case {
    const char* project;
    std::string back_at_zero;  // quote(revenue) | quote(effective_hourly) once the seconds are back at 0
  } cases[] = {
      // The billing rule: hourly keeps its rate as the effective rate; fixed has none without time.
      {"hourly", "0.0|33.3"},
      {"fixed", "1000.0|NULL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.project);
    const std::string id = start_id({{"projectId", c.project}});
    for (int step = 1; step <= 777; ++step) {
      // The clock moves by the same 25 seconds that each checkpoint adds, so the entry always
      // spans what it claims.
      clock.advance(std::chrono::seconds(25));
      checkpoint({{"id", id}, {"productiveTime", 25 * step}, {"isActive", true}});
    }
    const std::int64_t seconds = integer("SELECT duration FROM project_entries WHERE project_id = '" +
                                         std::string(c.project) + "'");
    EXPECT_EQ(seconds, 25 * 777);
    if (std::string(c.project) == "hourly") {
      // Compared without a tolerance: 19425 seconds at 33.3 an hour make about 179.68. Summing 777
      // separately rounded amounts could miss the last digits, so the price has to come from the
      // whole seconds, multiplied before dividing.
      EXPECT_EQ(revenue_of("hourly"), 25.0 * 777 * 33.3 / 3600.0);
    }
    // Taking the seconds back to 0 shows that no remainder of the price is left behind.
    checkpoint({{"id", id}, {"productiveTime", 0}, {"isActive", false}, {"endTime", time::format_offset(clock.now())}});
    EXPECT_EQ(text("SELECT quote(revenue) || '|' || quote(effective_hourly) FROM project_entries WHERE project_id = '" +
                   std::string(c.project) + "'"),
              c.back_at_zero);
  }

  // A rate change re-prices all tracked seconds, and later checkpoints keep that price.
  const std::string id = start_id({{"projectId", "hourly"}});
  clock.advance(std::chrono::seconds(5400));
  checkpoint({{"id", id}, {"productiveTime", 5400}, {"isActive", true}});
  EXPECT_EQ(ordered_of("update_project_local", {{"id", "hourly"}, {"rate", 40}}), nullptr);
  // The entry from the first loop ended at 0 seconds, so only these 5400 count: 1.5 hours at the
  // new rate of 40 are 60.
  EXPECT_EQ(revenue_of("hourly"), 60.0);
  clock.advance(std::chrono::seconds(1800));
  checkpoint({{"id", id}, {"productiveTime", 7200}, {"isActive", true}});
  // Two hours at 40 are 80. Pricing the first 5400 seconds at the old 33.3 would give less.
  EXPECT_EQ(revenue_of("hourly"), 80.0);
}

// Rows stored before the bounds (or pulled from elsewhere) may still hold absurd seconds: they
// are left out of the sums and named in the log, and the profile's commands keep working.
TEST_F(TrackingCheckpointTest, AnOldOutOfRangeRowFailsNoCommandAndIsNamedInTheLog) {
  // Both command sets are needed here, for the rate change and for the retention cleanup.
  ASSERT_TRUE(register_project_commands(app.registry()));
  ASSERT_TRUE(register_data_management_commands(app.registry()));
  add_project("hourly", "hourly", 50);
  const std::string good = start_id({{"projectId", "hourly"}});
  clock.advance(std::chrono::seconds(120));
  checkpoint({{"id", good}, {"productiveTime", 120}, {"isActive", false}, {"endTime", time::format_offset(clock.now())}});
  // These rows are inserted directly because a checkpoint would refuse such seconds. Each holds
  // the largest signed 64-bit value, so adding even the good entry's 120 to one of them would
  // overflow.
  for (const char* bad : {"bad-1", "bad-2"}) {
    exec(fmt::format("INSERT INTO time_entries (id, user_id, project_id, start_time, end_time, is_active, status, "
                     "duration, productive_time, idle_time, break_time, created_at, updated_at) VALUES ('{}', '{}', "
                     "'hourly', '2025-03-01T11:00:00Z', '2025-03-01T11:30:00Z', 0, 'FINALIZED', 9223372036854775807, "
                     "9223372036854775807, 0, 0, 'c0', 'u0')",
                     bad, owner));
  }
  log::Capture capture;
  // Changing the rate re-prices the project from its entries, which makes the command meet the two
  // bad rows.
  EXPECT_EQ(ordered_of("update_project_local", {{"id", "hourly"}, {"rate", 60}}), nullptr);
  EXPECT_EQ(totals_of("hourly"), "120|120|0|0");
  // Only the good entry counts: 120 seconds at 60 an hour are 2.0.
  EXPECT_EQ(revenue_of("hourly"), 2.0);
  for (const char* bad : {"bad-1", "bad-2"}) {
    EXPECT_TRUE(capture.contains(fmt::format(fmt::runtime(kOutOfRangeEntryLine), bad, "hourly"))) << capture.err();
  }
  // All entries date from the clock's own day, far inside 3650 days, so nothing is due for
  // deletion. The cleanup must still succeed with the bad rows present and leave the totals as
  // they are.
  const json cleaned = ordered_of("cleanup_retention_local", {{"retentionDays", 3650}});
  EXPECT_EQ(cleaned["deleted_time_entries"], 0);
  EXPECT_EQ(totals_of("hourly"), "120|120|0|0");
}
