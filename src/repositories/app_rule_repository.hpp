#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "models/app_rule.hpp"

namespace zendaro {

// All SQL of `autostart_rules`. Each write is one statement on the connection the caller holds.
namespace app_rule_repository {

// By position: id, user_id, app_name, exe_path, trigger_enabled, created_at, updated_at,
// project_id. The texts other than the two nullable ones are required; a path or project of
// another storage class reads as none, a switch that is not an integer as on.
Result<AppRuleRow> map_rule_row(const db::Statement& row);

// The owner's rules, the most recently changed first.
Result<std::vector<AppRuleRow>> list(db::SqliteConnection& connection, std::string_view owner);
Result<std::optional<AppRuleRow>> find(db::SqliteConnection& connection, std::string_view owner, std::string_view id);

struct RuleFields {
  std::string app_name;
  std::optional<std::string> exe_path;
  bool trigger_enabled = true;
};
// The synced fields of an existing rule, marked as a local change; its creation stamp and
// project stay. Rows changed.
Result<std::int64_t> update_fields(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                                   const RuleFields& fields, std::string_view now);
// A new rule with no project, created and changed now.
Status insert(db::SqliteConnection& connection, std::string_view owner, std::string_view id, const RuleFields& fields,
              std::string_view now);
// Whether a row went.
Result<bool> remove(db::SqliteConnection& connection, std::string_view owner, std::string_view id);
// The project column alone: the change stamp stays, so nothing is queued for upload. Rows
// changed.
Result<std::int64_t> set_project(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                                 const std::optional<std::string>& project_id);

}  // namespace app_rule_repository

}  // namespace zendaro
