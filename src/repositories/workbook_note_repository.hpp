#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "models/workbook_note.hpp"

namespace zendaro {

// All SQL of `workbook_notes`. Each write is one statement on the connection the caller holds.
namespace workbook_note_repository {

// By position: the links may be NULL, every other column must be text.
Result<WorkbookNoteRow> map_note_row(const db::Statement& row);

Status insert(db::SqliteConnection& connection, const WorkbookNoteRow& row);
// Rows changed.
Result<std::int64_t> update_body(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                                 std::string_view body, std::string_view updated_at);
struct NoteMoment {
  std::string note_time;
  std::string date_local;
  std::optional<std::string> time_entry_id;
  std::optional<std::string> project_id;
};
Result<std::int64_t> update_all(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                                std::string_view body, const NoteMoment& moment, std::string_view updated_at);
Result<std::optional<WorkbookNoteRow>> find(db::SqliteConnection& connection, std::string_view owner,
                                            std::string_view id);
Result<bool> remove(db::SqliteConnection& connection, std::string_view owner, std::string_view id);
// Notes whose day key lies between the two keys (as text), by note time, creation, id.
Result<std::vector<WorkbookNoteRow>> list_range(db::SqliteConnection& connection, std::string_view owner,
                                                std::string_view start_day, std::string_view end_day);

// The linked entry's own day, else the local day of its start; none without the entry or a
// value. A value of another storage class reads as none.
Result<std::optional<std::string>> entry_day(db::SqliteConnection& connection, std::string_view time_entry_id);

}  // namespace workbook_note_repository

}  // namespace zendaro
