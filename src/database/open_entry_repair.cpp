/*
 * Turns time entries that still look running into finished ones, using what each row last
 * recorded. recover_open_time_entries_in first finalizes rows that already have an end time, then
 * reads the open rows into memory and passes each to plan_open_entry_closing, which works out the
 * closing without touching the database. The helpers reduce the overlapping start and duration
 * columns to one start and one duration in milliseconds, and clamp where 64 bits would overflow.
 */
#include "database/open_entry_repair.hpp"

#include <fmt/format.h>

#include <chrono>
#include <limits>

#include "util/log.hpp"
#include "util/time.hpp"

#include <vector>

namespace zendaro::db {

namespace {

// The ends that saturating arithmetic clamps to. Both lie far outside the writable range below, so
// a clamped instant never turns into a date.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
// 0000-01-01T00:00:00.000Z and 9999-12-31T23:59:59.999Z: the years RFC 3339 can write.
constexpr std::int64_t kFirstWritableMs = -62'167'219'200'000;
constexpr std::int64_t kLastWritableMs = 253'402'300'799'999;

std::string_view entry_suffix(std::int64_t count) { return count == 1 ? "y" : "ies"; }

// The program's instants are nanoseconds since 1970, which reach from 1677 to 2262; a stamp
// outside those years would overflow while being read.
bool readable_year(std::string_view text) {
  // Keeps the loop below from indexing past the end of a short text.
  if (text.size() < 4) return false;
  int year = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    year = year * 10 + (text[i] - '0');
  }
  // 64-bit nanoseconds cover 1677 and 2262 only in part, so both years are refused whole.
  return year >= 1678 && year <= 2261;
}

}  // namespace

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  // An addition overflows only when both numbers have the same sign, so the sign of b alone picks
  // the end: kMax plus 1 stays kMax, kMin plus -1 stays kMin.
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? kMax : kMin;
  return sum;
}

std::optional<std::int64_t> open_entry_start_ms(const OpenEntryReading& row) {
  // A stored integer wins even if start_time names another instant, and 0 counts as set.
  if (row.start_at) return row.start_at;
  if (!readable_year(row.start_time)) return std::nullopt;
  auto parsed = time::parse_rfc3339(row.start_time);
  if (!parsed) return std::nullopt;
  return time::to_epoch_ms(*parsed);
}

std::int64_t recorded_duration_ms(std::optional<std::int64_t> duration_ms, std::optional<std::int64_t> duration) {
  // Zero or less counts as not recorded, and the seconds decide instead: duration_ms 0 with
  // duration 90 gives 90000.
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
  // floor rounds towards the past, so an instant before 1970 still gets a time of day that is not
  // negative: -1 ms becomes 1969-12-31 at 23:59:59.999.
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
  // A start of 1700000000000 with 90500 ms recorded ends at 1700000090500, written as
  // 2023-11-14T22:14:50.500+00:00, and duration_seconds becomes 90 because the division drops the
  // half second.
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

Status recover_open_time_entries_in(SqliteConnection& db) {
  // The WHERE clause guarantees an end_time, so both stamps take the entry's own end and not the
  // moment of the repair.
  if (auto zombies = db.exec(
          "UPDATE time_entries SET is_active = 0, status = 'FINALIZED', "
          "updated_at = COALESCE(end_time, updated_at), "
          "last_heartbeat_at = COALESCE(end_time, last_heartbeat_at, updated_at) "
          "WHERE end_time IS NOT NULL AND (COALESCE(is_active, 0) != 0 OR status = 'RUNNING')");
      !zombies)
    return zombies;
  if (const std::int64_t finalized = db.changes(); finalized > 0) log::info("{}", repaired_zombies_line(finalized));

  // The rows are collected first so that the SELECT is finished before the UPDATE changes the very
  // column it filters on.
  std::vector<OpenEntryReading> open_rows;
  {
    // typeof() tells a stored integer from a real or a text, which do not count as one.
    auto stmt = db.prepare(
        "SELECT id, start_time, "
        "CASE WHEN typeof(start_at) = 'integer' THEN start_at END, "
        "CASE WHEN typeof(duration_ms) = 'integer' THEN duration_ms END, "
        "CASE WHEN typeof(duration) = 'integer' THEN duration END "
        "FROM time_entries WHERE end_time IS NULL");
    if (!stmt) return fail(stmt.error());
    while (true) {
      auto row = stmt->step();
      if (!row) return fail(row.error());
      if (!*row) break;
      auto id = stmt->text(0);
      auto start_time = stmt->text(1);
      if (!id || !start_time)
        return fail(Error::database("Invalid column type Null for an open time entry's id or start_time"));
      // A CASE without ELSE yields NULL, so a column holding a real or a text arrives here as
      // null, just like an empty one.
      auto integer = [&](int column) -> std::optional<std::int64_t> {
        if (stmt->is_null(column)) return std::nullopt;
        return stmt->int64(column);
      };
      open_rows.push_back({std::move(*id), std::move(*start_time), integer(2), integer(3), integer(4)});
    }
  }

  // Recorded values are kept where they say more: a start_at or end_at already present stays, and
  // a duration is only raised, so a stored 120 survives a computed 90.
  auto update = db.prepare(
      "UPDATE time_entries SET start_at = COALESCE(start_at, ?2), end_at = COALESCE(end_at, ?3), end_time = ?4, "
      "duration = CASE WHEN duration IS NULL OR duration < ?5 THEN ?5 ELSE duration END, "
      "total_seconds = CASE WHEN total_seconds < ?5 THEN ?5 ELSE total_seconds END, "
      "duration_ms = CASE WHEN duration_ms < ?6 THEN ?6 ELSE duration_ms END, "
      "is_active = 0, status = 'FINALIZED', updated_at = ?4, last_heartbeat_at = ?4 "
      "WHERE id = ?1 AND end_time IS NULL");
  if (!update) return fail(update.error());
  std::int64_t recovered = 0;
  // Read once, so rows that need the fallback end all get the same one.
  const std::int64_t now_ms = time::now_epoch_ms();
  for (const auto& row : open_rows) {
    const auto closing = plan_open_entry_closing(row, now_ms);
    if (!closing) continue;
    // SQLite refuses new bindings on a statement that has been stepped, so each round resets it
    // first.
    Status ran = update->reset();
    if (ran) ran = update->bind(1, closing->id);
    if (ran) ran = update->bind(2, closing->start_ms);
    if (ran) ran = update->bind(3, closing->end_ms);
    if (ran) ran = update->bind(4, closing->end_time);
    if (ran) ran = update->bind(5, closing->duration_seconds);
    if (ran) ran = update->bind(6, closing->duration_ms);
    if (ran) ran = update->run();
    if (!ran) return ran;
    ++recovered;
  }
  if (recovered > 0) log::info("{}", recovered_open_entries_line(recovered));
  return {};
}

}  // namespace zendaro::db
