#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "models/record_fields.hpp"

namespace zendaro {

// One planner task of `tasks`: its title, project, estimate, day, slot and status.
struct TaskRow {
  std::string id;
  std::string user_id;
  std::optional<std::string> project_id;
  std::string title;
  std::optional<std::string> done_at;
  std::optional<std::int64_t> estimate_minutes;
  std::optional<std::string> archived_at;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> planned_date;
  std::optional<std::string> start_time;
  std::optional<std::string> end_time;
  std::string status = "todo";
  std::int64_t position = 0;
};

// Column order is the JSON key order. An insert names the row's own values; status and position
// take the table's defaults.
using TaskField = Field<TaskRow, std::string, std::optional<std::string>, std::optional<std::int64_t>, std::int64_t>;
inline constexpr std::array<TaskField, 14> kTaskFields = {{
    {"id", &TaskRow::id, kInserted},
    {"user_id", &TaskRow::user_id, kInserted},
    {"project_id", &TaskRow::project_id, kInserted},
    {"title", &TaskRow::title, kInserted},
    {"done_at", &TaskRow::done_at},
    {"estimate_minutes", &TaskRow::estimate_minutes, kInserted},
    {"archived_at", &TaskRow::archived_at},
    {"created_at", &TaskRow::created_at, kInserted},
    {"updated_at", &TaskRow::updated_at, kInserted},
    {"planned_date", &TaskRow::planned_date},
    {"start_time", &TaskRow::start_time},
    {"end_time", &TaskRow::end_time},
    {"status", &TaskRow::status},
    {"position", &TaskRow::position},
}};
template <>
struct RecordInfo<TaskRow> {
  static constexpr std::string_view kName = "TaskRow";
  static constexpr const auto& kFields = kTaskFields;
};

}  // namespace zendaro
