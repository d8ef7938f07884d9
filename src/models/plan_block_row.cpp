/*
 * Writes a plan block as JSON; the columns replace `out` as a whole, so the checklist must be
 * added after them.
 */
#include "models/plan_block_row.hpp"

namespace zendaro {

void to_json(nlohmann::ordered_json& out, const PlanBlockRow& row) {
  out = record_fields::to_object(row);
  nlohmann::ordered_json tasks = nlohmann::ordered_json::array();
  for (const TaskRow& task : row.tasks) tasks.push_back(record_fields::to_object(task));
  out["tasks"] = std::move(tasks);
}

}  // namespace zendaro
