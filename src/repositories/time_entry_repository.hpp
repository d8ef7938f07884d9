#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/open_entry_repair.hpp"
#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "models/time_entry_row.hpp"

namespace zendaro {

// The only SQL of time_entries. Every statement names the owner, so one profile's commands
// never read or write another owner's rows; each works on a connection the caller holds, inside
// the caller's transaction when there is one.
// The storage layer's answer for an id the owner has no entry under.
inline constexpr std::string_view kNoEntryRows = "Query returned no rows";

namespace time_entry_repository {

Result<std::optional<TimeEntryRow>> find(db::SqliteConnection& connection, std::string_view id,
                                         std::string_view owner);
// Entries whose local day (date_local, else the local date of start_time) lies in [first, last],
// compared as text; newest start first. One unreadable row fails the whole read.
Result<std::vector<TimeEntryRow>> in_days(db::SqliteConnection& connection, std::string_view owner,
                                          std::string_view first, std::string_view last);
// The owner's newest entry without an end, whatever is_active and status say.
Result<std::optional<TimeEntryRow>> open_entry(db::SqliteConnection& connection, std::string_view owner);

// Rows with an end that still read as running become finalized at their end.
Status finalize_stale(db::SqliteConnection& connection, std::string_view owner);
// The owner's rows without an end, their integers read only when SQLite holds integers there.
Result<std::vector<db::OpenEntryReading>> open_entries(db::SqliteConnection& connection, std::string_view owner);
// Closes one open row at the planned end; never lowers a count, keeps a start_at or end_at it has.
Status close_open(db::SqliteConnection& connection, std::string_view owner, const db::OpenEntryClosing& closing);

struct NewTimeEntry {
  std::string id;
  std::string user_id;
  std::optional<std::string> project_id;
  std::string entry_type;
  std::string date_local;
  std::string start_time;
  std::string now;
  std::optional<std::string> template_id;
  std::int64_t start_at = 0;
};
Status insert(db::SqliteConnection& connection, const NewTimeEntry& entry);

// A patch: each given value is written as given, in the fixed column order, then updated_at.
struct TimeEntryPatch {
  std::optional<std::string> end_time;
  std::optional<std::int64_t> duration;
  std::optional<bool> is_active;
  std::optional<std::int64_t> productive_time;
  std::optional<std::int64_t> idle_time;
  std::optional<std::string> last_activity_at;
  std::optional<std::int64_t> total_seconds;
  std::optional<std::int64_t> productive_seconds;
  std::optional<std::int64_t> idle_seconds;
  std::optional<std::int64_t> break_time;
  std::optional<std::string> status;
  std::optional<std::string> last_heartbeat_at;
};
Status patch(db::SqliteConnection& connection, std::string_view id, std::string_view owner,
             const TimeEntryPatch& patch, std::string_view now);

// ---- the checkpoint's reads and writes ---------------------------------------------------------

// What a checkpoint needs of the stored row before it writes.
struct CheckpointBase {
  std::string user_id;
  std::string start_time;
  std::optional<std::int64_t> start_at;
  std::optional<std::int64_t> end_at;
  std::optional<std::string> end_time;
  std::optional<std::int64_t> duration;
  std::int64_t productive_time = 0;
  std::int64_t idle_time = 0;
  std::int64_t break_time = 0;
  std::int64_t is_active = 0;
  std::optional<std::string> project_id;
  // Seconds already in the project's totals: duration, productive, idle, break.
  std::int64_t rollup[4] = {0, 0, 0, 0};
};
// None when the owner has no entry with this id.
Result<std::optional<CheckpointBase>> checkpoint_base(db::SqliteConnection& connection, std::string_view id,
                                                      std::string_view owner);
// A row with an end that still reads as running becomes finalized at its end.
Status finalize_at_end(db::SqliteConnection& connection, std::string_view id, std::string_view owner);

// Every column a checkpoint writes; an absent value leaves its column as it is.
struct CheckpointWrite {
  std::optional<std::int64_t> duration;
  std::optional<std::int64_t> productive_time;
  std::optional<std::int64_t> idle_time;
  std::int64_t break_time = 0;
  std::optional<std::string> end_time;
  std::optional<std::string> last_activity_at;
  std::optional<std::int64_t> is_active;
  std::string status;
  std::string now;
  std::int64_t total_seconds = 0;
  std::int64_t productive_seconds = 0;
  std::int64_t idle_seconds = 0;
  std::optional<std::int64_t> context_switches_count;
  std::optional<std::int64_t> start_at;
  std::optional<std::int64_t> end_at;
  std::int64_t duration_ms = 0;
  std::int64_t productive_ms = 0;
  std::int64_t idle_ms = 0;
  std::int64_t break_ms = 0;
  // The seconds now counted in the project's totals.
  std::int64_t rollup[4] = {0, 0, 0, 0};
};
Status write_checkpoint(db::SqliteConnection& connection, std::string_view id, std::string_view owner,
                        const CheckpointWrite& write);

// ---- projects as the start links them ---------------------------------------------------------

// True when this owner deleted the project on this device: a tombstone and no row.
Result<bool> project_is_deleted(db::SqliteConnection& connection, std::string_view project_id,
                                std::string_view owner);
// The project's owner, or none when no project has this id.
Result<std::optional<std::string>> project_owner(db::SqliteConnection& connection, std::string_view project_id);
// An active, unbilled project named after its id, for an id the page knows and the store does not.
Status insert_placeholder_project(db::SqliteConnection& connection, std::string_view project_id,
                                  std::string_view owner, std::string_view now);

}  // namespace time_entry_repository

}  // namespace zendaro
