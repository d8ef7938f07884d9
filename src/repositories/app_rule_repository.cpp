#include "repositories/app_rule_repository.hpp"

#include "models/cell_reads.hpp"
#include "repositories/bound_statement.hpp"

namespace zendaro::app_rule_repository {

namespace {

constexpr std::string_view kList =
    "SELECT id, user_id, app_name, exe_path, trigger_enabled, created_at, updated_at, project_id "
    "FROM autostart_rules WHERE user_id = ?1 ORDER BY updated_at DESC";
constexpr std::string_view kFind =
    "SELECT id, user_id, app_name, exe_path, trigger_enabled, created_at, updated_at, project_id "
    "FROM autostart_rules WHERE id = ?1 AND user_id = ?2";
constexpr std::string_view kUpdate =
    "UPDATE autostart_rules SET app_name = ?1, exe_path = ?2, trigger_enabled = ?3, updated_at = ?4, synced = 0, "
    "sync_version = sync_version + 1 WHERE id = ?5 AND user_id = ?6";
constexpr std::string_view kInsert =
    "INSERT INTO autostart_rules (id, user_id, app_name, exe_path, trigger_enabled, created_at, updated_at, synced, "
    "sync_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, 0, 1)";
constexpr std::string_view kDelete = "DELETE FROM autostart_rules WHERE id = ?1 AND user_id = ?2";
constexpr std::string_view kSetProject = "UPDATE autostart_rules SET project_id = ?1 WHERE id = ?2 AND user_id = ?3";

std::int64_t flag(bool on) { return on ? 1 : 0; }

Result<std::optional<AppRuleRow>> first_row(db::Statement& statement) {
  auto found = statement.step();
  if (!found) return fail(found.error());
  if (!*found) return std::optional<AppRuleRow>{};
  auto row = map_rule_row(statement);
  if (!row) return fail(row.error());
  return std::optional<AppRuleRow>(std::move(*row));
}

}  // namespace

Result<AppRuleRow> map_rule_row(const db::Statement& row) {
  struct Text {
    int index;
    std::string_view name;
    std::string AppRuleRow::*member;
  };
  static constexpr Text kTexts[] = {
      {0, "id", &AppRuleRow::id},
      {1, "user_id", &AppRuleRow::user_id},
      {2, "app_name", &AppRuleRow::app_name},
      {5, "created_at", &AppRuleRow::created_at},
      {6, "updated_at", &AppRuleRow::updated_at},
  };
  AppRuleRow out;
  for (const auto& column : kTexts) {
    auto value = cells::text({row.cell(column.index), column.index, column.name});
    if (!value) return fail(value.error());
    out.*column.member = std::move(*value);
  }
  out.exe_path = cells::text_or_none(row.cell(3));
  out.trigger_enabled = cells::integer_or(row.cell(4), 1) != 0;
  out.project_id = cells::text_or_none(row.cell(7));
  return out;
}

Result<std::vector<AppRuleRow>> list(db::SqliteConnection& connection, std::string_view owner) {
  auto statement = prepare_bound(connection, kList, owner);
  if (!statement) return fail(statement.error());
  std::vector<AppRuleRow> out;
  while (true) {
    auto row = first_row(*statement);
    if (!row) return fail(row.error());
    if (!*row) return out;
    out.push_back(std::move(**row));
  }
}

Result<std::optional<AppRuleRow>> find(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto statement = prepare_bound(connection, kFind, id, owner);
  if (!statement) return fail(statement.error());
  return first_row(*statement);
}

Result<std::int64_t> update_fields(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                                   const RuleFields& fields, std::string_view now) {
  return run_bound(connection, kUpdate, fields.app_name, fields.exe_path, flag(fields.trigger_enabled), now, id,
                   owner);
}

Status insert(db::SqliteConnection& connection, std::string_view owner, std::string_view id, const RuleFields& fields,
              std::string_view now) {
  auto ran = run_bound(connection, kInsert, id, owner, fields.app_name, fields.exe_path, flag(fields.trigger_enabled),
                       now);
  if (!ran) return fail(ran.error());
  return {};
}

Result<bool> remove(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto removed = run_bound(connection, kDelete, id, owner);
  if (!removed) return fail(removed.error());
  return *removed > 0;
}

Result<std::int64_t> set_project(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                                 const std::optional<std::string>& project_id) {
  return run_bound(connection, kSetProject, project_id, id, owner);
}

}  // namespace zendaro::app_rule_repository
