#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "database/sqlite.hpp"
#include "models/app_rule.hpp"
#include "models/record_fields.hpp"
#include "errors/error.hpp"
#include "util/time.hpp"

namespace zendaro {

struct AppRuleRequest {
  std::optional<std::string> id;  // none: a new rule
  std::string app_name;
  std::optional<std::string> exe_path;
  bool trigger_enabled = true;
};

// The upsert command's parameters, in order, under the camelCase of each name.
using AppRuleRequestField = Field<AppRuleRequest, std::optional<std::string>, std::string, bool>;
inline constexpr std::array<AppRuleRequestField, 4> kAppRuleRequestFields = {{
    {"id", &AppRuleRequest::id},
    {"app_name", &AppRuleRequest::app_name},
    {"exe_path", &AppRuleRequest::exe_path},
    {"trigger_enabled", &AppRuleRequest::trigger_enabled},
}};
template <>
struct RecordInfo<AppRuleRequest> {
  static constexpr std::string_view kName = "AppRuleRequest";
  static constexpr const auto& kFields = kAppRuleRequestFields;
};

// The auto-start rules of the owner on the locked profile connection. The rule itself (name,
// path, switch) is synced; the project it starts is local only and never moves its change stamp.
namespace app_rules {

Result<std::vector<AppRuleRow>> list_rules(db::SqliteConnection& connection, const std::string& owner);
// Updates the rule with the id (created stamp and project kept), else inserts it; an id another
// owner holds fails on the key. Name and path are trimmed, a blank path stored as none; an empty
// name is the editors' concern.
Result<AppRuleRow> upsert_rule(db::SqliteConnection& connection, const std::string& owner,
                                    const AppRuleRequest& request, time::Timestamp now);
// An unknown id, or another owner's, changes nothing and is no failure.
Result<void> delete_rule(db::SqliteConnection& connection, const std::string& owner, const std::string& id);
// Trimmed; blank or none stores none (the selected project). Whether the owner has the rule.
Result<bool> set_rule_project(db::SqliteConnection& connection, const std::string& owner, const std::string& id,
                                   const std::optional<std::string>& project_id);

}  // namespace app_rules

}  // namespace zendaro
