/*
 * Checks how project prices and stored totals are worked out from time entries. The fixture writes
 * projects and entries as raw SQL into a profile database, runs the recomputation on that same
 * store with a fixed stamp, and reads the totals back as text. One test prices plain values
 * without any rows, another takes stale rows through a rebuild and a rate change, and the last
 * compares dumps taken around an empty request.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "profile_store_support.hpp"
#include "services/project_rollups.hpp"

using namespace zendaro;

namespace {

const time::Timestamp kStamp = time::parse_rfc3339("2025-02-03T04:05:06Z").value();

class RollupsTest : public ::testing::Test {
 protected:
  RollupsTest() : owner(store.add_profile("Ada")) {}

  // The id doubles as the name. Values are pasted between single quotes, so an id holding a quote
  // would break the statement.
  void project(const std::string& id, const std::string& method, std::optional<double> rate) {
    exec(
        fmt::format("INSERT INTO projects (id, user_id, name, billing_method, rate, created_at, updated_at) "
                    "VALUES ('{}', '{}', '{}', '{}', {}, 'c', 'u')",
                    id, owner.id, id, method, rate ? fmt::format("{}", *rate) : "NULL"));
  }
  // Start and end stay one hour apart whatever the duration: entries of 3600 and 1800 seconds span
  // two hours by their times but must total 5400.
  void entry(const std::string& id, const std::string& project_id, int duration, int productive = 0, int idle = 0,
             int breaks = 0) {
    exec(
        fmt::format("INSERT INTO time_entries (id, user_id, project_id, start_time, end_time, is_active, duration, "
                    "productive_time, idle_time, break_time, created_at, updated_at) "
                    "VALUES ('{}', '{}', '{}', '2025-01-01T10:00:00Z', '2025-01-01T11:00:00Z', 0, {}, {}, {}, {}, "
                    "'c', 'entry-stamp')",
                    id, owner.id, project_id, duration, productive, idle, breaks));
  }
  void exec(const std::string& sql) {
    store.with([&](auto& c) { test::exec_ok(c, sql); });
  }
  std::vector<std::string> rows(const std::string& sql) {
    return store.with([&](auto& c) { return test::rows_of(c, sql); });
  }
  Status recompute(const std::set<std::string>& ids) {
    return store.with([&](auto& c) { return recompute_project_rollups(c, ids, kStamp); });
  }
  std::string totals(const std::string& project_id) {
    const auto found = rows(
        "SELECT duration, productive_time, idle_time, break_time, revenue, effective_hourly "
        "FROM project_entries WHERE project_id = '" +
        project_id + "'");
    return found.empty() ? "none" : found[0];
  }

  // Declared before owner, whose initialiser adds the profile to this store.
  test::ProfileDb store;
  UserProfile owner;
};

}  // namespace

// Hourly revenue is seconds / 3600 * rate, so 5400 s at 40 gives 60. A fixed price is the revenue
// itself, and its hourly figure divides it by the hours: 1000 over 7200 s gives 500, and zero
// seconds gives no hourly figure. Methods match by exact case, so "Hourly" prices nothing.
TEST_F(RollupsTest, PricingRule) {
  struct Case {
    std::optional<std::string> method;
    std::optional<double> rate;
    std::int64_t seconds;
    ProjectPricing expected;
  } cases[] = {
      {"hourly", 50.0, 0, {0.0, 50.0}},
      {"hourly", 40.0, 5400, {60.0, 40.0}},
      // Never rounded: a minute at 50 an hour is 50/60.
      {"hourly", 50.0, 60, {60 / 3600.0 * 50.0, 50.0}},
      {"fixed", 1000.0, 7200, {1000.0, 500.0}},
      {"fixed", 0.0, 3600, {0.0, 0.0}},
      {"fixed", 800.0, 0, {800.0, std::nullopt}},
      {"fixed", 500.0, 7200, {500.0, 250.0}},
      {"hourly", std::nullopt, 3600, {}},
      {"fixed", std::nullopt, 3600, {}},
      {"none", 50.0, 3600, {}},
      {"Hourly", 50.0, 3600, {}},
      {std::nullopt, 50.0, 3600, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(price_project(c.method, c.rate, c.seconds), c.expected) << c.method.value_or("NULL") << " " << c.seconds;
}

TEST_F(RollupsTest, RebuildsTotalsFromEntriesAndMarksThemCounted) {
  project("p-hourly", "hourly", 40);
  project("p-fixed", "fixed", 500);
  project("p-empty", "none", std::nullopt);
  entry("e1", "p-hourly", 3600, 3000, 500, 100);
  entry("e2", "p-hourly", 1800, 1800);
  entry("e3", "p-fixed", 7200, 7000, 200);
  // A stale totals row and stale roll-up columns, as an older checkpoint could leave them.
  exec(
      "INSERT INTO project_entries (id, project_id, duration, productive_time, idle_time, break_time, created_at, "
      "updated_at) VALUES ('t1', 'p-fixed', 99, 99, 99, 99, 'old', 'old')");
  exec("UPDATE time_entries SET rollup_duration = 7, rollup_idle_time = NULL");
  // A NULL idle time must count as 0: p-hourly still totals 500 from e1, and e2 gets 0 in its
  // roll-up column.
  exec("UPDATE time_entries SET idle_time = NULL WHERE id = 'e2'");

  ASSERT_TRUE(recompute({"p-hourly", "p-fixed", "p-empty", "no-such-project"}));
  // 3600 + 1800 is 5400 s, or 1.5 hours, which at 40 an hour earns 60.
  EXPECT_EQ(totals("p-hourly"), "5400|4800|500|100|60.0|40.0");
  EXPECT_EQ(totals("p-fixed"), "7200|7000|200|0|500.0|250.0");
  EXPECT_EQ(totals("p-empty"), "0|0|0|0|NULL|NULL");
  EXPECT_EQ(totals("no-such-project"), "none");
  // The stale row is updated in place: it keeps its id and created_at, and just its updated_at
  // takes kStamp.
  EXPECT_EQ(rows("SELECT id, created_at, updated_at FROM project_entries WHERE project_id = 'p-fixed'"),
            std::vector<std::string>{"t1|old|2025-02-03T04:05:06+00:00"});
  EXPECT_EQ(rows("SELECT id, rollup_duration, rollup_productive_time, rollup_idle_time, rollup_break_time, updated_at "
                 "FROM time_entries ORDER BY id"),
            (std::vector<std::string>{"e1|3600|3000|500|100|entry-stamp", "e2|1800|1800|0|0|entry-stamp",
                                      "e3|7200|7000|200|0|entry-stamp"}));

  // A new rate re-prices the whole history; a second run changes nothing but the stamp.
  exec("UPDATE projects SET rate = 80 WHERE id = 'p-hourly'");
  ASSERT_TRUE(recompute({"p-hourly"}));
  EXPECT_EQ(totals("p-hourly"), "5400|4800|500|100|120.0|80.0");
  ASSERT_TRUE(recompute({"p-hourly"}));
  EXPECT_EQ(totals("p-hourly"), "5400|4800|500|100|120.0|80.0");
}

TEST_F(RollupsTest, EmptySetWritesNothing) {
  project("p", "hourly", 10);
  // The project has no totals row yet, so a recompute that took an empty set to mean every project
  // would add one and change the dump.
  const std::string before = store.with([](auto& c) { return test::dump(c); });
  ASSERT_TRUE(recompute({}));
  EXPECT_EQ(store.with([](auto& c) { return test::dump(c); }), before);
}
