/*
 * Builds an auto-start rule's JSON by hand; ordered_json keeps insertion order, so the assignments
 * must stay in the order of kAppRuleFields.
 */
#include "models/app_rule.hpp"

#include "models/json_fields.hpp"

namespace zendaro {

void to_json(nlohmann::ordered_json& out, const AppRuleRow& row) {
  out = nlohmann::ordered_json::object();
  out["id"] = row.id;
  out["user_id"] = row.user_id;
  out["app_name"] = row.app_name;
  out["exe_path"] = or_null(row.exe_path);
  out["trigger_enabled"] = row.trigger_enabled;
  out["created_at"] = row.created_at;
  out["updated_at"] = row.updated_at;
  out["project_id"] = or_null(row.project_id);
}

}  // namespace zendaro
