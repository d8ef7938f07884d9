#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace zendaro {

// One auto-start rule of `autostart_rules`: when this app comes to the front, start tracking.
// `project_id` is local only: none (or an id naming no project) means the selected project.
struct AppRuleRow {
  std::string id;
  std::string user_id;
  std::string app_name;
  std::optional<std::string> exe_path;
  bool trigger_enabled = true;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> project_id;
};

// Both nullable keys are always written, as null when absent.
void to_json(nlohmann::ordered_json& out, const AppRuleRow& row);

}  // namespace zendaro
