/*
 * Turns the raw text and numbers of task and block requests into checked values, or into a refusal
 * carrying one of the fixed messages. Nothing is kept between calls. The date helpers do no
 * checking of their own: local_day_bounds must pass has_day_shape before it calls calendar_day,
 * which slices the key at fixed positions and reads the digits blindly.
 */
#include "services/planner_rules.hpp"

#include <chrono>

#include "util/text.hpp"
#include "util/time.hpp"

namespace zendaro::planner {

namespace {

using namespace std::chrono;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Expects digits only; another character would silently add a wrong amount. The longest slice
// passed in is the four-digit year, so the int cannot overflow.
int digits_of(std::string_view text) {
  int value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return value;
}

// The calendar date of a day-shaped key, or none (30 February).
std::optional<year_month_day> calendar_day(std::string_view key) {
  const year_month_day day{year{digits_of(key.substr(0, 4))}, month{static_cast<unsigned>(digits_of(key.substr(5, 2)))},
                           std::chrono::day{static_cast<unsigned>(digits_of(key.substr(8, 2)))}};
  // The fields may each look fine and still name no date: "2024-02-30" parses to 2024, 2 and 30
  // and fails here.
  if (!day.ok()) return std::nullopt;
  return day;
}

}  // namespace

std::string clean_title(std::string_view text) {
  std::string out;
  bool pending_space = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto scalar = text::decode_utf8_at(text, i);
    if (text::is_white_space(scalar.code)) {
      // A space is only remembered here and written once another visible character follows, so
      // leading and trailing runs vanish: "  a \t b " becomes "a b".
      pending_space = !out.empty();
    } else {
      if (pending_space) out.push_back(' ');
      pending_space = false;
      out.append(text.substr(i, scalar.length));
    }
    i += scalar.length;
  }
  // The limit applies to the collapsed text, so long runs of white space in the input do not use
  // it up.
  return std::string(text::prefix_chars(out, kTitleLimit));
}

Result<std::string> task_title(std::string_view text) {
  std::string title = clean_title(text);
  if (title.empty()) return refuse(kTaskNeedsName);
  return title;
}

Result<std::optional<std::int64_t>> estimate(const std::optional<std::int64_t>& minutes) {
  // Zero has to be caught before the range check, which would refuse it. So 0 gives no estimate,
  // 1440 is kept, and 1441 or -5 is refused.
  if (!minutes || *minutes == 0) return std::optional<std::int64_t>{};
  if (*minutes < 1 || *minutes > kEstimateMaxMinutes) return refuse(kEstimateRange);
  return minutes;
}

Result<Slot> block_times(std::string_view start, std::string_view end) {
  auto from = time::parse_rfc3339(text::trim_white_space(start));
  if (!from) return refuse(kStartInvalid);
  auto to = time::parse_rfc3339(text::trim_white_space(end));
  if (!to) return refuse(kEndInvalid);
  // Both comparisons use the parsed instants, before formatting drops the finer digits. Equal
  // times are refused, and a block of exactly 24 hours passes.
  if (*to <= *from) return refuse(kEndBeforeStart);
  if (*to - *from > seconds{kBlockMaxSeconds}) return refuse(kBlockTooLong);
  return Slot{time::format_millis_z(*from), time::format_millis_z(*to)};
}

bool has_day_shape(std::string_view text) {
  if (text.size() != 10) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 4 || i == 7) {
      if (text[i] != '-') return false;
    } else if (!is_digit(text[i])) {
      return false;
    }
  }
  return true;
}

Result<InstantRange> local_day_bounds(std::string_view start_day, std::string_view end_day) {
  if (!has_day_shape(start_day) || !has_day_shape(end_day)) return refuse(kRangeShape);
  const auto first = calendar_day(start_day);
  if (!first) return refuse(kInvalidDate);
  const auto last = calendar_day(end_day);
  if (!last) return refuse(kInvalidDate);
  if (sys_days{*last} < sys_days{*first}) return refuse(kRangeReversed);
  // The end day is included, so the range stops at the following midnight. Going through sys_days
  // carries over months and years: 2024-12-31 gives 2025-01-01, while 9999-12-31 gives year 10000
  // and is refused below.
  const year_month_day after{sys_days{*last} + days{1}};
  if (static_cast<int>(after.year()) > 9999) return refuse(kInvalidDate);
  auto from = time::local_midnight(*first);
  if (!from) return refuse(kInvalidDate);
  // The second bound is looked up as a local midnight of its own instead of adding 24 hours per
  // day, because a day on which the clocks change is shorter or longer than that.
  auto to = time::local_midnight(after);
  if (!to) return refuse(kInvalidDate);
  return InstantRange{time::format_millis_z(*from), time::format_millis_z(*to)};
}

std::optional<std::string> task_status(std::string_view text) {
  const std::string status = text::ascii_lower(text::trim_white_space(text));
  if (status == "todo" || status == "doing" || status == "done") return status;
  return std::nullopt;
}

}  // namespace zendaro::planner
