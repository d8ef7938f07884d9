/*
 * Checks how segments of app use are stored, listed by local day, summed into groups and weighed
 * by project. Most tests send JSON through the commands and look at the answer, the error text or
 * the stored rows; a few call the service directly, to pin plain arithmetic or a fixed present.
 * Segments hang on time entries, so a test creates the entry first, and template filters look at
 * that entry. Seconds a segment can't hold are refused on insert, and reports leave out such rows
 * if they are already stored.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "commands/app_entries_commands.hpp"
#include "store_commands_support.hpp"
#include "services/app_entries_service.hpp"
#include "util/ids.hpp"
#include "util/log.hpp"
#include "util/time.hpp"

using namespace zendaro;
using nlohmann::json;

namespace {

// The largest value a seconds field can take, used to show that sums saturate or skip it and don't
// wrap.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

class AppEntriesTest : public ::testing::Test, public test::StoreCommands {
 protected:
  AppEntriesTest() : StoreCommands({.families = test::record_families({register_app_entries_commands})}) {}
  // Foreign keys are enforced, as the unknown time entry further down shows, so both projects must
  // exist before entries and segments name them.
  void SetUp() override {
    project("p1");
    project("p2");
  }
};

TEST(AppEntryFitting, UncoveredTimeIsIdleAndShortDurationsRise) {
  // Negative parts become 0, the duration rises to the sum of the parts if it is shorter, and time
  // not covered by a part is added to idle. So 30 with parts 20 and 5 gets idle 5 + 5 = 10, while
  // 10 with the same parts becomes 25.
  struct Case {
    std::int64_t duration, productive, idle, pause;
    std::int64_t want_duration, want_productive, want_idle, want_break;
  } cases[] = {
      {30, 20, 5, 0, 30, 20, 10, 0},
      {10, 20, 5, 0, 25, 20, 5, 0},
      {0, -3, 4, 0, 4, 0, 4, 0},
      {-7, -1, -2, -3, 0, 0, 0, 0},
      {60, 0, 0, 60, 60, 0, 0, 60},
      {0, kMax, 5, 0, kMax, kMax, 5, 0},
      {kMax, kMax - 1, 0, 0, kMax, kMax - 1, 1, 0},
  };
  for (const auto& c : cases) {
    AppEntryInsert entry;
    entry.duration = c.duration;
    entry.productive_time = c.productive;
    entry.idle_time = c.idle;
    entry.break_time = c.pause;
    // The sum of the parts must saturate: in the row with kMax productive and 5 idle it would
    // otherwise wrap below zero. There the duration is kMax, and idle keeps its 5 because nothing
    // is left uncovered.
    const auto fitted = app_entries::fit_seconds(entry);
    EXPECT_EQ(fitted.duration, c.want_duration) << c.duration << "/" << c.productive << "/" << c.idle;
    EXPECT_EQ(fitted.productive_time, c.want_productive) << c.duration;
    EXPECT_EQ(fitted.idle_time, c.want_idle) << c.duration;
    EXPECT_EQ(fitted.break_time, c.want_break) << c.duration;
  }
}

TEST_F(AppEntriesTest, InsertWritesOneSyncedTableRowPerCall) {
  time_entry("e1", "p1");
  const json args = {{"timeEntryId", "e1"}, {"projectId", "p1"},   {"appName", "Figma"},
                     {"startTime", "2025-03-10T09:00:00.000Z"},     {"duration", 30},
                     {"productiveTime", 20}, {"idleTime", 5},       {"breakTime", 0},
                     {"avgIntensity", 42.5}};
  // The same arguments are sent twice on purpose: a call is not matched against earlier ones, so
  // two rows with different ids must result.
  EXPECT_TRUE(value_of("insert_app_entry_local", args).is_null());
  EXPECT_TRUE(value_of("insert_app_entry_local", args).is_null());
  // In SQL, joining text with NULL gives NULL for the whole row. The columns that may be null
  // therefore pass through quote(), which writes NULL as a word and puts quotes round text, hence
  // 'p1' below.
  const auto stored = rows(
      "SELECT user_id || '|' || quote(project_id) || '|' || duration || '|' || productive_time || '|' || idle_time "
      "|| '|' || break_time || '|' || quote(end_time) || '|' || quote(window_title) || '|' || avg_intensity || '|' "
      "|| quote(peak_intensity) || '|' || synced || '|' || sync_version FROM app_entries");
  ASSERT_EQ(stored.size(), 2u);
  // Idle is sent as 5 but stored as 10, since 20 + 5 + 0 leaves 5 of the 30 seconds uncovered.
  for (const auto& row : stored) EXPECT_EQ(row, owner + "|'p1'|30|20|10|0|NULL|NULL|42.5|NULL|0|1");
  EXPECT_EQ(count("SELECT COUNT(DISTINCT id) FROM app_entries"), 2);
  for (const auto& id : rows("SELECT id FROM app_entries")) EXPECT_TRUE(ids::is_uuid(id)) << id;
  // Both stamps one instant, written with the numeric offset.
  EXPECT_EQ(count("SELECT COUNT(*) FROM app_entries WHERE created_at = updated_at AND created_at LIKE '%+00:00'"), 2);
  // Only a lower bound: the test wants the change queued for sync, not a fixed number of queue
  // rows.
  EXPECT_GE(count("SELECT COUNT(*) FROM sync_outbox WHERE entity_type = 'app_entry'"), 1);
}

TEST_F(AppEntriesTest, InsertRefusalsWriteNothing) {
  time_entry("e1", "p1");
  // Complete as it stands, so each copy below fails only for the one field it spoils.
  const json good = {{"timeEntryId", "e1"}, {"appName", "Figma"}, {"startTime", "2025-03-10T09:00:00.000Z"},
                     {"duration", 1},       {"productiveTime", 1}, {"idleTime", 0},
                     {"breakTime", 0}};
  json unknown_entry = good;
  unknown_entry["timeEntryId"] = "nope";
  EXPECT_EQ(error_of("insert_app_entry_local", unknown_entry), "FOREIGN KEY constraint failed");
  json foreign = good;
  // A user id may be sent, but it has to be the active one; it can't be used to write for somebody
  // else.
  foreign["userId"] = "someone-else";
  EXPECT_EQ(error_of("insert_app_entry_local", foreign),
            "Validation error: Requested user_id does not match the active product identity");
  json no_app = good;
  no_app.erase("appName");
  // Only the field's name is looked for, so the rest of the message may change without breaking
  // the test.
  EXPECT_NE(error_of("insert_app_entry_local", no_app).find("appName"), std::string::npos);
  json fractional = good;
  // Text is not converted to a number, even when it reads like one.
  fractional["duration"] = "30";
  EXPECT_NE(error_of("insert_app_entry_local", fractional).find("duration"), std::string::npos);
  EXPECT_EQ(count("SELECT COUNT(*) FROM app_entries"), 0);
}

TEST_F(AppEntriesTest, RangeRowsCarryTheirKeysInOrderWithNulls) {
  time_entry("e1", "p1");
  segment("e1", std::nullopt, "Terminal", std::nullopt, "2025-03-10T09:00:00.000Z", 5);
  // The ordered form is needed here: plain json sorts its keys by name and would hide the order
  // the command writes.
  const auto rows = ordered_of("get_app_entries_range_local", {{"startDate", "2025-03-01"}, {"endDate", "2025-03-31"}});
  ASSERT_EQ(rows.size(), 1u);
  std::vector<std::string> keys;
  for (const auto& [key, value] : rows[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "user_id", "project_id", "time_entry_id", "app_name", "window_title",
                                            "icon_key", "start_time", "end_time", "duration", "productive_time",
                                            "idle_time", "break_time", "avg_intensity", "peak_intensity"}));
  // Missing values appear as keys holding null and are not dropped, so a row has the same fifteen
  // keys whatever it lacks.
  EXPECT_TRUE(rows[0]["project_id"].is_null());
  EXPECT_TRUE(rows[0]["end_time"].is_null());
  EXPECT_TRUE(rows[0]["avg_intensity"].is_null());
  EXPECT_EQ(rows[0]["duration"], 5);
  EXPECT_EQ(rows[0]["user_id"], owner);
}

// POSIX zone strings count westward as positive, so XST-2 lies two hours east of UTC and XST+12,
// in the next test, twelve hours west.
TEST_F(AppEntriesTest, RangeFiltersByLocalDayProjectAndTemplate) {
  // Two hours east of UTC: 22:30Z on the 10th is already the 11th here.
  test::ScopedTimeZone zone("XST-2");
  time_entry("plain", "p1");
  // Only this entry has a template. Segments carry none themselves, so C and D are found under t1
  // through their entry.
  time_entry("focus", "p2", "t1");
  segment("plain", "p1", "A", "one", "2025-03-10T08:00:00.000Z", 1);
  // Has no project of its own although its entry belongs to p1. The projectId filter looks at the
  // segment, so asking for p1 lists A without B.
  segment("plain", std::nullopt, "B", std::nullopt, "2025-03-10T21:50:00.000Z", 2);  // 23:50 local, ends after midnight
  segment("focus", "p2", "C", "three", "2025-03-10T22:30:00.000Z", 3);              // 00:30 local on the 11th
  segment("focus", "p2", "D", "four", "2025-03-09T06:00:00.000Z", 4);

  struct Case {
    json args;
    // Listed by start time, so D comes first although it is stored last. A range that ends before
    // it starts is empty, not an error. A false templateIsNull filters nothing, and templateId
    // wins when both are sent.
    std::vector<std::string> apps;
  } cases[] = {
      {{{"startDate", "2025-03-10"}, {"endDate", "2025-03-10"}}, {"A", "B"}},
      {{{"startDate", "2025-03-11"}, {"endDate", "2025-03-11"}}, {"C"}},
      {{{"startDate", "2025-03-01"}, {"endDate", "2025-03-31"}}, {"D", "A", "B", "C"}},
      {{{"startDate", "2025-03-11"}, {"endDate", "2025-03-10"}}, {}},
      {{{"startDate", "2025-03-01"}, {"endDate", "2025-03-31"}, {"projectId", "p2"}}, {"D", "C"}},
      {{{"startDate", "2025-03-01"}, {"endDate", "2025-03-31"}, {"projectId", "p1"}}, {"A"}},
      {{{"startDate", "2025-03-01"}, {"endDate", "2025-03-31"}, {"templateIsNull", true}}, {"A", "B"}},
      {{{"startDate", "2025-03-01"}, {"endDate", "2025-03-31"}, {"templateIsNull", false}}, {"D", "A", "B", "C"}},
      {{{"startDate", "2025-03-01"}, {"endDate", "2025-03-31"}, {"templateId", "t1"}}, {"D", "C"}},
      {{{"startDate", "2025-03-01"}, {"endDate", "2025-03-31"}, {"templateId", "t1"}, {"templateIsNull", true}},
       {"D", "C"}},
      {{{"startDate", "2025-03-01"}, {"endDate", "2025-03-31"}, {"templateId", "t9"}, {"projectId", "p2"}}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> apps;
    for (const auto& row : value_of("get_app_entries_range_local", c.args)) apps.push_back(row["app_name"]);
    EXPECT_EQ(apps, c.apps) << c.args.dump();
  }
  // Both dates are required here; a range with one end open is refused.
  EXPECT_NE(error_of("get_app_entries_range_local", {{"startDate", "2025-03-01"}}).find("endDate"), std::string::npos);
}

// The range reads bound start_time by its text before the local-day test: a start written in a far
// offset, whose text names a day other than its local one, still counts on its local day.
TEST_F(AppEntriesTest, AStartWrittenInAFarOffsetCountsOnItsLocalDay) {
  // Twelve hours west of UTC; the far start's text is two days ahead of its local day.
  test::ScopedTimeZone zone("XST+12");
  time_entry("e1", "p1");
  // 00:30 on the 13th at +14:00 is 10:30Z on the 12th, and twelve hours less makes 22:30 on the
  // 11th. A text bound that reached only one day past the day asked for would lose it.
  segment("e1", "p1", "Far", std::nullopt, "2025-03-13T00:30:00.000+14:00", 5);  // 22:30 local on the 11th
  segment("e1", "p1", "Near", std::nullopt, "2025-03-11T21:00:00.000Z", 7);       // 09:00 local on the 11th
  // The empty days on either side matter as much as the full one: a text bound wide enough to
  // catch the far start must not let it count on a neighbouring day.
  for (const auto& [day, apps] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"2025-03-10", {}}, {"2025-03-11", {"Near", "Far"}}, {"2025-03-12", {}}}) {
    std::vector<std::string> listed;
    for (const auto& row : value_of("get_app_entries_range_local", {{"startDate", day}, {"endDate", day}}))
      listed.push_back(row["app_name"]);
    EXPECT_EQ(listed, apps) << day;
    std::vector<std::string> summed;
    // The summary has to follow the same day rule as the list, or the two would disagree about a
    // day.
    for (const auto& row : value_of("get_app_entries_summary_local", {{"scope", "all"}, {"groupByWindow", false}, {"startDate", day}, {"endDate", day}}))
      summed.push_back(row["app_name"]);
    // The summary puts larger sums first, which would give Near with 7 before Far with 5. Only
    // membership counts here, so both sides are sorted.
    std::sort(summed.begin(), summed.end());
    std::vector<std::string> expected = apps;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(summed, expected) << day;
  }
}

// One store, every summary rule: days, scope, window grouping, project, template and category.
TEST_F(AppEntriesTest, SummaryEdgeCases) {
  // The scope "today" goes by the real clock, so these segments start at the present instant while
  // the others keep fixed dates in the past.
  const std::string today = time::format_millis_z(time::now());
  time_entry("e1", "p1", "t1");
  time_entry("e2", "p2");
  time_entry("e3", std::nullopt);
  segment("e1", "p1", "Figma", "Board", today, 100, {{"iconKey", "aa"}, {"avgIntensity", 40}, {"peakIntensity", 70}});
  segment("e1", "p1", "Figma", "Spec", today, 50, {{"iconKey", "bb"}, {"avgIntensity", 60}, {"peakIntensity", 90}});
  segment("e2", "p2", "Figma", std::nullopt, today, 30);
  segment("e3", std::nullopt, "Figma", "Board", "2025-03-10T09:00:00.000Z", 20);
  segment("e2", "p2", "Code", "main.cpp", "2025-03-10T10:00:00.000Z", 200);
  segment("e3", std::nullopt, "Code", std::nullopt, "2025-03-11T10:00:00.000Z", 7);
  EXPECT_TRUE(value_of("upsert_app_category_local", {{"appName", "Figma"}, {"category", "Design"}}).is_null());

  // Each text is project, app, window title, seconds, number of segments and category, with a dash
  // for null. Groups are split by project and app and ordered by falling seconds; 150 is 100 + 50
  // from two windows of Figma.
  const std::vector<std::string> all_time = {"p2|Code|-|200|1|Uncategorized", "p1|Figma|-|150|2|Design",
                                             "p2|Figma|-|30|1|Design", "-|Figma|-|20|1|Design",
                                             "-|Code|-|7|1|Uncategorized"};
  const std::vector<std::string> today_only = {"p1|Figma|-|150|2|Design", "p2|Figma|-|30|1|Design"};
  struct Case {
    const char* name;
    json args;
    // Two dates together decide the range, whatever the scope says. With a lone startDate, "today"
    // still means today. The scope is compared exactly, so "Today" gives all time.
    std::vector<std::string> groups;
  } cases[] = {
      {"all with both dates", {{"scope", "all"}, {"startDate", "2025-03-10"}, {"endDate", "2025-03-10"}},
       {"p2|Code|-|200|1|Uncategorized", "-|Figma|-|20|1|Design"}},
      {"all without dates", {{"scope", "all"}}, all_time},
      {"today with both dates", {{"scope", "today"}, {"startDate", "2025-03-11"}, {"endDate", "2025-03-11"}},
       {"-|Code|-|7|1|Uncategorized"}},
      {"today with one date", {{"scope", "today"}, {"startDate", "2025-03-10"}}, today_only},
      {"Today is not today", {{"scope", "Today"}}, all_time},
      {"by window", {{"scope", "today"}, {"groupByWindow", true}},
       {"p1|Figma|Board|100|1|Design", "p1|Figma|Spec|50|1|Design", "p2|Figma|-|30|1|Design"}},
      {"by window, no title on its own", {{"scope", "all"}, {"groupByWindow", true}, {"projectId", "p2"}},
       {"p2|Code|main.cpp|200|1|Uncategorized", "p2|Figma|-|30|1|Design"}},
      {"one project", {{"scope", "all"}, {"projectId", "p2"}},
       {"p2|Code|-|200|1|Uncategorized", "p2|Figma|-|30|1|Design"}},
      {"a template", {{"scope", "all"}, {"templateId", "t1"}}, {"p1|Figma|-|150|2|Design"}},
      {"no template", {{"scope", "all"}, {"templateIsNull", true}},
       {"p2|Code|-|200|1|Uncategorized", "p2|Figma|-|30|1|Design", "-|Figma|-|20|1|Design",
        "-|Code|-|7|1|Uncategorized"}},
      {"template id wins", {{"scope", "all"}, {"templateId", "t1"}, {"templateIsNull", true}},
       {"p1|Figma|-|150|2|Design"}},
  };
  for (auto& c : cases) {
    // The command demands this flag, as the last check of the test shows, so rows that don't care
    // about it get false.
    if (!c.args.contains("groupByWindow")) c.args["groupByWindow"] = false;
    std::vector<std::string> groups;
    for (const auto& g : value_of("get_app_entries_summary_local", c.args)) {
      // Null becomes a dash so that it can't be mistaken for an empty title.
      auto text_or_dash = [](const json& v) { return v.is_null() ? std::string("-") : v.get<std::string>(); };
      groups.push_back(fmt::format("{}|{}|{}|{}|{}|{}", text_or_dash(g["project_id"]), g["app_name"].get<std::string>(),
                                   text_or_dash(g["window_title"]), g["duration"].get<std::int64_t>(),
                                   g["open_count"].get<std::int64_t>(), g["category"].get<std::string>()));
    }
    EXPECT_EQ(groups, c.groups) << c.name;
  }

  const auto groups = ordered_of("get_app_entries_summary_local", {{"scope", "today"}, {"groupByWindow", false}});
  ASSERT_FALSE(groups.empty());
  std::vector<std::string> keys;
  for (const auto& [key, value] : groups[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"project_id", "app_name", "window_title", "icon_key", "duration",
                                            "productive_time", "idle_time", "break_time", "open_count", "category",
                                            "avg_intensity", "peak_intensity"}));
  EXPECT_EQ(groups[0]["icon_key"], "bb");
  // The plain mean of the two segments, (40 + 60) / 2. Weighted by their 100 and 50 seconds it
  // would be about 46.7. The peak is the larger of 70 and 90.
  EXPECT_EQ(groups[0]["avg_intensity"], 50.0);
  EXPECT_EQ(groups[0]["peak_intensity"], 90.0);
  // No segment of the second group has an icon or an intensity, so these must be null and not 0.
  EXPECT_TRUE(groups[1]["icon_key"].is_null());
  EXPECT_TRUE(groups[1]["avg_intensity"].is_null());

  EXPECT_NE(error_of("get_app_entries_summary_local", {{"groupByWindow", false}}).find("scope"), std::string::npos);
  EXPECT_NE(error_of("get_app_entries_summary_local", {{"scope", "all"}}).find("groupByWindow"), std::string::npos);
}

TEST(AppAffinityRules, LookbackDaysAreClamped) {
  // Without a number the lookback is 60 days; a given one is held between 1 and 365, so -5 becomes
  // 1 and 1000 becomes 365.
  struct Case {
    std::optional<std::int64_t> asked;
    std::int64_t days;
  } cases[] = {{std::nullopt, 60}, {0, 1}, {-5, 1}, {1000, 365}, {30, 30}, {365, 365}, {1, 1}};
  // The -999 only labels a failure of the row without a number.
  for (const auto& c : cases) EXPECT_EQ(app_entries::lookback_days(c.asked), c.days) << c.asked.value_or(-999);
}

TEST_F(AppEntriesTest, AffinityWindowStartsExactlyDaysBeforeNow) {
  // Thirty days before this instant is 2025-05-31T12:00:00.000Z. The window includes its start, so
  // e1 counts and e2, a millisecond earlier, does not.
  const auto now = time::parse_rfc3339("2025-06-30T12:00:00.000Z").value();
  time_entry("e1", "p1", std::nullopt, "2025-05-31T12:00:00.000Z", 600);
  time_entry("e2", "p2", std::nullopt, "2025-05-31T11:59:59.999Z", 500);
  // This entry is passed as the excluded one below. Neither its 77 seconds nor the 1000 of its
  // segment may appear, although both lie inside the window.
  time_entry("live", "p1", std::nullopt, "2025-06-30T11:00:00.000Z", 77);
  segment("e1", "p1", "Figma", std::nullopt, "2025-05-31T12:00:00.000Z", 40);      // exactly the window start
  segment("e2", "p2", "Figma", std::nullopt, "2025-05-31T11:59:59.999Z", 25);      // a millisecond before it
  // Counted under no project although its entry belongs to p1: the segment's own project decides.
  segment("e1", std::nullopt, "Figma", std::nullopt, "2025-06-10T09:00:00.000Z", 9);
  segment("e1", "p1", "Figma", std::nullopt, "2025-06-11T09:00:00.000Z", 1);
  segment("live", "p2", "Figma", std::nullopt, "2025-06-30T11:00:00.000Z", 1000);
  segment("e1", "p1", "figma", std::nullopt, "2025-06-12T09:00:00.000Z", 5000);    // another name, exactly

  // Calls the service and not the command, because the edge of the window can only be tested with
  // a fixed present. The values are the app, the current project, the excluded entry and the days
  // to look back.
  auto answer = store.with([&](db::SqliteConnection& connection) {
    return app_entries::project_affinity(connection, owner, {"Figma", "p1", "live", 30}, now);
  });
  ASSERT_TRUE(answer) << answer.error().display();
  // Collected into a map so that the test does not depend on the order of the projects.
  std::map<std::string, std::int64_t> by_project;
  for (const auto& pair : answer->app_seconds_by_project) by_project[pair.project_id.value_or("-")] = pair.seconds;
  // The 41 is 40 from the window's first instant plus 1 from June. The 25 before the window, the
  // 1000 of the excluded entry and the 5000 under the lowercase name are all missing.
  EXPECT_EQ(by_project, (std::map<std::string, std::int64_t>{{"p1", 41}, {"-", 9}}));
  EXPECT_EQ(answer->current_project_seconds, 600);
  EXPECT_EQ(answer->lookback_days, 30);
}

TEST_F(AppEntriesTest, AffinityCommandAnswersItsShape) {
  // The command uses the real clock, so the data is placed a day back, well inside the default 60
  // days whenever the test runs.
  const std::string recent = time::format_millis_z(time::now() - std::chrono::hours(24));
  time_entry("e1", "p1", std::nullopt, recent, 300);
  time_entry("only", "p2", std::nullopt, recent, 100);
  segment("e1", "p1", "Figma", std::nullopt, recent, 40);
  segment("only", "p2", "Slack", std::nullopt, recent, 25);

  // Comparing the dumped text fixes the order of the keys as well as their values.
  EXPECT_EQ(ordered_of("get_app_project_affinity_local", {{"appName", "Figma"}, {"currentProjectId", "p1"}}).dump(),
            R"({"app_seconds_by_project":[{"project_id":"p1","seconds":40}],"current_project_seconds":300,)"
            R"("lookback_days":60})");
  // The only Slack segment belongs to the excluded entry, so the list is empty but still present.
  // With no current project its seconds are 0, and the 1000 days come back as 365.
  EXPECT_EQ(ordered_of("get_app_project_affinity_local",
                       {{"appName", "Slack"}, {"excludeTimeEntryId", "only"}, {"lookbackDays", 1000}})
                .dump(),
            R"({"app_seconds_by_project":[],"current_project_seconds":0,"lookback_days":365})");
  EXPECT_EQ(value_of("get_app_project_affinity_local", {{"appName", "Figma"}, {"lookbackDays", -5}})["lookback_days"], 1);
  EXPECT_NE(error_of("get_app_project_affinity_local", json::object()).find("appName"), std::string::npos);
}

}  // namespace

// A field may hold the segment's span plus 900 seconds. Without an end there is no span to go by,
// and only the cap of 315'576'000 applies, which is ten years of 365.25 days.
TEST_F(AppEntriesTest, SegmentSecondsBeyondTheSegmentsSpanAreRefused) {
  time_entry("e1", "p1");
  // 09:00:00 to 09:01:00 is 60 s, with 900 s to spare.
  const json good = {{"timeEntryId", "e1"},         {"appName", "Figma"},        {"startTime", "2025-03-10T09:00:00.000Z"},
                     {"endTime", "2025-03-10T09:01:00.000Z"}, {"duration", 60}, {"productiveTime", 60},
                     {"idleTime", 0},               {"breakTime", 0}};
  // Filled with the field, its value and the bound. As the pattern is a string built at run time,
  // fmt has to be told so through fmt::runtime.
  const std::string refused = "invalid args `{}` for command `insert_app_entry_local`: {} seconds is more than this "
                              "segment can hold ({} at most)";
  struct Case {
    const char* name;
    json changes;
    std::string error;  // empty: stored
  } cases[] = {
      {"a part near 2^63", {{"productiveTime", kMax}}, fmt::format(fmt::runtime(refused), "productiveTime", kMax, 960)},
      {"one second past the slack", {{"idleTime", 961}}, fmt::format(fmt::runtime(refused), "idleTime", 961, 960)},
      {"a duration past it", {{"duration", 5000}}, fmt::format(fmt::runtime(refused), "duration", 5000, 960)},
      {"without an end only the ten-year cap applies", {{"endTime", nullptr}, {"breakTime", 315'576'001}},
       fmt::format(fmt::runtime(refused), "breakTime", 315'576'001, 315'576'000)},
      {"the bound itself", {{"productiveTime", 960}, {"duration", 960}}, ""},
      {"without an end a long segment is kept", {{"endTime", nullptr}, {"duration", 7200}, {"productiveTime", 7200}},
       ""},
  };
  std::int64_t stored = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json args = good;
    // Overwrites only the fields named in the row. A null endTime replaces the good one and counts
    // as having no end.
    args.update(c.changes);
    if (c.error.empty()) {
      EXPECT_TRUE(value_of("insert_app_entry_local", args).is_null());
      ++stored;
    } else {
      EXPECT_EQ(error_of("insert_app_entry_local", args), c.error);
    }
    // Checked after every row, so a refusal that still wrote something shows up at the row that
    // caused it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM app_entries"), stored);
  }
}

// Segments stored before the bounds may still hold absurd seconds: every report over them answers,
// leaves them out of its sums and names them in the log.
TEST_F(AppEntriesTest, OldOutOfRangeSegmentsFailNoReportAndAreNamedInTheLog) {
  const std::string recent = time::format_millis_z(time::now() - std::chrono::hours(24));
  time_entry("e1", "p1", std::nullopt, recent, 300);
  segment("e1", "p1", "Figma", std::nullopt, recent, 40);
  // Written by SQL because the insert command would refuse such seconds. Two rows at kMax are
  // enough to overflow an integer SUM, which SQLite reports as an error, so the report has to
  // leave them out before it adds up.
  for (const char* bad : {"bad-1", "bad-2"}) {
    exec(fmt::format("INSERT INTO app_entries (id, user_id, time_entry_id, project_id, app_name, start_time, duration, "
                     "productive_time, idle_time, break_time, created_at, updated_at) VALUES ('{}', '{}', 'e1', 'p1', "
                     "'Figma', '{}', {}, {}, 0, 0, 'c0', 'u0')",
                     bad, owner, recent, kMax, kMax));
  }
  // Starts only after the rows are in place, so the line looked for below must come from reading
  // them.
  log::Capture capture;
  const json groups = value_of("get_app_entries_summary_local", {{"scope", "all"}, {"groupByWindow", false}});
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]["duration"], 40);
  EXPECT_EQ(groups[0]["productive_time"], 40);
  // The bad rows lose their seconds but still count as opened, so this is 1 + 2 while the sums
  // stay at 40.
  EXPECT_EQ(groups[0]["open_count"], 3);
  EXPECT_TRUE(capture.contains("[APP_ENTRIES] App entry bad-1 holds seconds out of range; left out of the sums"))
      << capture.err();
  // The affinity report must skip them as well: 40 is the good segment alone, and 300 comes from
  // the time entry, which was never damaged.
  EXPECT_EQ(ordered_of("get_app_project_affinity_local", {{"appName", "Figma"}, {"currentProjectId", "p1"}}).dump(),
            R"({"app_seconds_by_project":[{"project_id":"p1","seconds":40}],"current_project_seconds":300,)"
            R"("lookback_days":60})");
}
