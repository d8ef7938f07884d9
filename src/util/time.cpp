/*
 * Turns nanosecond UTC instants into text, epoch milliseconds and local calendar days, and back.
 * split() breaks an instant into fields for both formatters, and digits() reads the fixed-width
 * numbers for the parser and the day-key check. A day key passes is_day_key before local_midnight
 * looks for its first instant among the candidates of local_wall_instants. The local-day functions
 * depend on the process's time zone through localtime_r; the formatters and the parser work in
 * UTC.
 */
#include "util/time.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace zendaro::time {

namespace {

using namespace std::chrono;

// UTC calendar fields of one instant; nanos is what is left of the second, 0 to 999,999,999.
struct Parts {
  int year;
  unsigned month, day, hour, minute, second;
  std::int64_t nanos;
};

// Floors instead of truncating, so instants before 1970 split correctly: -1 ns gives 1969-12-31
// 23:59:59 with nanos 999,999,999, not a negative time on 1970-01-01.
Parts split(Timestamp instant) {
  const auto day = floor<days>(instant);
  const year_month_day ymd{day};
  const auto in_day = instant - day;
  const auto secs = floor<seconds>(in_day);
  const hh_mm_ss<seconds> hms{secs};
  return Parts{static_cast<int>(ymd.year()),
               static_cast<unsigned>(ymd.month()),
               static_cast<unsigned>(ymd.day()),
               static_cast<unsigned>(hms.hours().count()),
               static_cast<unsigned>(hms.minutes().count()),
               static_cast<unsigned>(hms.seconds().count()),
               (in_day - secs).count()};
}

// Reads exactly `count` ASCII digits, with no sign or space allowed. The length is checked first,
// so callers may pass a position past the end. `out` is written only on success.
bool digits(std::string_view text, size_t pos, size_t count, int& out) {
  if (pos + count > text.size()) return false;
  int value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return true;
}

Error bad(std::string_view text, std::string_view why) {
  return Error::validation(fmt::format("invalid RFC 3339 timestamp '{}': {}", text, why));
}

}  // namespace

std::string format_millis_z(Timestamp instant) {
  const Parts p = split(instant);
  // The division cuts and does not round, so 999,999,999 ns prints as .999 and never carries into
  // the next second.
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", p.year, p.month, p.day, p.hour, p.minute,
                     p.second, p.nanos / 1'000'000);
}

std::string format_offset(Timestamp instant) {
  const Parts p = split(instant);
  std::string fraction;
  // The coarsest unit is tried first, so the shortest exact form wins: 1,500,000 ns is no whole
  // number of milliseconds but is 1,500 microseconds, giving ".001500". A whole second leaves the
  // fraction empty.
  if (p.nanos == 0) {
  } else if (p.nanos % 1'000'000 == 0) {
    fraction = fmt::format(".{:03}", p.nanos / 1'000'000);
  } else if (p.nanos % 1'000 == 0) {
    fraction = fmt::format(".{:06}", p.nanos / 1'000);
  } else {
    fraction = fmt::format(".{:09}", p.nanos);
  }
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}+00:00", p.year, p.month, p.day, p.hour, p.minute,
                     p.second, fraction);
}

Result<Timestamp> parse_rfc3339(std::string_view text) {
  int y, mo, d, h, mi, s;
  // The length test comes before the first direct index. 19 is the length of YYYY-MM-DDThh:mm:ss,
  // so the fixed positions up to 18 exist from here on.
  if (!digits(text, 0, 4, y) || text.size() < 19 || text[4] != '-' || !digits(text, 5, 2, mo) ||
      text[7] != '-' || !digits(text, 8, 2, d))
    return fail(bad(text, "expected YYYY-MM-DD"));
  const char sep = text[10];
  if (sep != 'T' && sep != 't' && sep != ' ') return fail(bad(text, "expected 'T' between date and time"));
  if (!digits(text, 11, 2, h) || text[13] != ':' || !digits(text, 14, 2, mi) || text[16] != ':' ||
      !digits(text, 17, 2, s))
    return fail(bad(text, "expected hh:mm:ss"));
  const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // Catches days the month does not have, such as 2023-02-29.
  if (!ymd.ok()) return fail(bad(text, "no such date"));
  // Instants are nanoseconds in 64 bits: roughly 1677-09 to 2262-04. Whole years inside that
  // span are accepted; anything outside would overflow.
  if (y < 1678 || y > 2261) return fail(bad(text, "year out of range"));
  // A leap second (:60) is read as the last nanosecond's neighbour, as most readers do.
  if (h > 23 || mi > 59 || s > 60) return fail(bad(text, "time out of range"));

  size_t pos = 19;
  std::int64_t nanos = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    size_t count = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Digits past the ninth are read over but dropped, which keeps nanos below one second.
      if (count < 9) nanos = nanos * 10 + (text[pos] - '0');
      ++count;
      ++pos;
    }
    if (count == 0) return fail(bad(text, "empty fraction"));
    // Scales a short fraction up to nanoseconds: ".5" reads as 5 and is multiplied by ten eight
    // times, giving 500,000,000.
    for (size_t i = count; i < 9; ++i) nanos *= 10;
  }
  if (pos >= text.size()) return fail(bad(text, "missing time zone offset"));
  std::int64_t offset_minutes = 0;
  const char z = text[pos];
  if (z == 'Z' || z == 'z') {
    ++pos;
  } else if (z == '+' || z == '-') {
    int oh, om;
    // The bound on pos + 3 is tested before the colon is read, since the text may end inside the
    // offset.
    if (!digits(text, pos + 1, 2, oh) || pos + 3 >= text.size() || text[pos + 3] != ':' ||
        !digits(text, pos + 4, 2, om) || oh > 23 || om > 59)
      return fail(bad(text, "malformed offset"));
    offset_minutes = (oh * 60 + om) * (z == '-' ? -1 : 1);
    pos += 6;
  } else {
    return fail(bad(text, "missing time zone offset"));
  }
  if (pos != text.size()) return fail(bad(text, "trailing characters"));

  // The sum carries by itself, so 23:59:60 becomes 00:00:00 of the next day. The offset is then
  // subtracted: 10:00+05:30 is 330 minutes ahead, so the instant is 04:30 UTC.
  const Timestamp local = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s} + nanoseconds{nanos};
  return local - minutes{offset_minutes};
}

std::int64_t to_epoch_ms(Timestamp instant) {
  // Floors, so -1 ns is millisecond -1 and not 0.
  return floor<milliseconds>(instant.time_since_epoch()).count();
}

// The count is multiplied by 1,000,000 in 64 bits, so ms must stay within about 9.2e12 either side
// of zero.
Timestamp from_epoch_ms(std::int64_t ms) { return Timestamp{milliseconds{ms}}; }

Timestamp now() { return time_point_cast<nanoseconds>(system_clock::now()); }

std::int64_t now_epoch_ms() { return to_epoch_ms(now()); }

std::string local_day_key(Timestamp instant) {
  const std::time_t secs = static_cast<std::time_t>(floor<seconds>(instant.time_since_epoch()).count());
  std::tm tm{};
  localtime_r(&secs, &tm);
  return fmt::format("{:04}-{:02}-{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// The length is checked before the dashes are indexed, and the date must exist: 2024-02-30 is
// refused.
bool is_day_key(std::string_view text) {
  int y, m, d;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  if (!digits(text, 0, 4, y) || !digits(text, 5, 2, m) || !digits(text, 8, 2, d)) return false;
  return year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}}.ok();
}

namespace {

// Every UTC instant whose local wall time is that day at `hour`:00:00. The zone's offsets are
// probed hourly within a day either side (g++ 12 has no chrono zones), then each candidate is kept
// only when localtime_r reads it back as that wall time with that offset.
std::vector<std::int64_t> local_wall_instants(const year_month_day& day, int hour) {
  // The wall time counted as if it were UTC; subtracting a zone offset from it gives a candidate
  // instant.
  const std::int64_t wall = sys_seconds{sys_days{day}}.time_since_epoch().count() + hour * 3600;
  std::vector<long> offsets;
  for (int k = -26; k <= 26; ++k) {
    const std::time_t probe = static_cast<std::time_t>(wall + k * 3600);
    std::tm tm{};
    if (!localtime_r(&probe, &tm)) continue;
    if (std::find(offsets.begin(), offsets.end(), tm.tm_gmtoff) == offsets.end()) offsets.push_back(tm.tm_gmtoff);
  }
  std::vector<std::int64_t> found;
  // With clocks going back from 01:00 to 00:00, offsets -4 h and -5 h both read back as 00:00 and
  // both are kept. With midnight skipped, neither candidate reads back as 00:00, so the result is
  // empty.
  for (const long offset : offsets) {
    const std::time_t candidate = static_cast<std::time_t>(wall - offset);
    std::tm tm{};
    if (!localtime_r(&candidate, &tm)) continue;
    if (tm.tm_gmtoff != offset || tm.tm_year + 1900 != static_cast<int>(day.year()) ||
        tm.tm_mon + 1 != static_cast<int>(static_cast<unsigned>(day.month())) ||
        tm.tm_mday != static_cast<int>(static_cast<unsigned>(day.day())) || tm.tm_hour != hour || tm.tm_min != 0 ||
        tm.tm_sec != 0)
      continue;
    if (std::find(found.begin(), found.end(), candidate) == found.end()) found.push_back(candidate);
  }
  return found;
}

}  // namespace

Result<Timestamp> local_midnight(year_month_day day) {
  // Instants are nanoseconds in 64 bits; a day outside the years parse_rfc3339 takes has none.
  if (!day.ok() || static_cast<int>(day.year()) < 1678 || static_cast<int>(day.year()) > 2261)
    return fail(Error::validation("Invalid date."));
  // Hour 1 is tried only when no instant reads as local midnight.
  for (const int hour : {0, 1}) {
    const auto instants = local_wall_instants(day, hour);
    if (!instants.empty()) return Timestamp{seconds{*std::min_element(instants.begin(), instants.end())}};
  }
  return fail(Error::validation("Invalid date."));
}

Result<Timestamp> local_day_start(std::string_view day_key) {
  if (!is_day_key(day_key))
    return fail(Error::validation(fmt::format("invalid day key '{}': expected YYYY-MM-DD", day_key)));
  // is_day_key has already proved these are digits, so stoi cannot throw; it reads base ten, so
  // "08" is 8.
  const int y = std::stoi(std::string(day_key.substr(0, 4)));
  const unsigned m = static_cast<unsigned>(std::stoi(std::string(day_key.substr(5, 2))));
  const unsigned d = static_cast<unsigned>(std::stoi(std::string(day_key.substr(8, 2))));
  return local_midnight(year_month_day{year{y}, month{m}, day{d}});
}

}  // namespace zendaro::time
