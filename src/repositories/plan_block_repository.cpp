/*
 * Reads and writes planned blocks and the ordered task links that form their checklists. A block
 * and its checklist are fetched separately: find or list_overlapping returns the blocks, then
 * checklist is run for each block id. Links are written the same way, one at a time, with
 * clear_links to empty the list first. The link functions and checklist know only the block id, so
 * the owner must be settled beforehand, for instance through find.
 */
#include "repositories/plan_block_repository.hpp"

#include <fmt/format.h>

#include "models/cell_reads.hpp"
#include "repositories/bound_statement.hpp"
#include "repositories/task_repository.hpp"

namespace zendaro::plan_block_repository {

namespace {

using record_fields::select_list;

constexpr std::string_view kUpdate =
    "UPDATE plan_blocks SET project_id = ?1, title = ?2, start_time = ?3, end_time = ?4, updated_at = ?5 "
    "WHERE id = ?6 AND user_id = ?7";
constexpr std::string_view kSource = "SELECT source FROM plan_blocks WHERE id = ?1 AND user_id = ?2";
constexpr std::string_view kDelete = "DELETE FROM plan_blocks WHERE id = ?1 AND user_id = ?2";
constexpr std::string_view kClearLinks = "DELETE FROM plan_block_tasks WHERE block_id = ?1";
constexpr std::string_view kInsertLink = "INSERT INTO plan_block_tasks (block_id, task_id, position) VALUES (?1, ?2, ?3)";

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const std::string& find_sql() {
  static const std::string sql =
      fmt::format("SELECT {} FROM plan_blocks WHERE id = ?1 AND user_id = ?2", select_list<PlanBlockRow>());
  return sql;
}
// Both comparisons are strict, which makes touching blocks not overlap. For the range 10:00 to
// 11:00, a block from 09:30 to 10:00 is left out, since its end is not after 10:00, while one from
// 10:30 to 12:00 is included.
const std::string& range_sql() {
  static const std::string sql =
      fmt::format("SELECT {} FROM plan_blocks WHERE user_id = ?1 AND start_time < ?3 AND end_time > ?2 "
                  "ORDER BY start_time, created_at, id",
                  select_list<PlanBlockRow>());
  return sql;
}
// The inner join drops links whose task no longer exists, and archived tasks are hidden while
// their link rows stay.
const std::string& checklist_sql() {
  static const std::string sql =
      fmt::format("SELECT {} FROM plan_block_tasks l JOIN tasks t ON t.id = l.task_id "
                  "WHERE l.block_id = ?1 AND t.archived_at IS NULL ORDER BY l.position, t.created_at, t.id",
                  task_repository::task_columns());
  return sql;
}

}  // namespace

Result<std::optional<PlanBlockRow>> find(db::SqliteConnection& connection, std::string_view owner,
                                         std::string_view id) {
  auto statement = prepare_bound(connection, find_sql(), id, owner);
  if (!statement) return fail(statement.error());
  return find_one<PlanBlockRow>(*statement);
}

Result<std::vector<PlanBlockRow>> list_overlapping(db::SqliteConnection& connection, std::string_view owner,
                                                   std::string_view from, std::string_view to) {
  auto statement = prepare_bound(connection, range_sql(), owner, from, to);
  if (!statement) return fail(statement.error());
  return collect_rows<PlanBlockRow>(*statement);
}

Result<std::vector<TaskRow>> checklist(db::SqliteConnection& connection, std::string_view block_id) {
  // Kept prepared: a range read runs it once per block.
  auto statement = cached_bound(connection, checklist_sql(), block_id);
  if (!statement) return fail(statement.error());
  return collect_rows<TaskRow>(*statement);
}

Status insert(db::SqliteConnection& connection, const PlanBlockRow& row) {
  // The same kInserted goes to the SQL builder and to run_record, so the named columns and the
  // bound values stay in step.
  static const std::string sql = record_fields::insert_sql<PlanBlockRow>("plan_blocks", kInserted);
  return done(run_record(connection, sql, row, kInserted));
}

// The edit fills ?1 to ?5, then id and owner follow as ?6 and ?7. A result of 0 means the owner
// has no such block.
Result<std::int64_t> update(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                            const BlockEdit& edit) {
  return run_bound(connection, kUpdate, edit.project_id, edit.title, edit.start_time, edit.end_time, edit.updated_at,
                   id, owner);
}

Result<std::optional<std::string>> source_of(db::SqliteConnection& connection, std::string_view owner,
                                             std::string_view id) {
  auto statement = prepare_bound(connection, kSource, id, owner);
  if (!statement) return fail(statement.error());
  auto source = find_one<std::optional<std::string>>(*statement, [](const db::Statement& row) {
    return Result<std::optional<std::string>>(cells::text_or_none(row.cell(0)));
  });
  if (!source) return fail(source.error());
  // Two kinds of none meet here: the outer one for no matching block, the inner one for a source
  // cell that yields no text. Both come back as none.
  return source->value_or(std::nullopt);
}

Result<bool> remove(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto removed = run_bound(connection, kDelete, id, owner);
  if (!removed) return fail(removed.error());
  return *removed > 0;
}

Status clear_links(db::SqliteConnection& connection, std::string_view block_id) {
  return done(run_bound(connection, kClearLinks, block_id));
}

// Equal positions are allowed by the read order, which then falls back to the task's creation time
// and id.
Status insert_link(db::SqliteConnection& connection, std::string_view block_id, std::string_view task_id,
                   std::int64_t position) {
  return done(run_bound(connection, kInsertLink, block_id, task_id, position));
}

}  // namespace zendaro::plan_block_repository
