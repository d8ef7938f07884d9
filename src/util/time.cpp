#include "util/time.hpp"

#include <fmt/format.h>

#include <ctime>

namespace zendaro::time {

namespace {

using namespace std::chrono;

struct Parts {
  int year;
  unsigned month, day, hour, minute, second;
  std::int64_t nanos;
};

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
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", p.year, p.month, p.day, p.hour, p.minute,
                     p.second, p.nanos / 1'000'000);
}

std::string format_offset(Timestamp instant) {
  const Parts p = split(instant);
  std::string fraction;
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
  if (!digits(text, 0, 4, y) || text.size() < 19 || text[4] != '-' || !digits(text, 5, 2, mo) ||
      text[7] != '-' || !digits(text, 8, 2, d))
    return fail(bad(text, "expected YYYY-MM-DD"));
  const char sep = text[10];
  if (sep != 'T' && sep != 't' && sep != ' ') return fail(bad(text, "expected 'T' between date and time"));
  if (!digits(text, 11, 2, h) || text[13] != ':' || !digits(text, 14, 2, mi) || text[16] != ':' ||
      !digits(text, 17, 2, s))
    return fail(bad(text, "expected hh:mm:ss"));
  const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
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
      if (count < 9) nanos = nanos * 10 + (text[pos] - '0');
      ++count;
      ++pos;
    }
    if (count == 0) return fail(bad(text, "empty fraction"));
    for (size_t i = count; i < 9; ++i) nanos *= 10;
  }
  if (pos >= text.size()) return fail(bad(text, "missing time zone offset"));
  std::int64_t offset_minutes = 0;
  const char z = text[pos];
  if (z == 'Z' || z == 'z') {
    ++pos;
  } else if (z == '+' || z == '-') {
    int oh, om;
    if (!digits(text, pos + 1, 2, oh) || pos + 3 >= text.size() || text[pos + 3] != ':' ||
        !digits(text, pos + 4, 2, om) || oh > 23 || om > 59)
      return fail(bad(text, "malformed offset"));
    offset_minutes = (oh * 60 + om) * (z == '-' ? -1 : 1);
    pos += 6;
  } else {
    return fail(bad(text, "missing time zone offset"));
  }
  if (pos != text.size()) return fail(bad(text, "trailing characters"));

  const Timestamp local = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s} + nanoseconds{nanos};
  return local - minutes{offset_minutes};
}

std::int64_t to_epoch_ms(Timestamp instant) {
  return floor<milliseconds>(instant.time_since_epoch()).count();
}

Timestamp from_epoch_ms(std::int64_t ms) { return Timestamp{milliseconds{ms}}; }

Timestamp now() { return time_point_cast<nanoseconds>(system_clock::now()); }

std::int64_t now_epoch_ms() { return to_epoch_ms(now()); }

std::string local_day_key(Timestamp instant) {
  const std::time_t secs = static_cast<std::time_t>(floor<seconds>(instant.time_since_epoch()).count());
  std::tm tm{};
  localtime_r(&secs, &tm);
  return fmt::format("{:04}-{:02}-{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

bool is_day_key(std::string_view text) {
  int y, m, d;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  if (!digits(text, 0, 4, y) || !digits(text, 5, 2, m) || !digits(text, 8, 2, d)) return false;
  return year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}}.ok();
}

Result<Timestamp> local_day_start(std::string_view day_key) {
  if (!is_day_key(day_key))
    return fail(Error::validation(fmt::format("invalid day key '{}': expected YYYY-MM-DD", day_key)));
  std::tm tm{};
  tm.tm_year = std::stoi(std::string(day_key.substr(0, 4))) - 1900;
  tm.tm_mon = std::stoi(std::string(day_key.substr(5, 2))) - 1;
  tm.tm_mday = std::stoi(std::string(day_key.substr(8, 2)));
  tm.tm_isdst = -1;
  const std::time_t secs = std::mktime(&tm);
  return Timestamp{seconds{secs}};
}

}  // namespace zendaro::time
