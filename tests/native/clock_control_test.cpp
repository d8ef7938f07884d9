/*
 * Checks how far a ManualClock can be moved, both directly and through the clock.advance control
 * operation. The wall clock and the steady clock must move by the same amount, or both stay put
 * when a step is refused. The handler's answer has two layers: an empty outer value means the
 * operation is not one it handles, and the inner one holds success or the error text.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "app/testhost/clock_control.hpp"
#include "util/clock.hpp"

using namespace zendaro;
using nlohmann::json;

TEST(ClockControlTest, AdvanceRefusesWhatTheClockCannotHold) {
  const auto start = time::parse_rfc3339("2025-03-10T12:00:00Z").value();
  // The int64 maximum of 9223372036854775807 ns, cut to whole milliseconds. It fits a Duration by
  // itself, but the start in 2025 already uses about 1.74e18 ns of the same range.
  constexpr double kMaxMs = 9223372036854.0;  // nanoseconds' range, in whole milliseconds
  struct Case {
    const char* name;
    json args;
    const char* error;  // nullptr: moved by ms
  } cases[] = {
      {"zero", {{"ms", 0}}, nullptr},
      {"a minute", {{"ms", 60000}}, nullptr},
      {"fraction is cut", {{"ms", 1.75}}, nullptr},
      {"missing", json::object(), "clock.advance needs args.ms, a number of milliseconds"},
      {"text", {{"ms", "10"}}, "clock.advance needs args.ms, a number of milliseconds"},
      {"negative", {{"ms", -1}}, "clock.advance needs args.ms, a number of milliseconds"},
      // Below the duration's range, but the wall clock already stands at 2025.
      {"longest duration", {{"ms", kMaxMs}}, "clock.advance would move the clock past the latest instant it can hold"},
      {"first overflowing", {{"ms", 9.3e12}}, "clock.advance would move the clock past the latest instant it can hold"},
      {"past int64", {{"ms", 1e19}}, "clock.advance would move the clock past the latest instant it can hold"},
      {"largest double", {{"ms", std::numeric_limits<double>::max()}},
       "clock.advance would move the clock past the latest instant it can hold"},
  };
  for (const auto& c : cases) {
    // A new clock per case, so the steps do not add up and the refused ones can be compared with
    // start.
    ManualClock clock(start);
    const auto steady = clock.steady_now();
    const auto answer = testhost::handle_clock_control("clock.advance", c.args, clock);
    ASSERT_TRUE(answer.has_value()) << c.name;
    if (c.error) {
      ASSERT_FALSE(answer->has_value()) << c.name;
      EXPECT_EQ(answer->error(), c.error) << c.name;
      EXPECT_EQ(clock.now(), start) << c.name;
      EXPECT_EQ(clock.steady_now(), steady) << c.name;
    } else {
      ASSERT_TRUE(answer->has_value()) << c.name;
      // The cast cuts 1.75 to 1 ms. Only the accepted cases get here; casting 1e19 to int64 would
      // be undefined, which is why the handler has to check the range before it converts.
      const auto moved = std::chrono::milliseconds(static_cast<std::int64_t>(c.args["ms"].get<double>()));
      EXPECT_EQ(clock.now(), start + moved) << c.name;
      EXPECT_EQ(clock.steady_now(), steady + moved) << c.name;
    }
  }
  ManualClock clock;
  // An operation with another name gives an empty outer value, not an error.
  EXPECT_FALSE(testhost::handle_clock_control("clock.set", json::object(), clock).has_value());
}

TEST(ClockControlTest, ManualClockStopsAtTheLatestInstant) {
  // From the epoch the wall clock holds a whole duration; the next nanosecond is refused and
  // leaves both clocks where they were.
  ManualClock clock;
  ASSERT_TRUE(clock.advance(Clock::Duration::max()));
  EXPECT_EQ(clock.now(), time::Timestamp::max());
  EXPECT_FALSE(clock.advance(Clock::Duration{1}));
  EXPECT_EQ(clock.now(), time::Timestamp::max());
  EXPECT_EQ(clock.steady_now().time_since_epoch(), Clock::Duration::max());
  // The limit is inclusive: a step of zero still succeeds while the clock stands on its last
  // instant.
  EXPECT_TRUE(clock.advance(Clock::Duration{0}));

  // The control op refuses the same step once the clock stands near the end.
  ManualClock near_end(time::Timestamp::max() - std::chrono::milliseconds(10));
  // 10 ms lands exactly on the maximum and is accepted. The next line depends on this step, as it
  // leaves no room for 1 ms more.
  EXPECT_TRUE(testhost::handle_clock_control("clock.advance", {{"ms", 10}}, near_end)->has_value());
  EXPECT_FALSE(testhost::handle_clock_control("clock.advance", {{"ms", 1}}, near_end)->has_value());
}
