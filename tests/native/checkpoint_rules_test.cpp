/*
 * Pins down the arithmetic for time checkpoints: which ones count as running, how sent and stored
 * seconds combine, and how deltas become totals with revenue. The functions are called directly
 * with plain values, and the extreme inputs must saturate at the int64 limits.
 */
#include <gtest/gtest.h>

#include <limits>

#include "services/checkpoint_rules.hpp"

using namespace zendaro;

namespace {
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
}

TEST(CheckpointRules, WhichCheckpointsRun) {
  CheckpointRequest request;
  EXPECT_FALSE(is_running_checkpoint(request)) << "no isActive: only reports";
  request.is_active = true;
  EXPECT_TRUE(is_running_checkpoint(request));
  request.end_time = "2025-01-01T00:00:00Z";
  EXPECT_FALSE(is_running_checkpoint(request)) << "an end makes it final";
}

TEST(CheckpointRules, SecondsOfACheckpoint) {
  // A running checkpoint may not lower a stored part: 100 sent against 120 stored gives 120, and
  // the duration is 120 + 3 + 0 = 123. A final one takes the 100 and gets 103. Parts that were not
  // sent stay empty in the result but still enter the sum from the stored values.
  struct Case {
    const char* name;
    std::optional<std::int64_t> productive, idle, brk, duration;
    StoredParts stored;
    bool running;
    CheckpointSeconds expected;
  } cases[] = {
      {"running keeps a stored part", 100, std::nullopt, std::nullopt, std::nullopt, {120, 3, 0}, true,
       {120, std::nullopt, std::nullopt, 123}},
      {"final lowers it", 100, std::nullopt, std::nullopt, std::nullopt, {120, 3, 0}, false,
       {100, std::nullopt, std::nullopt, 103}},
      {"a stored negative part counts as 0 in the sum", std::nullopt, 4, std::nullopt, std::nullopt, {-7, 0, 2}, false,
       {std::nullopt, 4, std::nullopt, 6}},
      {"duration alone, at least 0", std::nullopt, std::nullopt, std::nullopt, -3, {10, 0, 0}, true,
       {std::nullopt, std::nullopt, std::nullopt, 0}},
      {"nothing sent", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {10, 0, 0}, true, {}},
      {"the sum saturates", kMax, kMax, 1, std::nullopt, {}, false, {kMax, kMax, 1, kMax}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CheckpointRequest request;
    request.productive_time = c.productive;
    request.idle_time = c.idle;
    request.break_time = c.brk;
    request.duration = c.duration;
    EXPECT_EQ(checkpoint_seconds(request, c.stored, c.running), c.expected);
  }
}

TEST(CheckpointRules, RollingDeltasIntoTotals) {
  const SecondKinds zero{};
  // 3600 - 7200 would be -3600, so the total is held at 0 before it is priced.
  auto hourly = roll_into_totals({3600, 3600, 0, 0}, {-7200, -3600, 0, 0}, "hourly", 50.0);
  EXPECT_EQ(hourly.seconds, (SecondKinds{0, 0, 0, 0})) << "never below 0";
  EXPECT_EQ(hourly.revenue, 0.0) << "priced on the clamped total, so never negative";
  EXPECT_EQ(hourly.effective_hourly, 50.0) << "the billing rule: hourly shows its rate, time or not";

  auto no_rate = roll_into_totals(zero, {60, 60, 0, 0}, "hourly", std::nullopt);
  EXPECT_EQ(no_rate.revenue, std::nullopt);
  EXPECT_EQ(no_rate.effective_hourly, std::nullopt);

  auto upper = roll_into_totals(zero, {3600, 0, 0, 0}, "Hourly", 50.0);
  EXPECT_EQ(upper.revenue, std::nullopt) << "methods compare exactly";

  // 3600 + 3600 seconds are 2 hours, so the fixed 1000 comes to 500 an hour; the revenue does not
  // grow with time.
  auto fixed = roll_into_totals({3600, 0, 0, 0}, {3600, 0, 0, 0}, "fixed", 1000.0);
  EXPECT_EQ(fixed.revenue, 1000.0);
  EXPECT_EQ(fixed.effective_hourly, 500.0);

  EXPECT_EQ(roll_into_totals({kMax, 0, 0, 0}, {5, 0, 0, 0}, "none", std::nullopt).seconds[0], kMax);
  // 0 minus the smallest int64 is one more than the largest, so the difference has to saturate.
  EXPECT_EQ(rollup_delta({0, 0, 0, 0}, {std::numeric_limits<std::int64_t>::min(), 0, 0, 0})[0], kMax);
  // A tenth of the largest value times 1000 is past the range, and saturates too.
  EXPECT_EQ(seconds_to_ms(kMax / 10), kMax);
}
