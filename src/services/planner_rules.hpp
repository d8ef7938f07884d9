#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "errors/error.hpp"

namespace zendaro::planner {

// The value rules the task and block commands share. Pure: no connection, no clock.

inline constexpr std::size_t kTitleLimit = 200;
inline constexpr std::int64_t kEstimateMaxMinutes = 1440;
inline constexpr std::int64_t kBlockMaxSeconds = 86400;
inline constexpr std::int64_t kCompletedTaskWindowSeconds = 1209600;

inline constexpr std::string_view kTaskNeedsName = "A task needs a name.";
inline constexpr std::string_view kEstimateRange = "An estimate is between 1 minute and 24 hours.";
inline constexpr std::string_view kStartInvalid = "The start is not a valid time.";
inline constexpr std::string_view kEndInvalid = "The end is not a valid time.";
inline constexpr std::string_view kEndBeforeStart = "A block has to end after it starts.";
inline constexpr std::string_view kBlockTooLong = "A block can be at most 24 hours long.";
inline constexpr std::string_view kRangeShape = "Date range must be YYYY-MM-DD.";
inline constexpr std::string_view kInvalidDate = "Invalid date.";
inline constexpr std::string_view kRangeReversed = "The range ends before it starts.";
inline constexpr std::string_view kTaskNotFound = "Task not found.";
inline constexpr std::string_view kBlockNotFound = "Block not found.";
inline constexpr std::string_view kStatusInvalid = "A task is to do, doing or done.";
inline constexpr std::string_view kDayShape = "The day must be a date (YYYY-MM-DD).";
inline constexpr std::string_view kSlotNeedsBoth = "A task's time needs a start and an end.";
inline constexpr std::string_view kSlotNeedsDay = "A task with a time needs a day.";
inline constexpr std::string_view kCalendarTimeFixed = "This block comes from your calendar. Change its time there.";
inline constexpr std::string_view kCalendarDeleteRefused = "This block comes from your calendar. Remove it there.";

// Runs of Unicode white space become one ASCII space, the ends go, and the first 200 characters
// (code points, never a cut inside a UTF-8 sequence) are kept. May be empty.
std::string clean_title(std::string_view text);
// The cleaned title; an empty one is refused.
Result<std::string> task_title(std::string_view text);
// Absent or 0: no estimate; 1..1440 kept; anything else refused.
Result<std::optional<std::int64_t>> estimate(const std::optional<std::int64_t>& minutes);

struct Slot {
  std::string start;
  std::string end;
};
// Both RFC 3339 (trimmed, any offset), the end after the start by at most 24 h at full precision;
// written as UTC with milliseconds (finer digits dropped) and "Z".
Result<Slot> block_times(std::string_view start, std::string_view end);

// Ten bytes: four digits, "-", two digits, "-", two digits. No calendar check.
bool has_day_shape(std::string_view text);

struct InstantRange {
  std::string from;
  std::string to;
};
// The half-open range from the local start of the first day to the local start of the day after
// the last, as instant texts.
Result<InstantRange> local_day_bounds(std::string_view start_day, std::string_view end_day);

// "todo", "doing" or "done" after trimming and lower-casing; none for anything else.
std::optional<std::string> task_status(std::string_view text);

}  // namespace zendaro::planner
