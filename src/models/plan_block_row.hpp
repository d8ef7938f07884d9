#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "models/record_fields.hpp"
#include "models/task_row.hpp"

namespace zendaro {

// One planned time block of `plan_blocks` with its checklist, in checklist order.
struct PlanBlockRow {
  std::string id;
  std::string user_id;
  std::optional<std::string> project_id;
  std::string title;
  std::string start_time;
  std::string end_time;
  std::string source = "zendaro";
  std::optional<std::string> feed_id;
  std::optional<std::string> external_id;
  std::string created_at;
  std::string updated_at;
  // Not a column: read by its own query, answered as the last key.
  std::vector<TaskRow> tasks;
};

// The columns, in JSON key order; a block made here leaves the feed keys NULL.
using PlanBlockField = Field<PlanBlockRow, std::string, std::optional<std::string>>;
inline constexpr std::array<PlanBlockField, 11> kPlanBlockFields = {{
    {"id", &PlanBlockRow::id, kInserted},
    {"user_id", &PlanBlockRow::user_id, kInserted},
    {"project_id", &PlanBlockRow::project_id, kInserted},
    {"title", &PlanBlockRow::title, kInserted},
    {"start_time", &PlanBlockRow::start_time, kInserted},
    {"end_time", &PlanBlockRow::end_time, kInserted},
    {"source", &PlanBlockRow::source, kInserted},
    {"feed_id", &PlanBlockRow::feed_id},
    {"external_id", &PlanBlockRow::external_id},
    {"created_at", &PlanBlockRow::created_at, kInserted},
    {"updated_at", &PlanBlockRow::updated_at, kInserted},
}};
template <>
struct RecordInfo<PlanBlockRow> {
  static constexpr std::string_view kName = "PlanBlockRow";
  static constexpr const auto& kFields = kPlanBlockFields;
};

// The 11 columns in field order, then "tasks".
void to_json(nlohmann::ordered_json& out, const PlanBlockRow& row);

}  // namespace zendaro
