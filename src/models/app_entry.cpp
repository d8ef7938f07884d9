/*
 * Writes an app's affinity record as JSON; each project's seconds go through
 * record_fields::to_object, and with no projects the list is still written, as an empty array.
 */
#include "models/app_entry.hpp"

namespace zendaro {

void to_json(nlohmann::ordered_json& out, const AppProjectAffinity& affinity) {
  out = nlohmann::ordered_json::object();
  nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
  for (const auto& pair : affinity.app_seconds_by_project) pairs.push_back(record_fields::to_object(pair));
  out["app_seconds_by_project"] = std::move(pairs);
  out["current_project_seconds"] = affinity.current_project_seconds;
  out["lookback_days"] = affinity.lookback_days;
}

}  // namespace zendaro
