#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "models/time_entry_row.hpp"
#include "repositories/time_entry_repository.hpp"
#include "util/time.hpp"

namespace zendaro {

// Epoch milliseconds as a native time text (UTC, +00:00, a fraction only when not zero), or
// none for an instant the program's timestamps cannot hold.
std::optional<std::string> ms_to_rfc3339(std::int64_t ms);

// A start as the page asks for it; every field may be absent.
struct StartEntryRequest {
  std::optional<std::string> project_id;
  std::optional<std::string> entry_type;
  std::optional<std::string> start_time;
  std::optional<std::string> template_id;
};

namespace time_entry_service {

// Starts the owner's new running entry in one immediate transaction: links (or makes) its
// project, finalizes the owner's stale rows, closes every open entry at its last checkpoint,
// inserts the entry and its counters row, and reads it back before committing, so an error
// always means nothing changed. created_at, date_local and start_at come from `now`.
Result<TimeEntryRow> start_entry(db::SqliteConnection& connection, std::string_view owner,
                                 const StartEntryRequest& request, time::Timestamp now);

// Writes the given columns of the owner's entry as given, then updated_at; an id the owner has
// no entry under changes nothing.
Status patch_entry(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                   const time_entry_repository::TimeEntryPatch& patch, time::Timestamp now);

Result<std::vector<TimeEntryRow>> entries_in_days(db::SqliteConnection& connection, std::string_view owner,
                                                  std::string_view first_day, std::string_view last_day);
// The entries of the local day `now` falls on.
Result<std::vector<TimeEntryRow>> entries_of_today(db::SqliteConnection& connection, std::string_view owner,
                                                   time::Timestamp now);
Result<std::optional<TimeEntryRow>> active_entry(db::SqliteConnection& connection, std::string_view owner);

}  // namespace time_entry_service

}  // namespace zendaro
