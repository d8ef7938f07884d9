#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro::db {

// One time entry still open (no end_time) as the repair reads it. The integer columns are
// set only when SQLite holds an integer there.
struct OpenEntryReading {
  std::string id;
  std::string start_time;
  std::optional<std::int64_t> start_at;
  std::optional<std::int64_t> duration_ms;
  std::optional<std::int64_t> duration;
};

// How one open entry gets closed: at its start plus its last recorded duration.
struct OpenEntryClosing {
  std::string id;
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  std::string end_time;
  std::int64_t duration_seconds = 0;
  std::int64_t duration_ms = 0;

  bool operator==(const OpenEntryClosing&) const = default;
};

// start_at, else start_time read as RFC 3339; none when neither gives an instant.
std::optional<std::int64_t> open_entry_start_ms(const OpenEntryReading& row);
// duration_ms when at least 1, else max(duration, 0) seconds, else 0; saturating.
std::int64_t recorded_duration_ms(std::optional<std::int64_t> duration_ms, std::optional<std::int64_t> duration);
// "2023-11-14T22:14:50.500+00:00" (milliseconds only when not zero); none outside years 0000-9999.
std::optional<std::string> format_epoch_ms_utc(std::int64_t ms);
std::int64_t saturating_add(std::int64_t a, std::int64_t b);
// The closing of one row, or none when its start cannot be told (it then stays open). An
// end that is no date falls back to now_ms.
std::optional<OpenEntryClosing> plan_open_entry_closing(const OpenEntryReading& row, std::int64_t now_ms);

std::string repaired_zombies_line(std::int64_t count);
std::string recovered_open_entries_line(std::int64_t count);

// Finalizes rows that have an end time but still claim to run, then closes every open row at
// its start plus its recorded duration. Statements commit one by one: a failure keeps what
// was repaired and leaves the rest for the next start.
Status recover_open_time_entries_in(SqliteConnection& db);

}  // namespace zendaro::db
