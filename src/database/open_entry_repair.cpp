#include "database/open_entry_repair.hpp"

#include <fmt/format.h>

#include <chrono>
#include <limits>

#include "util/time.hpp"

namespace zendaro {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
// 0000-01-01T00:00:00.000Z and 9999-12-31T23:59:59.999Z: the years RFC 3339 can write.
constexpr std::int64_t kFirstWritableMs = -62'167'219'200'000;
constexpr std::int64_t kLastWritableMs = 253'402'300'799'999;

std::string_view entry_suffix(std::int64_t count) { return count == 1 ? "y" : "ies"; }

// The program's instants are nanoseconds since 1970, which reach from 1677 to 2262; a stamp
// outside those years would overflow while being read.
bool readable_year(std::string_view text) {
  if (text.size() < 4) return false;
  int year = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    year = year * 10 + (text[i] - '0');
  }
  return year >= 1678 && year <= 2261;
}

}  // namespace

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? kMax : kMin;
  return sum;
}

std::optional<std::int64_t> open_entry_start_ms(const OpenEntryReading& row) {
  if (row.start_at) return row.start_at;
  if (!readable_year(row.start_time)) return std::nullopt;
  auto parsed = time::parse_rfc3339(row.start_time);
  if (!parsed) return std::nullopt;
  return time::to_epoch_ms(*parsed);
}

std::int64_t recorded_duration_ms(std::optional<std::int64_t> duration_ms, std::optional<std::int64_t> duration) {
  if (duration_ms && *duration_ms >= 1) return *duration_ms;
  if (!duration || *duration <= 0) return 0;
  std::int64_t ms = 0;
  if (__builtin_mul_overflow(*duration, std::int64_t{1000}, &ms)) return kMax;
  return ms;
}

std::optional<std::string> format_epoch_ms_utc(std::int64_t ms) {
  using namespace std::chrono;
  if (ms < kFirstWritableMs || ms > kLastWritableMs) return std::nullopt;
  const sys_time<milliseconds> instant{milliseconds{ms}};
  const auto day = floor<days>(instant);
  const year_month_day ymd{day};
  const hh_mm_ss<milliseconds> hms{instant - day};
  const auto millis = hms.subseconds().count();
  std::string fraction = millis == 0 ? std::string() : fmt::format(".{:03}", millis);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}+00:00", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hms.hours().count(),
                     hms.minutes().count(), hms.seconds().count(), fraction);
}

std::optional<OpenEntryClosing> plan_open_entry_closing(const OpenEntryReading& row, std::int64_t now_ms) {
  const auto start = open_entry_start_ms(row);
  if (!start) return std::nullopt;
  OpenEntryClosing closing;
  closing.id = row.id;
  closing.start_ms = *start;
  closing.duration_ms = recorded_duration_ms(row.duration_ms, row.duration);
  closing.end_ms = saturating_add(*start, closing.duration_ms);
  auto end_text = format_epoch_ms_utc(closing.end_ms);
  // now always has a date; the second fallback only guards a broken clock.
  closing.end_time = end_text ? *end_text : format_epoch_ms_utc(now_ms).value_or("1970-01-01T00:00:00+00:00");
  closing.duration_seconds = closing.duration_ms / 1000;
  return closing;
}

std::string repaired_zombies_line(std::int64_t count) {
  return fmt::format("[DB] Repaired {} zombie time entr{} with finalized end_time", count, entry_suffix(count));
}

std::string recovered_open_entries_line(std::int64_t count) {
  return fmt::format("[DB] Recovered {} open time entr{} on startup (closed to last checkpoint)", count,
                     entry_suffix(count));
}

}  // namespace zendaro
