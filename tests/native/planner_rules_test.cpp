/*
 * Checks the planner's input rules with tables of cases: titles, estimates, block times, day
 * ranges and status words. In the table tests a row goes through one rule, and `shown` flattens
 * the Result to a single string, so accepted values and refusals sit in the same expected column,
 * told apart by a leading "!". Refusal texts are compared in full, so rewording a message in the
 * planner means changing it here too. The rows share no state, and only the day range test sets a
 * time zone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "services/planner_rules.hpp"
#include "store_commands_support.hpp"
#include "util/text.hpp"

using namespace zendaro;

namespace {

// The answer's text: the value, or "!" and the refusal.
template <class T, class Show>
std::string shown(const Result<T>& result, Show show) {
  // No accepted value in these tables starts with "!", so a refusal cannot be mistaken for a
  // value.
  return result ? show(*result) : "!" + result.error().message();
}

}  // namespace

// Both title functions get the same input and differ only when nothing is left after cleaning: the
// block title stays empty, the task title is refused.
TEST(PlannerRulesTest, TitlesAreCleanedToTwoHundredCodePoints) {
  const std::string e_acute = "\xC3\xA9";       // é, two bytes
  const std::string emoji = "\xF0\x9F\x8E\x89";  // 🎉, four bytes
  const std::string nbsp = "\xC2\xA0";
  const std::string ideographic = "\xE3\x80\x80";
  // 199 letters, then é at the cut and the emoji past it.
  const std::string long_accent = std::string(199, 'a') + e_acute + emoji + std::string(49, 'b');
  // The 200th code point is the emoji, which ends at byte 203, so a cut counted in bytes would
  // split it and fail the UTF-8 check below.
  const std::string long_emoji = std::string(199, 'a') + emoji + e_acute + std::string(49, 'b');
  struct Case {
    const char* what;
    std::string given;
    std::string task;   // "!" and the text when refused
    std::string block;  // a block keeps an empty title
  } cases[] = {
      {"tabs and line breaks", "\tPlan\n\n the   week\r\n", "Plan the week", "Plan the week"},
      {"no-break and ideographic spaces", nbsp + "Call" + nbsp + nbsp + ideographic + "Bo" + ideographic,
       "Call Bo", "Call Bo"},
      {"blank", " \t\n" + nbsp + ideographic, "!A task needs a name.", ""},
      {"empty", "", "!A task needs a name.", ""},
      {"an accent at the cut", long_accent, std::string(199, 'a') + e_acute, std::string(199, 'a') + e_acute},
      {"an emoji at the cut", long_emoji, std::string(199, 'a') + emoji, std::string(199, 'a') + emoji},
      {"300 ASCII letters", std::string(300, 'x'), std::string(200, 'x'), std::string(200, 'x')},
      {"white space before the cut does not count", std::string(10, ' ') + std::string(200, 'y') + " z",
       std::string(200, 'y'), std::string(200, 'y')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Trimming comes before the cut: in the last row ten spaces lead 200 y's and all 200 survive,
    // where cutting first would leave 190.
    EXPECT_EQ(planner::clean_title(c.given), c.block);
    EXPECT_EQ(shown(planner::task_title(c.given), [](const std::string& t) { return t; }), c.task);
    EXPECT_LE(text::char_count(planner::clean_title(c.given)), 200u);
    EXPECT_TRUE(text::is_valid_utf8(planner::clean_title(c.given)));
  }
}

// Zero means no estimate and is stored as none, while a negative number is refused. The upper
// bound is inclusive: 24 * 60 = 1440 passes and 1441 does not.
TEST(PlannerRulesTest, EstimatesAreAbsentOrOneMinuteToADay) {
  const std::string refused = "!An estimate is between 1 minute and 24 hours.";
  const struct {
    std::optional<std::int64_t> given;
    std::string stored;  // "null" for none
  } cases[] = {{0, "null"}, {std::nullopt, "null"}, {1, "1"}, {1440, "1440"}, {1441, refused}, {-5, refused}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given ? std::to_string(*c.given) : "absent");
    EXPECT_EQ(shown(planner::estimate(c.given),
                    [](const std::optional<std::int64_t>& m) { return m ? std::to_string(*m) : "null"; }),
              c.stored);
  }
}

// The length is judged before the times are cut to milliseconds: one nanosecond over 24 hours is
// refused, though it would print the same as the exact 24 hours that pass. Start and end are
// compared as instants, so 11:00+02:00 equals 09:00Z and counts as no length.
TEST(PlannerRulesTest, SlotsAreUtcMillisecondsAtMostADayLong) {
  const auto pair = [](const planner::Slot& s) { return s.start + " " + s.end; };
  const struct {
    const char* what;
    const char* start;
    const char* end;
    std::string answer;
  } cases[] = {
      {"an offset is written as UTC", "2026-05-04T09:30:00+02:00", "2026-05-04T10:00:00+02:00",
       "2026-05-04T07:30:00.000Z 2026-05-04T08:00:00.000Z"},
      {"microseconds are truncated, not rounded", " 2026-05-04T07:30:00.123999Z ", "2026-05-04T08:00:00.9999Z",
       "2026-05-04T07:30:00.123Z 2026-05-04T08:00:00.999Z"},
      {"end equal to start", "2026-05-04T09:00:00Z", "2026-05-04T11:00:00+02:00",
       "!A block has to end after it starts."},
      {"end before start", "2026-05-04T09:00:00Z", "2026-05-04T08:59:59.999Z", "!A block has to end after it starts."},
      {"exactly 24 hours", "2026-05-04T09:00:00Z", "2026-05-05T09:00:00Z",
       "2026-05-04T09:00:00.000Z 2026-05-05T09:00:00.000Z"},
      {"24 hours and a millisecond", "2026-05-04T09:00:00Z", "2026-05-05T09:00:00.001Z",
       "!A block can be at most 24 hours long."},
      {"24 hours and a nanosecond", "2026-05-04T09:00:00Z", "2026-05-05T09:00:00.000000001Z",
       "!A block can be at most 24 hours long."},
      {"a bad start", "09:30", "2026-05-04T10:00:00Z", "!The start is not a valid time."},
      {"a bad end", "2026-05-04T09:30:00Z", "tomorrow", "!The end is not a valid time."},
      {"the start is checked first", "", "", "!The start is not a valid time."},
      {"no offset", "2026-05-04T09:30:00Z", "2026-05-04T10:00:00", "!The end is not a valid time."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shown(planner::block_times(c.start, c.end), pair), c.answer);
  }
}

TEST(PlannerRulesTest, DayRangesRunFromLocalMidnightToTheNextDaysMidnight) {
  // Day bounds follow the local zone, so it has to stay set for the whole loop. In May London is
  // an hour ahead of UTC, which puts local midnight at 23:00Z on the day before.
  test::ScopedTimeZone zone("Europe/London");
  const auto pair = [](const planner::InstantRange& r) { return r.from + " " + r.to; };
  // The spring week starts at UTC+0 and ends at UTC+1, so it spans 167 hours, not 168. Adding
  // fixed 24-hour days would miss both clock changes. The last row is refused although 9999-12-31
  // is a real date, because the range needs the midnight after it.
  const struct {
    const char* what;
    const char* start;
    const char* end;
    std::string answer;
  } cases[] = {
      {"one day", "2024-05-01", "2024-05-01", "2024-04-30T23:00:00.000Z 2024-05-01T23:00:00.000Z"},
      {"a week over the spring change", "2024-03-25", "2024-03-31", "2024-03-25T00:00:00.000Z 2024-03-31T23:00:00.000Z"},
      {"the autumn change is 25 hours", "2024-10-27", "2024-10-27", "2024-10-26T23:00:00.000Z 2024-10-28T00:00:00.000Z"},
      {"no leading zeros", "2024-5-1", "2024-05-01", "!Date range must be YYYY-MM-DD."},
      {"spaces around", " 2024-05-01", "2024-05-01", "!Date range must be YYYY-MM-DD."},
      {"a bad end shape", "2024-05-01", "2024/05/02", "!Date range must be YYYY-MM-DD."},
      {"30 February", "2024-02-30", "2024-03-01", "!Invalid date."},
      {"month 13", "2024-01-01", "2024-13-01", "!Invalid date."},
      {"reversed", "2024-05-02", "2024-05-01", "!The range ends before it starts."},
      {"the last day has no next", "9999-12-30", "9999-12-31", "!Invalid date."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shown(planner::local_day_bounds(c.start, c.end), pair), c.answer);
  }
}

// Status words are trimmed and lower-cased, but a space inside the word is not removed.
TEST(PlannerRulesTest, StatusesAndDayShapes) {
  EXPECT_EQ(planner::task_status(" DONE "), "done");
  EXPECT_EQ(planner::task_status("Doing"), "doing");
  EXPECT_EQ(planner::task_status("todo"), "todo");
  EXPECT_EQ(planner::task_status("to do"), std::nullopt);
  EXPECT_EQ(planner::task_status(""), std::nullopt);
  // Only the digit and dash pattern counts here, so month 13 and day 45 pass; the calendar check
  // is a separate step with its own message in the day range test.
  EXPECT_TRUE(planner::has_day_shape("2026-13-45"));
  EXPECT_FALSE(planner::has_day_shape("2026-1-5"));
  EXPECT_FALSE(planner::has_day_shape("2026-01-05 "));
}
