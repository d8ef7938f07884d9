/*
 * Reads and writes workbook notes through statements prepared, bound and run by shared helpers.
 * Finding, listing, changing and deleting notes filter on user_id, so another owner's note looks
 * the same as a missing one: no row or a count of zero, not an error. The column lists come from
 * WorkbookNoteRow itself, which keeps the SQL and the positional mapping in step. One further
 * lookup reads the day of a time entry, by the entry's id alone.
 */
#include "repositories/workbook_note_repository.hpp"

#include <fmt/format.h>

#include "models/cell_reads.hpp"
#include "repositories/bound_statement.hpp"

namespace zendaro::workbook_note_repository {

namespace {

constexpr std::string_view kUpdateBody =
    "UPDATE workbook_notes SET body = ?1, updated_at = ?2 WHERE id = ?3 AND user_id = ?4";
// The time, day and link columns are set unconditionally, so a link absent from the new moment
// does not keep its old value.
constexpr std::string_view kUpdateAll =
    "UPDATE workbook_notes SET body = ?1, note_time = ?2, date_local = ?3, time_entry_id = ?4, project_id = ?5, "
    "updated_at = ?6 WHERE id = ?7 AND user_id = ?8";

using record_fields::select_list;

// The named columns follow the record's field order because rows are read by position; SELECT *
// would tie the mapping to the table's layout instead.
const std::string& find_sql() {
  static const std::string sql =
      fmt::format("SELECT {} FROM workbook_notes WHERE id = ?1 AND user_id = ?2", select_list<WorkbookNoteRow>());
  return sql;
}
constexpr std::string_view kDelete = "DELETE FROM workbook_notes WHERE id = ?1 AND user_id = ?2";
// BETWEEN includes both ends, so equal keys select one day and a start after the end selects
// nothing. The id settles ties, which keeps the order the same from one read to the next.
const std::string& range_sql() {
  static const std::string sql =
      fmt::format("SELECT {} FROM workbook_notes WHERE user_id = ?1 AND date_local BETWEEN ?2 AND ?3 "
                  "ORDER BY note_time ASC, created_at ASC, id ASC",
                  select_list<WorkbookNoteRow>());
  return sql;
}
// The stored day wins; only a NULL there falls back to start_time, which SQLite takes as UTC and
// shifts to the device's zone before cutting it to a day.
constexpr std::string_view kEntryDay =
    "SELECT COALESCE(date_local, date(start_time, 'localtime')) FROM time_entries WHERE id = ?1";

}  // namespace

Result<WorkbookNoteRow> map_note_row(const db::Statement& row) { return read_fields<WorkbookNoteRow>(row); }

Status insert(db::SqliteConnection& connection, const WorkbookNoteRow& row) {
  static const std::string sql = record_fields::insert_sql<WorkbookNoteRow>("workbook_notes", kInserted);
  return done(run_record(connection, sql, row, kInserted));
}

// The functions take owner before id, but the SQL numbers id before owner. Both are string views,
// so swapping them in the call would still compile and would simply match no row.
Result<std::int64_t> update_body(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                                 std::string_view body, std::string_view updated_at) {
  return run_bound(connection, kUpdateBody, body, updated_at, id, owner);
}

Result<std::int64_t> update_all(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                                std::string_view body, const NoteMoment& moment, std::string_view updated_at) {
  return run_bound(connection, kUpdateAll, body, moment.note_time, moment.date_local, moment.time_entry_id,
                   moment.project_id, updated_at, id, owner);
}

Result<std::optional<WorkbookNoteRow>> find(db::SqliteConnection& connection, std::string_view owner,
                                            std::string_view id) {
  auto statement = prepare_bound(connection, find_sql(), id, owner);
  if (!statement) return fail(statement.error());
  return find_one<WorkbookNoteRow>(*statement);
}

Result<bool> remove(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto removed = run_bound(connection, kDelete, id, owner);
  if (!removed) return fail(removed.error());
  return *removed > 0;
}

Result<std::vector<WorkbookNoteRow>> list_range(db::SqliteConnection& connection, std::string_view owner,
                                                std::string_view start_day, std::string_view end_day) {
  auto statement = prepare_bound(connection, range_sql(), owner, start_day, end_day);
  if (!statement) return fail(statement.error());
  return collect_rows<WorkbookNoteRow>(*statement);
}

Result<std::optional<std::string>> entry_day(db::SqliteConnection& connection, std::string_view time_entry_id) {
  auto statement = prepare_bound(connection, kEntryDay, time_entry_id);
  if (!statement) return fail(statement.error());
  // Two optionals are nested here: the outer one tells whether the entry exists, the inner one
  // whether its day could be read as text.
  auto day = find_one<std::optional<std::string>>(*statement, [](const db::Statement& row) {
    return Result<std::optional<std::string>>(cells::text_or_none(row.cell(0)));
  });
  if (!day) return fail(day.error());
  // Flattens both cases, so a missing entry and an entry without a usable day give the same none.
  return day->value_or(std::nullopt);
}

}  // namespace zendaro::workbook_note_repository
