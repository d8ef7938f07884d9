#include "repositories/cloud_apply_repository.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "repositories/bound_statement.hpp"

namespace zendaro::cloud_apply_repository {

namespace {

constexpr std::array<std::string_view, 5> kTableNames = {"clients", "projects", "time_entries", "focus_templates",
                                                         "autostart_rules"};

// One text per table, made once: the connection's statement cache keeps them across a batch.
template <class Make>
const std::string& per_table(CloudTable table, Make make) {
  static const std::array<std::string, kTableNames.size()> texts = [&] {
    std::array<std::string, kTableNames.size()> out;
    for (std::size_t i = 0; i < kTableNames.size(); ++i) out[i] = make(kTableNames[i]);
    return out;
  }();
  return texts[static_cast<std::size_t>(table)];
}

// The cached statement of a fixed text with its values bound to ?1, ?2, ...
template <class... Values>
Result<db::Statement> cached_bound(db::SqliteConnection& connection, std::string_view sql, const Values&... values) {
  auto statement = connection.cached(sql);
  if (!statement) return fail(statement.error());
  int index = 0;
  Status bound;
  ((bound = bound ? statement->bind(++index, values) : bound), ...);
  if (!bound) return fail(bound.error());
  return std::move(*statement);
}

template <class... Values>
Result<std::int64_t> run_cached(db::SqliteConnection& connection, std::string_view sql, const Values&... values) {
  auto statement = cached_bound(connection, sql, values...);
  if (!statement) return fail(statement.error());
  if (auto ran = statement->run(); !ran) return fail(ran.error());
  return connection.changes();
}

std::optional<std::int64_t> optional_int(const db::Statement& row, int column) {
  if (row.is_null(column)) return std::nullopt;
  return row.int64(column);
}

constexpr std::string_view kTombstone =
    "SELECT deleted_at FROM sync_tombstones WHERE local_profile_id = ?1 AND entity_type = ?2 AND entity_id = ?3";
constexpr std::string_view kForgetTombstone =
    "DELETE FROM sync_tombstones WHERE local_profile_id = ?1 AND entity_type = ?2 AND entity_id = ?3";
// Spelled as comparisons, as the triggers spell them: an IN list builds an ephemeral b-tree.
constexpr std::string_view kClearOpenEvents =
    "DELETE FROM sync_outbox WHERE local_profile_id = ?1 AND entity_type = ?2 AND entity_id = ?3 "
    "AND (status = 'pending' OR status = 'syncing' OR status = 'failed')";
constexpr std::string_view kSettleTombstones =
    "UPDATE sync_tombstones SET synced = 1 WHERE local_profile_id = ?1 AND entity_type = ?2 AND entity_id = ?3";
constexpr std::string_view kTimeEntryProject = "SELECT project_id FROM time_entries WHERE id = ?1 AND user_id = ?2";
constexpr std::string_view kTimeEntryActive = "SELECT is_active FROM time_entries WHERE id = ?1 AND user_id = ?2";
constexpr std::string_view kProjectExists = "SELECT EXISTS(SELECT 1 FROM projects WHERE id = ?1 AND user_id = ?2)";

constexpr std::string_view kUpsertClient =
    "INSERT INTO clients (id, user_id, default_rate, status, name, contact_name, email, notes, archived_at, "
    "created_at, updated_at, synced, sync_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 1, 1) "
    "ON CONFLICT(id) DO UPDATE SET user_id = excluded.user_id, default_rate = excluded.default_rate, "
    "status = excluded.status, name = excluded.name, contact_name = excluded.contact_name, email = excluded.email, "
    "notes = excluded.notes, archived_at = excluded.archived_at, created_at = excluded.created_at, "
    "updated_at = excluded.updated_at, synced = 1";

constexpr std::string_view kUpsertProject =
    "INSERT INTO projects (id, user_id, name, color, description, icon, billing_method, rate, status, archived_at, "
    "created_at, updated_at, synced, sync_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 1, 1) "
    "ON CONFLICT(id) DO UPDATE SET user_id = excluded.user_id, name = excluded.name, color = excluded.color, "
    "description = excluded.description, icon = excluded.icon, billing_method = excluded.billing_method, "
    "rate = excluded.rate, status = excluded.status, archived_at = excluded.archived_at, "
    "created_at = excluded.created_at, updated_at = excluded.updated_at, synced = 1";
constexpr std::string_view kSetProjectClient = "UPDATE projects SET client_id = ?3 WHERE id = ?1 AND user_id = ?2";

constexpr std::string_view kUpsertTimeEntry =
    "INSERT INTO time_entries (id, user_id, productive_time, idle_time, break_time, duration, project_id, "
    "entry_type, date_local, start_time, end_time, start_at, end_at, duration_ms, is_active, last_activity_at, "
    "productive_ms, idle_ms, break_ms, context_switches_count, template_id, note, tags, status, created_at, "
    "updated_at, synced, sync_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
    "?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, 1, 1) "
    "ON CONFLICT(id) DO UPDATE SET user_id = excluded.user_id, productive_time = excluded.productive_time, "
    "idle_time = excluded.idle_time, break_time = excluded.break_time, duration = excluded.duration, "
    "project_id = excluded.project_id, entry_type = excluded.entry_type, date_local = excluded.date_local, "
    "start_time = excluded.start_time, end_time = excluded.end_time, start_at = excluded.start_at, "
    "end_at = excluded.end_at, duration_ms = excluded.duration_ms, is_active = excluded.is_active, "
    "last_activity_at = excluded.last_activity_at, productive_ms = excluded.productive_ms, "
    "idle_ms = excluded.idle_ms, break_ms = excluded.break_ms, "
    "context_switches_count = excluded.context_switches_count, template_id = excluded.template_id, "
    "note = excluded.note, tags = excluded.tags, status = excluded.status, created_at = excluded.created_at, "
    "updated_at = excluded.updated_at, synced = 1";

constexpr std::string_view kUpsertFocusTemplate =
    "INSERT INTO focus_templates (id, user_id, name, template_type, work_minutes, break_minutes, description, "
    "short_label, color, is_default, created_at, updated_at, synced, sync_version) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 1, 1) "
    "ON CONFLICT(id) DO UPDATE SET user_id = excluded.user_id, name = excluded.name, "
    "template_type = excluded.template_type, work_minutes = excluded.work_minutes, "
    "break_minutes = excluded.break_minutes, description = excluded.description, "
    "short_label = excluded.short_label, color = excluded.color, is_default = excluded.is_default, "
    "created_at = excluded.created_at, updated_at = excluded.updated_at, synced = 1";

// project_id is left out on both paths: a new rule takes the column's default.
constexpr std::string_view kUpsertAutostartRule =
    "INSERT INTO autostart_rules (id, user_id, app_name, exe_path, trigger_enabled, created_at, updated_at, synced, "
    "sync_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, 1) "
    "ON CONFLICT(id) DO UPDATE SET user_id = excluded.user_id, app_name = excluded.app_name, "
    "exe_path = excluded.exe_path, trigger_enabled = excluded.trigger_enabled, created_at = excluded.created_at, "
    "updated_at = excluded.updated_at, synced = 1";

constexpr std::string_view kStorePullCursor =
    "INSERT INTO sync_state (entity_type, last_pulled_at, last_pulled_id, updated_at) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT(entity_type) DO UPDATE SET last_pulled_at = excluded.last_pulled_at, "
    "last_pulled_id = excluded.last_pulled_id, updated_at = excluded.updated_at";
constexpr std::string_view kStoreServerCursor =
    "INSERT INTO sync_state (entity_type, last_pulled_xid, last_pulled_seq, updated_at) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT(entity_type) DO UPDATE SET last_pulled_xid = excluded.last_pulled_xid, "
    "last_pulled_seq = excluded.last_pulled_seq, updated_at = excluded.updated_at";

}  // namespace

std::string_view table_name(CloudTable table) { return kTableNames[static_cast<std::size_t>(table)]; }

Result<std::optional<LocalStamp>> local_stamp(db::SqliteConnection& connection, CloudTable table, std::string_view id) {
  const std::string& sql =
      per_table(table, [](std::string_view name) { return fmt::format("SELECT updated_at, synced FROM {} WHERE id = ?1", name); });
  auto statement = cached_bound(connection, sql, id);
  if (!statement) return fail(statement.error());
  return find_one<LocalStamp>(*statement, [](const db::Statement& row) -> Result<LocalStamp> {
    return LocalStamp{row.text(0), optional_int(row, 1)};
  });
}

Result<std::optional<std::string>> tombstone_deleted_at(db::SqliteConnection& connection, std::string_view owner,
                                                         std::string_view entity_type, std::string_view id) {
  auto statement = cached_bound(connection, kTombstone, owner, entity_type, id);
  if (!statement) return fail(statement.error());
  auto found = find_one<std::optional<std::string>>(
      *statement, [](const db::Statement& row) -> Result<std::optional<std::string>> { return row.text(0); });
  if (!found) return fail(found.error());
  if (!*found) return std::optional<std::string>{};
  return std::move(**found);
}

Status forget_tombstone(db::SqliteConnection& connection, std::string_view owner, std::string_view entity_type,
                        std::string_view id) {
  return done(run_cached(connection, kForgetTombstone, owner, entity_type, id));
}

Result<bool> delete_owned_row(db::SqliteConnection& connection, CloudTable table, std::string_view owner,
                              std::string_view id) {
  const std::string& sql =
      per_table(table, [](std::string_view name) { return fmt::format("DELETE FROM {} WHERE id = ?1 AND user_id = ?2", name); });
  auto deleted = run_cached(connection, sql, id, owner);
  if (!deleted) return fail(deleted.error());
  return *deleted > 0;
}

Status clear_open_events(db::SqliteConnection& connection, std::string_view owner, std::string_view entity_type,
                         std::string_view id) {
  return done(run_cached(connection, kClearOpenEvents, owner, entity_type, id));
}

Status settle_tombstones(db::SqliteConnection& connection, std::string_view owner, std::string_view entity_type,
                         std::string_view id) {
  return done(run_cached(connection, kSettleTombstones, owner, entity_type, id));
}

Result<std::optional<std::string>> time_entry_project(db::SqliteConnection& connection, std::string_view owner,
                                                      std::string_view id) {
  auto statement = cached_bound(connection, kTimeEntryProject, id, owner);
  if (!statement) return fail(statement.error());
  auto found = find_one<std::optional<std::string>>(
      *statement, [](const db::Statement& row) -> Result<std::optional<std::string>> { return row.text(0); });
  if (!found) return fail(found.error());
  if (!*found) return std::optional<std::string>{};
  return std::move(**found);
}

Result<std::optional<std::int64_t>> time_entry_is_active(db::SqliteConnection& connection, std::string_view owner,
                                                         std::string_view id) {
  auto statement = cached_bound(connection, kTimeEntryActive, id, owner);
  if (!statement) return fail(statement.error());
  return find_one<std::int64_t>(*statement, [](const db::Statement& row) -> Result<std::int64_t> {
    return row.is_null(0) ? 0 : row.int64(0);
  });
}

Result<bool> project_exists(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto statement = cached_bound(connection, kProjectExists, id, owner);
  if (!statement) return fail(statement.error());
  auto found = statement->step();
  if (!found) return fail(found.error());
  return *found && statement->int64(0) == 1;
}

Status upsert_client(db::SqliteConnection& connection, const ClientUpsert& r) {
  return done(run_cached(connection, kUpsertClient, r.id, r.user_id, r.default_rate, r.status, r.name, r.contact_name,
                         r.email, r.notes, r.archived_at, r.created_at, r.updated_at));
}

Status upsert_project(db::SqliteConnection& connection, const ProjectUpsert& r) {
  return done(run_cached(connection, kUpsertProject, r.id, r.user_id, r.name, r.color, r.description, r.icon,
                         r.billing_method, r.rate, r.status, r.archived_at, r.created_at, r.updated_at));
}

Status set_project_client(db::SqliteConnection& connection, std::string_view owner, std::string_view project_id,
                          const std::optional<std::string>& client_id) {
  return done(run_cached(connection, kSetProjectClient, project_id, owner, client_id));
}

Status upsert_time_entry(db::SqliteConnection& connection, const TimeEntryUpsert& r) {
  return done(run_cached(connection, kUpsertTimeEntry, r.id, r.user_id, r.productive_time, r.idle_time, r.break_time,
                         r.duration, r.project_id, r.entry_type, r.date_local, r.start_time, r.end_time, r.start_at,
                         r.end_at, r.duration_ms, r.is_active, r.last_activity_at, r.productive_ms, r.idle_ms,
                         r.break_ms, r.context_switches_count, r.template_id, r.note, r.tags, r.status, r.created_at,
                         r.updated_at));
}

Status upsert_focus_template(db::SqliteConnection& connection, const FocusTemplateUpsert& r) {
  return done(run_cached(connection, kUpsertFocusTemplate, r.id, r.user_id, r.name, r.template_type, r.work_minutes,
                         r.break_minutes, r.description, r.short_label, r.color, r.is_default, r.created_at,
                         r.updated_at));
}

Status upsert_autostart_rule(db::SqliteConnection& connection, const AutostartRuleUpsert& r) {
  return done(run_cached(connection, kUpsertAutostartRule, r.id, r.user_id, r.app_name, r.exe_path, r.trigger_enabled,
                         r.created_at, r.updated_at));
}

Status store_pull_cursor(db::SqliteConnection& connection, std::string_view entity_type, std::string_view at,
                         const std::optional<std::string>& id, std::string_view now) {
  return done(run_cached(connection, kStorePullCursor, entity_type, at, id, now));
}

Status store_server_cursor(db::SqliteConnection& connection, std::string_view entity_type, std::string_view xid,
                           std::int64_t seq, std::string_view now) {
  return done(run_cached(connection, kStoreServerCursor, entity_type, xid, seq, now));
}

}  // namespace zendaro::cloud_apply_repository
