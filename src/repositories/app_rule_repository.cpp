/*
 * Stores and edits the autostart rules of an owner. Reads map rows by position onto AppRuleRow,
 * and writes report how many rows they touched. Each statement on an existing rule matches both id
 * and owner, so another owner's rule behaves like a missing one. update_fields marks the rule for
 * sync, while set_project leaves the sync columns alone.
 */
#include "repositories/app_rule_repository.hpp"

#include <fmt/format.h>

#include "repositories/bound_statement.hpp"

namespace zendaro::app_rule_repository {

namespace {

using record_fields::select_list;

const std::string& list_sql() {
  // Sorted by updated_at, which set_project does not touch, so assigning a project leaves a rule's
  // place in the list unchanged.
  static const std::string sql = fmt::format(
      "SELECT {} FROM autostart_rules WHERE user_id = ?1 ORDER BY updated_at DESC", select_list<AppRuleRow>());
  return sql;
}
const std::string& find_sql() {
  static const std::string sql =
      fmt::format("SELECT {} FROM autostart_rules WHERE id = ?1 AND user_id = ?2", select_list<AppRuleRow>());
  return sql;
}
// Raises sync_version and clears synced even when the new values equal the stored ones.
constexpr std::string_view kUpdate =
    "UPDATE autostart_rules SET app_name = ?1, exe_path = ?2, trigger_enabled = ?3, updated_at = ?4, synced = 0, "
    "sync_version = sync_version + 1 WHERE id = ?5 AND user_id = ?6";
// ?6 fills both created_at and updated_at, so a new rule starts with equal stamps.
constexpr std::string_view kInsert =
    "INSERT INTO autostart_rules (id, user_id, app_name, exe_path, trigger_enabled, created_at, updated_at, synced, "
    "sync_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, 0, 1)";
constexpr std::string_view kDelete = "DELETE FROM autostart_rules WHERE id = ?1 AND user_id = ?2";
constexpr std::string_view kSetProject = "UPDATE autostart_rules SET project_id = ?1 WHERE id = ?2 AND user_id = ?3";

// Turns the switch into the integer 1 or 0 that is bound for trigger_enabled.
std::int64_t flag(bool on) { return on ? 1 : 0; }

}  // namespace

Result<AppRuleRow> map_rule_row(const db::Statement& row) { return read_fields<AppRuleRow>(row); }

Result<std::vector<AppRuleRow>> list(db::SqliteConnection& connection, std::string_view owner) {
  auto statement = prepare_bound(connection, list_sql(), owner);
  if (!statement) return fail(statement.error());
  return collect_rows<AppRuleRow>(*statement);
}

Result<std::optional<AppRuleRow>> find(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto statement = prepare_bound(connection, find_sql(), id, owner);
  if (!statement) return fail(statement.error());
  return find_one<AppRuleRow>(*statement);
}

// A result of 0 means no rule has this id for this owner; it is not reported as a failure.
Result<std::int64_t> update_fields(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                                   const RuleFields& fields, std::string_view now) {
  return run_bound(connection, kUpdate, fields.app_name, fields.exe_path, flag(fields.trigger_enabled), now, id,
                   owner);
}

Status insert(db::SqliteConnection& connection, std::string_view owner, std::string_view id, const RuleFields& fields,
              std::string_view now) {
  return done(run_bound(connection, kInsert, id, owner, fields.app_name, fields.exe_path,
                        flag(fields.trigger_enabled), now));
}

// False means nothing matched the id and owner, while a statement that could not run comes back as
// a failure.
Result<bool> remove(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto removed = run_bound(connection, kDelete, id, owner);
  if (!removed) return fail(removed.error());
  return *removed > 0;
}

// An empty project_id is bound as it is, which clears the rule's project.
Result<std::int64_t> set_project(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                                 const std::optional<std::string>& project_id) {
  return run_bound(connection, kSetProject, project_id, id, owner);
}

}  // namespace zendaro::app_rule_repository
