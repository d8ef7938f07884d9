/*
 * Reads and writes tasks through fixed SQL texts, with the helpers of bound_statement.hpp doing
 * the binding and row mapping. The SELECTs that return a TaskRow share task_columns(), so they
 * read the same columns in the same order. Writes return a plain status, a count of changed rows
 * or, for remove, whether a row went. A task that is missing or belongs to another owner shows up
 * as an empty result, 0 or false, not as an error.
 */
#include "repositories/task_repository.hpp"

#include <fmt/format.h>

#include "repositories/bound_statement.hpp"

namespace zendaro::task_repository {

namespace {

// MAX without GROUP BY yields one row even for an empty block, so the insert still happens:
// positions 0, 1 and 4 give 5, while no rows give NULL and then 0.
constexpr std::string_view kAppend =
    "INSERT INTO plan_block_tasks (block_id, task_id, position) "
    "SELECT ?1, ?2, COALESCE(MAX(position) + 1, 0) FROM plan_block_tasks WHERE block_id = ?1";
constexpr std::string_view kUpdate =
    "UPDATE tasks SET title = ?1, project_id = ?2, done_at = ?3, estimate_minutes = ?4, updated_at = ?5, "
    "status = CASE WHEN ?3 IS NOT NULL THEN 'done' WHEN status = 'done' THEN 'todo' ELSE status END "
    "WHERE id = ?6 AND user_id = ?7";
// Unlike kUpdate, this derives nothing: status and done_at are stored as given, so the caller must
// keep them in agreement.
constexpr std::string_view kSchedule =
    "UPDATE tasks SET planned_date = ?1, start_time = ?2, end_time = ?3, status = ?4, done_at = ?5, updated_at = ?6 "
    "WHERE id = ?7 AND user_id = ?8";
constexpr std::string_view kDelete = "DELETE FROM tasks WHERE id = ?1 AND user_id = ?2";
constexpr std::string_view kListable =
    "SELECT 1 FROM tasks WHERE id = ?1 AND user_id = ?2 AND archived_at IS NULL";

const std::string& find_sql() {
  static const std::string sql = fmt::format("SELECT {} FROM tasks t WHERE t.id = ?1 AND t.user_id = ?2", task_columns());
  return sql;
}
// SQLite sorts NULL first, so each "IS NULL" term, 0 for a value and 1 for none, moves tasks
// without a day or start to the end. The cutoff is compared as text and must use the stored
// stamps' format.
const std::string& current_sql() {
  static const std::string sql = fmt::format(
      "SELECT {} FROM tasks t WHERE t.user_id = ?1 AND t.archived_at IS NULL AND (t.done_at IS NULL OR t.done_at >= ?2) "
      "ORDER BY t.planned_date IS NULL, t.planned_date, t.start_time IS NULL, t.start_time, t.position, t.created_at, "
      "t.id",
      task_columns());
  return sql;
}
const std::string& open_sql() {
  static const std::string sql = fmt::format(
      "SELECT {} FROM tasks t WHERE t.user_id = ?1 AND t.archived_at IS NULL AND t.done_at IS NULL "
      "ORDER BY t.created_at, t.id",
      task_columns());
  return sql;
}

}  // namespace

const std::string& task_columns() {
  static const std::string columns = record_fields::select_list<TaskRow>("t.");
  return columns;
}

// Arguments fill ?1, ?2 and so on in turn. Here the id comes before the owner, and both are string
// views, so a swap would compile and find nothing.
Result<std::optional<TaskRow>> find(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto statement = prepare_bound(connection, find_sql(), id, owner);
  if (!statement) return fail(statement.error());
  return find_one<TaskRow>(*statement);
}

Result<std::vector<TaskRow>> list_current(db::SqliteConnection& connection, std::string_view owner,
                                          std::string_view done_cutoff) {
  auto statement = prepare_bound(connection, current_sql(), owner, done_cutoff);
  if (!statement) return fail(statement.error());
  return collect_rows<TaskRow>(*statement);
}

Result<std::vector<TaskRow>> list_open(db::SqliteConnection& connection, std::string_view owner) {
  auto statement = prepare_bound(connection, open_sql(), owner);
  if (!statement) return fail(statement.error());
  return collect_rows<TaskRow>(*statement);
}

// kInserted picks the fields for both the SQL text and the binding, which keeps columns and values
// matched.
Status insert(db::SqliteConnection& connection, const TaskRow& row) {
  static const std::string sql = record_fields::insert_sql<TaskRow>("tasks", kInserted);
  return done(run_record(connection, sql, row, kInserted));
}

Status append_to_block(db::SqliteConnection& connection, std::string_view block_id, std::string_view task_id) {
  return done(run_bound(connection, kAppend, block_id, task_id));
}

Result<std::int64_t> update(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                            const TaskEdit& edit) {
  return run_bound(connection, kUpdate, edit.title, edit.project_id, edit.done_at, edit.estimate_minutes,
                   edit.updated_at, id, owner);
}

Result<std::int64_t> schedule(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                              const TaskSchedule& schedule) {
  return run_bound(connection, kSchedule, schedule.planned_date, schedule.start_time, schedule.end_time,
                   schedule.status, schedule.done_at, schedule.updated_at, id, owner);
}

Result<bool> remove(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto removed = run_bound(connection, kDelete, id, owner);
  if (!removed) return fail(removed.error());
  return *removed > 0;
}

// The query selects a constant, so whether step finds a row is the whole answer.
Result<bool> is_listable(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto statement = prepare_bound(connection, kListable, id, owner);
  if (!statement) return fail(statement.error());
  auto found = statement->step();
  if (!found) return fail(found.error());
  return *found;
}

}  // namespace zendaro::task_repository
