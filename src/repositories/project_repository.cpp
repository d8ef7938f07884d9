/*
 * Keeps a user's projects, their totals rows and the references other tables hold to them. Reads
 * map rows through the record field lists, so the selected columns and the mapping share one
 * source. Deleting a project is not one call but a set of steps: measure its entries, detach what
 * points at it, drop its unsent upserts, remove the row and restamp the delete event. These are
 * separate statements and none starts a transaction, so keeping them together falls to the caller.
 * Most writes report only success or failure, while set_client also gives the number of rows
 * changed.
 */
#include "repositories/project_repository.hpp"

#include <fmt/format.h>

#include "repositories/bound_statement.hpp"
#include "repositories/seconds_bounds.hpp"

namespace zendaro::project_repository {

namespace {

using record_fields::select_list;

const std::string& find_sql() {
  static const std::string sql =
      fmt::format("SELECT {} FROM projects WHERE id = ?1 AND user_id = ?2", select_list<ProjectRow>());
  return sql;
}

// Newest first; projects made within one clock reading (a held clock, one sync batch) in the order
// they were made.
const std::string& list_sql() {
  static const std::string sql = fmt::format(
      "SELECT {} FROM projects WHERE user_id = ?1 ORDER BY created_at DESC, rowid DESC", select_list<ProjectRow>());
  return sql;
}

// Any one of the three marks is enough. An entry with is_active 0 and a status other than RUNNING
// still counts as tracked while it has no end_time; the COALESCE reads a NULL flag as 0.
constexpr std::string_view kIsTracked =
    "SELECT EXISTS (SELECT 1 FROM time_entries WHERE project_id = ?1 AND user_id = ?2 "
    "AND (COALESCE(is_active, 0) != 0 OR status = 'RUNNING' OR end_time IS NULL))";

// Times start at 0, while revenue and the hourly figure start as NULL, which keeps "not known yet"
// apart from an amount of zero. ?3 fills both timestamps.
constexpr std::string_view kInsertTotals =
    "INSERT INTO project_entries (id, project_id, duration, productive_time, idle_time, break_time, revenue, "
    "effective_hourly, created_at, updated_at) VALUES (?1, ?2, 0, 0, 0, 0, NULL, NULL, ?3, ?3)";

// An edited project differs from the cloud until its event is acknowledged.
constexpr std::string_view kUpdate =
    "UPDATE projects SET name = ?3, color = ?4, description = ?5, icon = ?6, status = ?7, archived_at = ?8, "
    "billing_method = ?9, rate = ?10, updated_at = ?11, synced = 0 WHERE id = ?1 AND user_id = ?2";

// kUpdate does not write client_id, so editing a project leaves its client link as it was.
constexpr std::string_view kSetClient =
    "UPDATE projects SET client_id = ?3, updated_at = ?4 WHERE id = ?1 AND user_id = ?2";

// The totals are filtered by owner through the joined project. Both tables have columns such as id
// and created_at, so the "pe." prefix is needed to keep the selected names unambiguous.
const std::string& list_totals_sql() {
  static const std::string sql =
      fmt::format("SELECT {} FROM project_entries pe JOIN projects p ON p.id = pe.project_id WHERE p.user_id = ?1 "
                  "ORDER BY p.created_at DESC, p.rowid DESC",
                  select_list<ProjectEntryRow>("pe."));
  return sql;
}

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
// The entries themselves survive; only their link goes, with updated_at moved to the time of the
// change.
constexpr std::string_view kDetachEntries =
    "UPDATE time_entries SET project_id = NULL, updated_at = ?3 WHERE user_id = ?1 AND project_id = ?2";
constexpr std::string_view kDetachAppEntries =
    "UPDATE app_entries SET project_id = NULL WHERE user_id = ?1 AND project_id = ?2";
constexpr std::string_view kDetachRules =
    "UPDATE autostart_rules SET project_id = NULL WHERE user_id = ?1 AND project_id = ?2";
// Limited to upserts that are pending or failed: events in another status and delete events stay
// in the outbox.
constexpr std::string_view kDropUnsent =
    "DELETE FROM sync_outbox WHERE local_profile_id = ?1 AND entity_type = 'project' AND entity_id = ?2 "
    "AND operation = 'upsert' AND status IN ('pending', 'failed')";
// Here the owner is ?1 and the project ?2, as in the detach statements but the reverse of find and
// kUpdate. Both are text, so swapped arguments would raise no error and simply match nothing.
constexpr std::string_view kDelete = "DELETE FROM projects WHERE id = ?2 AND user_id = ?1";
constexpr std::string_view kRestamp =
    "UPDATE sync_outbox SET created_at = ?3 WHERE local_profile_id = ?1 AND entity_type = 'project' "
    "AND entity_id = ?2 AND operation = 'delete' AND status = 'pending'";

}  // namespace

Result<ProjectRow> map_project_row(const db::Statement& row) { return read_fields<ProjectRow>(row); }

Result<ProjectEntryRow> map_project_entry_row(const db::Statement& row) { return read_fields<ProjectEntryRow>(row); }

Result<std::optional<ProjectRow>> find(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto statement = prepare_bound(connection, find_sql(), id, owner);
  if (!statement) return fail(statement.error());
  return find_one<ProjectRow>(*statement);
}

Result<bool> is_tracked(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto statement = prepare_bound(connection, kIsTracked, id, owner);
  if (!statement) return fail(statement.error());
  auto tracked = find_one<bool>(*statement, [](const db::Statement& row) -> Result<bool> { return row.int64(0) != 0; });
  if (!tracked) return fail(tracked.error());
  // EXISTS yields a row in any case, so false is only a fallback.
  return tracked->value_or(false);
}

Status insert(db::SqliteConnection& connection, const ProjectRow& row) {
  static const std::string sql = record_fields::insert_sql<ProjectRow>("projects", kInserted);
  return done(run_record(connection, sql, row, kInserted));
}

// list_totals uses an inner join, so a project without this row would be missing from its result.
Status insert_totals(db::SqliteConnection& connection, std::string_view totals_id, std::string_view project_id,
                     std::string_view now) {
  return done(run_bound(connection, kInsertTotals, totals_id, project_id, now));
}

// The row count is dropped: an unknown or foreign id writes nothing and still reports success. A
// caller that must know has to look the project up first.
Status update(db::SqliteConnection& connection, std::string_view owner, std::string_view id, const ProjectWrite& write) {
  return done(run_bound(connection, kUpdate, id, owner, write.name, write.color, write.description, write.icon,
                        write.status, write.archived_at, write.billing_method, write.rate, write.updated_at));
}

Result<std::int64_t> set_client(db::SqliteConnection& connection, std::string_view owner, std::string_view project_id,
                                const std::optional<std::string>& client_id, std::string_view now) {
  return run_bound(connection, kSetClient, project_id, owner, client_id, now);
}

Result<std::vector<ProjectRow>> list(db::SqliteConnection& connection, std::string_view owner) {
  auto statement = prepare_bound(connection, list_sql(), owner);
  if (!statement) return fail(statement.error());
  return collect_rows<ProjectRow>(*statement);
}

Result<std::vector<ProjectEntryRow>> list_totals(db::SqliteConnection& connection, std::string_view owner) {
  auto statement = prepare_bound(connection, list_totals_sql(), owner);
  if (!statement) return fail(statement.error());
  return collect_rows<ProjectEntryRow>(*statement);
}

// Projects with entries come first, because IS NULL sorts 0 before 1, then the latest start leads.
// If A last started at 10:00, B at 12:00 and C has no entries, the order is B, A, C, and a limit
// of 2 returns B and A. SQLite takes a negative limit as no limit.
Result<std::vector<TrayProjectRow>> tray(db::SqliteConnection& connection, std::string_view owner, std::int64_t limit) {
  auto statement = prepare_bound(connection, kTray, owner, limit);
  if (!statement) return fail(statement.error());
  return collect_rows<TrayProjectRow>(*statement);
}

// Must run before detach_time_entries: that call sets project_id to NULL, after which the same
// query finds 0 entries. The first column is the entry count, the second the bounded sum of their
// durations.
Result<DeleteProjectOutcome> measure_entries(db::SqliteConnection& connection, std::string_view owner,
                                             std::string_view id) {
  auto statement = prepare_bound(connection, measure_sql(), owner, id);
  if (!statement) return fail(statement.error());
  auto measured = find_one<DeleteProjectOutcome>(*statement, [](const db::Statement& row) -> Result<DeleteProjectOutcome> {
    return DeleteProjectOutcome{row.int64(0), row.int64(1)};
  });
  if (!measured) return fail(measured.error());
  return measured->value_or(DeleteProjectOutcome{});
}

Status detach_time_entries(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                           std::string_view now) {
  return done(run_bound(connection, kDetachEntries, owner, id, now));
}

// Unlike the time entries, these rows get no new updated_at, hence no time argument.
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

// Moves created_at only on a delete event that is already queued and still pending, so it has to
// follow the step that queues the event; run earlier it matches nothing and still succeeds.
Status restamp_delete_event(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                            std::string_view now) {
  return done(run_bound(connection, kRestamp, owner, id, now));
}

}  // namespace zendaro::project_repository
