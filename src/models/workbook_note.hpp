/*
 * Holds a workbook note as plain strings with two optional links, and describes the same row as
 * data. A constexpr table pairs each column name with a member pointer, and the RecordInfo
 * specialisation ties that table to the row type, so generic code can find it from the type alone.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>

#include "models/record_fields.hpp"

namespace zendaro {

// One journal note of `workbook_notes`.
struct WorkbookNoteRow {
  std::string id;
  std::string user_id;
  std::string note_time;
  std::string date_local;
  std::string body;
  std::string source;
  std::optional<std::string> time_entry_id;
  std::optional<std::string> project_id;
  std::string created_at;
  std::string updated_at;
};

// Column order is the JSON key order; every column strict (the two links may be NULL).
using WorkbookNoteField = Field<WorkbookNoteRow, std::string, std::optional<std::string>>;
// The size is fixed at ten, so an eleventh column does not compile until it is raised. Names and
// order here match the keys written by to_json.
inline constexpr std::array<WorkbookNoteField, 10> kWorkbookNoteFields = {{
    {"id", &WorkbookNoteRow::id, kInserted},
    {"user_id", &WorkbookNoteRow::user_id, kInserted},
    {"note_time", &WorkbookNoteRow::note_time, kInserted},
    {"date_local", &WorkbookNoteRow::date_local, kInserted},
    {"body", &WorkbookNoteRow::body, kInserted},
    {"source", &WorkbookNoteRow::source, kInserted},
    {"time_entry_id", &WorkbookNoteRow::time_entry_id, kInserted},
    {"project_id", &WorkbookNoteRow::project_id, kInserted},
    {"created_at", &WorkbookNoteRow::created_at, kInserted},
    {"updated_at", &WorkbookNoteRow::updated_at, kInserted},
}};
template <>
struct RecordInfo<WorkbookNoteRow> {
  static constexpr std::string_view kName = "WorkbookNoteRow";
  // A reference, so the table is not copied.
  static constexpr const auto& kFields = kWorkbookNoteFields;
};

}  // namespace zendaro
