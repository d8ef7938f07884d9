#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "errors/error.hpp"

namespace zendaro::time {

// Nanosecond UTC instant; every text timestamp of the program is read into and written from it.
using Timestamp = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

// "2023-11-14T22:14:50.500Z": always three fraction digits and "Z".
std::string format_millis_z(Timestamp instant);
// "2023-11-14T22:14:50.5+00:00" style with 0, 3, 6 or 9 fraction digits, as few as the value needs.
std::string format_offset(Timestamp instant);

// RFC 3339: date "T" (or "t" / " ") time, any number of fraction digits, "Z"/"z" or ±hh:mm.
Result<Timestamp> parse_rfc3339(std::string_view text);

std::int64_t to_epoch_ms(Timestamp instant);
Timestamp from_epoch_ms(std::int64_t ms);
std::int64_t now_epoch_ms();
Timestamp now();

// "YYYY-MM-DD" of the instant in the machine's time zone.
std::string local_day_key(Timestamp instant);
// The first instant of a local calendar day in the machine's time zone: local 00:00 (the earlier
// one when the clocks turn back over midnight); when midnight is skipped, local 01:00 by the same
// rule. A Validation error "Invalid date." when neither exists or the day is out of range.
Result<Timestamp> local_midnight(std::chrono::year_month_day day);
// local_midnight of the day key, or an error for a malformed key.
Result<Timestamp> local_day_start(std::string_view day_key);
bool is_day_key(std::string_view text);

}  // namespace zendaro::time
