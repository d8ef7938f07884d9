#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>

#include "models/record_fields.hpp"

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

// Column order is the JSON key order; both nullable keys are always written, as null when absent.
// Strict on the five texts; the others read as absent (trigger_enabled as on) when NULL or of
// another storage class.
using AppRuleField = Field<AppRuleRow, std::string, std::optional<std::string>, bool>;
inline constexpr std::array<AppRuleField, 8> kAppRuleFields = {{
    {"id", &AppRuleRow::id},
    {"user_id", &AppRuleRow::user_id},
    {"app_name", &AppRuleRow::app_name},
    {"exe_path", &AppRuleRow::exe_path, kLenient},
    {"trigger_enabled", &AppRuleRow::trigger_enabled, kLenient},
    {"created_at", &AppRuleRow::created_at},
    {"updated_at", &AppRuleRow::updated_at},
    {"project_id", &AppRuleRow::project_id, kLenient},
}};
template <>
struct RecordInfo<AppRuleRow> {
  static constexpr std::string_view kName = "AppRuleRow";
  static constexpr const auto& kFields = kAppRuleFields;
};

}  // namespace zendaro
