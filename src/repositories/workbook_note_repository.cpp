#include "repositories/workbook_note_repository.hpp"

#include "models/cell_reads.hpp"
#include "repositories/bound_statement.hpp"

namespace zendaro::workbook_note_repository {

namespace {

constexpr std::string_view kInsert =
    "INSERT INTO workbook_notes (id, user_id, note_time, date_local, body, source, time_entry_id, project_id, "
    "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
constexpr std::string_view kUpdateBody =
    "UPDATE workbook_notes SET body = ?1, updated_at = ?2 WHERE id = ?3 AND user_id = ?4";
constexpr std::string_view kUpdateAll =
    "UPDATE workbook_notes SET body = ?1, note_time = ?2, date_local = ?3, time_entry_id = ?4, project_id = ?5, "
    "updated_at = ?6 WHERE id = ?7 AND user_id = ?8";
constexpr std::string_view kFind =
    "SELECT id, user_id, note_time, date_local, body, source, time_entry_id, project_id, created_at, updated_at "
    "FROM workbook_notes WHERE id = ?1 AND user_id = ?2";
constexpr std::string_view kDelete = "DELETE FROM workbook_notes WHERE id = ?1 AND user_id = ?2";
constexpr std::string_view kRange =
    "SELECT id, user_id, note_time, date_local, body, source, time_entry_id, project_id, created_at, updated_at "
    "FROM workbook_notes WHERE user_id = ?1 AND date_local BETWEEN ?2 AND ?3 "
    "ORDER BY note_time ASC, created_at ASC, id ASC";
constexpr std::string_view kEntryDay =
    "SELECT COALESCE(date_local, date(start_time, 'localtime')) FROM time_entries WHERE id = ?1";

}  // namespace

Result<WorkbookNoteRow> map_note_row(const db::Statement& row) {
  struct Text {
    int index;
    std::string_view name;
    std::string WorkbookNoteRow::*member;
  };
  static constexpr Text kTexts[] = {
      {0, "id", &WorkbookNoteRow::id},           {1, "user_id", &WorkbookNoteRow::user_id},
      {2, "note_time", &WorkbookNoteRow::note_time}, {3, "date_local", &WorkbookNoteRow::date_local},
      {4, "body", &WorkbookNoteRow::body},       {5, "source", &WorkbookNoteRow::source},
      {8, "created_at", &WorkbookNoteRow::created_at}, {9, "updated_at", &WorkbookNoteRow::updated_at},
  };
  WorkbookNoteRow out;
  for (const auto& column : kTexts) {
    auto value = cells::text({row.cell(column.index), column.index, column.name});
    if (!value) return fail(value.error());
    out.*column.member = std::move(*value);
  }
  auto entry = cells::optional_text({row.cell(6), 6, "time_entry_id"});
  if (!entry) return fail(entry.error());
  auto project = cells::optional_text({row.cell(7), 7, "project_id"});
  if (!project) return fail(project.error());
  out.time_entry_id = std::move(*entry);
  out.project_id = std::move(*project);
  return out;
}

Status insert(db::SqliteConnection& connection, const WorkbookNoteRow& row) {
  auto ran = run_bound(connection, kInsert, row.id, row.user_id, row.note_time, row.date_local, row.body, row.source,
                       row.time_entry_id, row.project_id, row.created_at, row.updated_at);
  if (!ran) return fail(ran.error());
  return {};
}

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
  auto statement = prepare_bound(connection, kFind, id, owner);
  if (!statement) return fail(statement.error());
  auto found = statement->step();
  if (!found) return fail(found.error());
  if (!*found) return std::optional<WorkbookNoteRow>{};
  auto row = map_note_row(*statement);
  if (!row) return fail(row.error());
  return std::optional<WorkbookNoteRow>(std::move(*row));
}

Result<bool> remove(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto removed = run_bound(connection, kDelete, id, owner);
  if (!removed) return fail(removed.error());
  return *removed > 0;
}

Result<std::vector<WorkbookNoteRow>> list_range(db::SqliteConnection& connection, std::string_view owner,
                                                std::string_view start_day, std::string_view end_day) {
  auto statement = prepare_bound(connection, kRange, owner, start_day, end_day);
  if (!statement) return fail(statement.error());
  std::vector<WorkbookNoteRow> out;
  while (true) {
    auto more = statement->step();
    if (!more) return fail(more.error());
    if (!*more) return out;
    auto row = map_note_row(*statement);
    if (!row) return fail(row.error());
    out.push_back(std::move(*row));
  }
}

Result<std::optional<std::string>> entry_day(db::SqliteConnection& connection, std::string_view time_entry_id) {
  auto statement = prepare_bound(connection, kEntryDay, time_entry_id);
  if (!statement) return fail(statement.error());
  auto found = statement->step();
  if (!found) return fail(found.error());
  if (!*found) return std::optional<std::string>{};
  return cells::text_or_none(statement->cell(0));
}

}  // namespace zendaro::workbook_note_repository
