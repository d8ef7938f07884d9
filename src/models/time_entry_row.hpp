#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errors/error.hpp"
#include "models/record_fields.hpp"

namespace zendaro {

// One tracked session as every time-entry command answers it.
struct TimeEntryRow {
  std::string id;
  std::string user_id;
  std::optional<std::string> project_id;
  std::string entry_type;
  std::optional<std::string> date_local;
  std::string start_time;
  std::optional<std::string> end_time;
  std::optional<std::int64_t> duration;
  bool is_active = false;
  std::optional<std::string> last_activity_at;
  std::int64_t productive_time = 0;
  std::int64_t idle_time = 0;
  std::optional<std::string> note;
  std::optional<std::string> tags;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> status;
  std::optional<std::string> last_heartbeat_at;
  std::int64_t total_seconds = 0;
  std::int64_t productive_seconds = 0;
  std::int64_t idle_seconds = 0;
  std::int64_t break_time = 0;
  std::optional<std::string> template_id;
  std::int64_t context_switches_count = 0;

  bool operator==(const TimeEntryRow&) const = default;
};

// The columns a row read selects, in the record's key order.
inline constexpr std::array<std::string_view, 24> kTimeEntryColumns = {
    "id",          "user_id",           "project_id",    "entry_type",         "date_local",
    "start_time",  "end_time",          "duration",      "is_active",          "last_activity_at",
    "productive_time", "idle_time",     "note",          "tags",               "created_at",
    "updated_at",  "status",            "last_heartbeat_at", "total_seconds",  "productive_seconds",
    "idle_seconds", "break_time",       "template_id",   "context_switches_count"};

// "id, user_id, ...": the select list of kTimeEntryColumns.
const std::string& time_entry_select_list();

// Keys in kTimeEntryColumns order; absent values are null.
void to_json(nlohmann::ordered_json& out, const TimeEntryRow& row);

// Strict for the columns the record cannot do without (a NULL or another storage class fails the
// read with the storage layer's conversion text), tolerant for the tracking bookkeeping columns
// older builds left NULL or mistyped: those read as absent or 0.
Result<TimeEntryRow> map_row(const RowCells& row);

}  // namespace zendaro
