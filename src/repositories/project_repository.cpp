#include "repositories/project_repository.hpp"

#include <fmt/format.h>

#include "models/cell_reads.hpp"
#include "repositories/bound_statement.hpp"
#include "repositories/seconds_bounds.hpp"

namespace zendaro::project_repository {

namespace {

constexpr std::string_view kFind =
    "SELECT id, user_id, name, color, description, icon, billing_method, rate, status, archived_at, created_at, "
    "updated_at, synced, sync_version, client_id FROM projects WHERE id = ?1 AND user_id = ?2";

// Newest first; projects made within one clock reading (a held clock, one sync batch) in the order
// they were made.
constexpr std::string_view kList =
    "SELECT id, user_id, name, color, description, icon, billing_method, rate, status, archived_at, created_at, "
    "updated_at, synced, sync_version, client_id FROM projects WHERE user_id = ?1 ORDER BY created_at DESC, rowid DESC";

constexpr std::string_view kIsTracked =
    "SELECT EXISTS (SELECT 1 FROM time_entries WHERE project_id = ?1 AND user_id = ?2 "
    "AND (COALESCE(is_active, 0) != 0 OR status = 'RUNNING' OR end_time IS NULL))";

constexpr std::string_view kInsert =
    "INSERT INTO projects (id, user_id, name, color, description, icon, billing_method, rate, status, archived_at, "
    "created_at, updated_at, synced, sync_version, client_id) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)";

constexpr std::string_view kInsertTotals =
    "INSERT INTO project_entries (id, project_id, duration, productive_time, idle_time, break_time, revenue, "
    "effective_hourly, created_at, updated_at) VALUES (?1, ?2, 0, 0, 0, 0, NULL, NULL, ?3, ?3)";

constexpr std::string_view kUpdate =
    "UPDATE projects SET name = ?3, color = ?4, description = ?5, icon = ?6, status = ?7, archived_at = ?8, "
    "billing_method = ?9, rate = ?10, updated_at = ?11 WHERE id = ?1 AND user_id = ?2";

constexpr std::string_view kSetClient =
    "UPDATE projects SET client_id = ?3, updated_at = ?4 WHERE id = ?1 AND user_id = ?2";

constexpr std::string_view kListTotals =
    "SELECT pe.id, pe.project_id, pe.duration, pe.productive_time, pe.idle_time, pe.break_time, pe.revenue, "
    "pe.effective_hourly, pe.created_at, pe.updated_at FROM project_entries pe "
    "JOIN projects p ON p.id = pe.project_id WHERE p.user_id = ?1 ORDER BY p.created_at DESC, p.rowid DESC";

// start_time is compared as stored text: RFC 3339 UTC stamps of one form sort in time order.
// The unary + keeps the planner off the user_id index, which would walk every entry of the owner
// once per project; by project_id each project reads only its own entries.
constexpr std::string_view kTray =
    "SELECT p.id, p.name FROM projects p "
    "LEFT JOIN time_entries te ON te.project_id = p.id AND +te.user_id = p.user_id "
    "WHERE p.user_id = ?1 AND p.status = 'active' "
    "GROUP BY p.id "
    "ORDER BY MAX(te.start_time) IS NULL, MAX(te.start_time) DESC, p.created_at DESC, p.rowid DESC "
    "LIMIT ?2";

// An entry with seconds out of range is left out of the sum rather than failing the delete.
const std::string& measure_sql() {
  static const std::string sql =
      fmt::format("SELECT COUNT(*), {} FROM time_entries WHERE user_id = ?1 AND project_id = ?2",
                  seconds_sql::bounded_sum("duration"));
  return sql;
}
constexpr std::string_view kDetachEntries =
    "UPDATE time_entries SET project_id = NULL, updated_at = ?3 WHERE user_id = ?1 AND project_id = ?2";
constexpr std::string_view kDetachAppEntries =
    "UPDATE app_entries SET project_id = NULL WHERE user_id = ?1 AND project_id = ?2";
constexpr std::string_view kDetachRules =
    "UPDATE autostart_rules SET project_id = NULL WHERE user_id = ?1 AND project_id = ?2";
constexpr std::string_view kDropUnsent =
    "DELETE FROM sync_outbox WHERE local_profile_id = ?1 AND entity_type = 'project' AND entity_id = ?2 "
    "AND operation = 'upsert' AND status IN ('pending', 'failed')";
constexpr std::string_view kDelete = "DELETE FROM projects WHERE id = ?2 AND user_id = ?1";
constexpr std::string_view kRestamp =
    "UPDATE sync_outbox SET created_at = ?3 WHERE local_profile_id = ?1 AND entity_type = 'project' "
    "AND entity_id = ?2 AND operation = 'delete' AND status = 'pending'";

cells::Column at(const db::Statement& row, int index, std::string_view name) { return {row.cell(index), index, name}; }

template <class T, class Map>
Result<std::vector<T>> collect(db::Statement& statement, Map map) {
  std::vector<T> out;
  while (true) {
    auto more = statement.step();
    if (!more) return fail(more.error());
    if (!*more) return out;
    auto row = map(statement);
    if (!row) return fail(row.error());
    out.push_back(std::move(*row));
  }
}

Status done(Result<std::int64_t> ran) {
  if (!ran) return fail(ran.error());
  return {};
}

}  // namespace

Result<ProjectRow> map_project_row(const db::Statement& row) {
  ProjectRow out;
  struct Strict {
    int index;
    std::string_view name;
    std::string ProjectRow::*member;
  };
  static constexpr Strict kStrict[] = {
      {0, "id", &ProjectRow::id},           {1, "user_id", &ProjectRow::user_id},
      {2, "name", &ProjectRow::name},       {3, "color", &ProjectRow::color},
      {6, "billing_method", &ProjectRow::billing_method}, {8, "status", &ProjectRow::status},
      {10, "created_at", &ProjectRow::created_at},        {11, "updated_at", &ProjectRow::updated_at},
  };
  for (const auto& column : kStrict) {
    auto value = cells::text(at(row, column.index, column.name));
    if (!value) return fail(value.error());
    out.*column.member = std::move(*value);
  }
  out.description = cells::text_or_none(row.cell(4));
  out.icon = cells::text_or_none(row.cell(5));
  out.rate = cells::real_or_none(row.cell(7));
  out.archived_at = cells::text_or_none(row.cell(9));
  out.synced = cells::integer_or(row.cell(12), 0);
  out.sync_version = cells::integer_or(row.cell(13), 1);
  out.client_id = cells::text_or_none(row.cell(14));
  return out;
}

Result<ProjectEntryRow> map_project_entry_row(const db::Statement& row) {
  ProjectEntryRow out;
  auto id = cells::text(at(row, 0, "id"));
  if (!id) return fail(id.error());
  auto project_id = cells::text(at(row, 1, "project_id"));
  if (!project_id) return fail(project_id.error());
  out.id = std::move(*id);
  out.project_id = std::move(*project_id);
  struct Count {
    int index;
    std::string_view name;
    std::int64_t ProjectEntryRow::*member;
  };
  static constexpr Count kCounts[] = {{2, "duration", &ProjectEntryRow::duration},
                                      {3, "productive_time", &ProjectEntryRow::productive_time},
                                      {4, "idle_time", &ProjectEntryRow::idle_time},
                                      {5, "break_time", &ProjectEntryRow::break_time}};
  for (const auto& column : kCounts) {
    auto value = cells::integer(at(row, column.index, column.name));
    if (!value) return fail(value.error());
    out.*column.member = *value;
  }
  out.revenue = cells::real_or_none(row.cell(6));
  out.effective_hourly = cells::real_or_none(row.cell(7));
  auto created = cells::text(at(row, 8, "created_at"));
  if (!created) return fail(created.error());
  auto updated = cells::text(at(row, 9, "updated_at"));
  if (!updated) return fail(updated.error());
  out.created_at = std::move(*created);
  out.updated_at = std::move(*updated);
  return out;
}

Result<std::optional<ProjectRow>> find(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto statement = prepare_bound(connection, kFind, id, owner);
  if (!statement) return fail(statement.error());
  auto found = statement->step();
  if (!found) return fail(found.error());
  if (!*found) return std::optional<ProjectRow>{};
  auto row = map_project_row(*statement);
  if (!row) return fail(row.error());
  return std::optional<ProjectRow>(std::move(*row));
}

Result<bool> is_tracked(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto statement = prepare_bound(connection, kIsTracked, id, owner);
  if (!statement) return fail(statement.error());
  auto found = statement->step();
  if (!found) return fail(found.error());
  return *found && statement->int64(0) != 0;
}

Status insert(db::SqliteConnection& connection, const ProjectRow& row) {
  return done(run_bound(connection, kInsert, row.id, row.user_id, row.name, row.color, row.description, row.icon,
                        row.billing_method, row.rate, row.status, row.archived_at, row.created_at, row.updated_at,
                        row.synced, row.sync_version, row.client_id));
}

Status insert_totals(db::SqliteConnection& connection, std::string_view totals_id, std::string_view project_id,
                     std::string_view now) {
  return done(run_bound(connection, kInsertTotals, totals_id, project_id, now));
}

Status update(db::SqliteConnection& connection, std::string_view owner, std::string_view id, const ProjectWrite& write) {
  return done(run_bound(connection, kUpdate, id, owner, write.name, write.color, write.description, write.icon,
                        write.status, write.archived_at, write.billing_method, write.rate, write.updated_at));
}

Result<std::int64_t> set_client(db::SqliteConnection& connection, std::string_view owner, std::string_view project_id,
                                const std::optional<std::string>& client_id, std::string_view now) {
  return run_bound(connection, kSetClient, project_id, owner, client_id, now);
}

Result<std::vector<ProjectRow>> list(db::SqliteConnection& connection, std::string_view owner) {
  auto statement = prepare_bound(connection, kList, owner);
  if (!statement) return fail(statement.error());
  return collect<ProjectRow>(*statement, map_project_row);
}

Result<std::vector<ProjectEntryRow>> list_totals(db::SqliteConnection& connection, std::string_view owner) {
  auto statement = prepare_bound(connection, kListTotals, owner);
  if (!statement) return fail(statement.error());
  return collect<ProjectEntryRow>(*statement, map_project_entry_row);
}

Result<std::vector<TrayProjectRow>> tray(db::SqliteConnection& connection, std::string_view owner, std::int64_t limit) {
  auto statement = prepare_bound(connection, kTray, owner, limit);
  if (!statement) return fail(statement.error());
  return collect<TrayProjectRow>(*statement, [](const db::Statement& row) -> Result<TrayProjectRow> {
    auto id = cells::text(at(row, 0, "id"));
    if (!id) return fail(id.error());
    auto name = cells::text(at(row, 1, "name"));
    if (!name) return fail(name.error());
    return TrayProjectRow{std::move(*id), std::move(*name)};
  });
}

Result<DeleteProjectOutcome> measure_entries(db::SqliteConnection& connection, std::string_view owner,
                                             std::string_view id) {
  auto statement = prepare_bound(connection, measure_sql(), owner, id);
  if (!statement) return fail(statement.error());
  auto found = statement->step();
  if (!found) return fail(found.error());
  if (!*found) return DeleteProjectOutcome{};
  return DeleteProjectOutcome{statement->int64(0), statement->int64(1)};
}

Status detach_time_entries(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                           std::string_view now) {
  return done(run_bound(connection, kDetachEntries, owner, id, now));
}

Status detach_app_entries(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  return done(run_bound(connection, kDetachAppEntries, owner, id));
}

Status detach_autostart_rules(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  return done(run_bound(connection, kDetachRules, owner, id));
}

Status drop_unsent_upserts(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  return done(run_bound(connection, kDropUnsent, owner, id));
}

Status delete_row(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  return done(run_bound(connection, kDelete, owner, id));
}

Status restamp_delete_event(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                            std::string_view now) {
  return done(run_bound(connection, kRestamp, owner, id, now));
}

}  // namespace zendaro::project_repository
