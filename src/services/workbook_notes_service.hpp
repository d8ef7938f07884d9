#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/sqlite.hpp"
#include "models/record_fields.hpp"
#include "models/workbook_note.hpp"
#include "errors/error.hpp"
#include "util/time.hpp"

namespace zendaro {

inline constexpr std::string_view kNoteNeedsText = "A note needs some text.";
inline constexpr std::string_view kNoteTimeInvalid = "Note time is not a valid timestamp.";
inline constexpr std::string_view kNoteTimeInFuture = "Note time is in the future.";
inline constexpr std::string_view kNoteNotFound = "Note not found.";
inline constexpr std::string_view kNoteRangeShape = "Date range must be YYYY-MM-DD.";

// What both note requests carry: the text and its time, then the links. Each request names its
// own fields among these, in its parameters' order.
struct NoteFields {
  std::string body;
  std::optional<std::string> note_time;
  std::optional<std::string> time_entry_id;
  std::optional<std::string> project_id;
};

using NoteField = Field<NoteFields, std::string, std::optional<std::string>>;
inline constexpr std::array<NoteField, 2> kNoteTextFields = {{
    {"body", &NoteFields::body},
    {"note_time", &NoteFields::note_time},
}};
inline constexpr std::array<NoteField, 2> kNoteLinkFields = {{
    {"time_entry_id", &NoteFields::time_entry_id},
    {"project_id", &NoteFields::project_id},
}};

struct NoteCreateRequest : NoteFields {
  std::optional<std::string> source;
};

struct NoteEditRequest : NoteFields {
  std::string id;
};

// The commands' parameters, in order, under the camelCase of each name.
using NoteCreateField = Field<NoteCreateRequest, std::string, std::optional<std::string>>;
inline constexpr auto kNoteCreateFields =
    join_fields(inherit_fields<NoteCreateRequest>(kNoteTextFields),
                std::array<NoteCreateField, 1>{{{"source", &NoteCreateRequest::source}}},
                inherit_fields<NoteCreateRequest>(kNoteLinkFields));
template <>
struct RecordInfo<NoteCreateRequest> {
  static constexpr std::string_view kName = "NoteCreateRequest";
  static constexpr const auto& kFields = kNoteCreateFields;
};

using NoteEditField = Field<NoteEditRequest, std::string, std::optional<std::string>>;
inline constexpr auto kNoteEditFields =
    join_fields(std::array<NoteEditField, 1>{{{"id", &NoteEditRequest::id}}},
                inherit_fields<NoteEditRequest>(kNoteTextFields), inherit_fields<NoteEditRequest>(kNoteLinkFields));
template <>
struct RecordInfo<NoteEditRequest> {
  static constexpr std::string_view kName = "NoteEditRequest";
  static constexpr const auto& kFields = kNoteEditFields;
};

// The workbook's journal notes on the locked profile connection of the owner. Every write is
// one statement after all its checks, so a refused note writes nothing.
namespace workbook_notes {

Result<WorkbookNoteRow> create_note(db::SqliteConnection& connection, const std::string& owner,
                                         const NoteCreateRequest& request, time::Timestamp now);
Result<WorkbookNoteRow> update_note(db::SqliteConnection& connection, const std::string& owner,
                                         const NoteEditRequest& request, time::Timestamp now);
Result<bool> delete_note(db::SqliteConnection& connection, const std::string& owner, const std::string& id);
Result<std::vector<WorkbookNoteRow>> notes_in_range(db::SqliteConnection& connection, const std::string& owner,
                                                         const std::string& start_day, const std::string& end_day);

// Both keys shaped YYYY-MM-DD (no calendar or order check): checked before anything else.
Result<void> check_range_shape(std::string_view start_day, std::string_view end_day);
// Trimmed, not empty, at most 2000 characters.
Result<std::string> note_body(std::string_view body);
// Absent: now. Otherwise RFC 3339, at most 60 s ahead, as UTC with milliseconds and "Z".
Result<std::string> note_time(const std::optional<std::string>& given, time::Timestamp now);
bool has_day_key_shape(std::string_view text);

}  // namespace workbook_notes

}  // namespace zendaro
