/*
 * Creates, edits, deletes and lists a user's workbook notes, turning raw request text into rows
 * that follow the rules here. Creating a note and editing one with a note time share note_moment,
 * which settles the time, the links and the local day together. Text is checked before the
 * database is touched, and rule violations are returned through refuse while repository errors are
 * passed on through fail. Each repository call for a stored note carries the owner, as do the
 * checks of its links.
 */
#include "services/workbook_notes_service.hpp"

#include <chrono>

#include "repositories/owned_reference.hpp"
#include "repositories/workbook_note_repository.hpp"
#include "util/ids.hpp"
#include "util/text.hpp"

namespace zendaro::workbook_notes {

namespace {

constexpr std::size_t kBodyLimit = 2000;
constexpr auto kFutureTolerance = std::chrono::seconds(60);
constexpr std::string_view kManual = "manual";
constexpr std::string_view kCheckIn = "check_in";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Anything but check_in, surrounding white space aside, is stored as manual, including an absent
// or unknown source. An unknown source is therefore never an error.
std::string note_source(const std::optional<std::string>& given) {
  if (given && text::trim_white_space(*given) == kCheckIn) return std::string(kCheckIn);
  return std::string(kManual);
}

struct Links {
  std::optional<std::string> time_entry_id;
  std::optional<std::string> project_id;
};

// Passes both links through owned_reference for this owner. The time entry goes first, so when
// both would fail, its error is the one returned.
Result<Links> owned_links(db::SqliteConnection& connection, const std::string& owner,
                               const std::optional<std::string>& time_entry_id,
                               const std::optional<std::string>& project_id) {
  auto entry = owned_reference(connection, OwnedTable::TimeEntries, owner, time_entry_id);
  if (!entry) return fail(entry.error());
  auto project = owned_reference(connection, OwnedTable::Projects, owner, project_id);
  if (!project) return fail(project.error());
  return Links{std::move(*entry), std::move(*project)};
}

// A note about a session belongs to the session's day, even when written after midnight.
Result<std::string> resolve_date_local(db::SqliteConnection& connection, const std::optional<std::string>& entry,
                                            std::string_view stored_note_time) {
  if (entry) {
    // An entry without a day, or with one not shaped like a day key, falls through to the note's
    // own time. A failed lookup is an error and does not fall through.
    auto day = workbook_note_repository::entry_day(connection, *entry);
    if (!day) return fail(day.error());
    if (*day && has_day_key_shape(**day)) return std::move(**day);
  }
  auto instant = time::parse_rfc3339(stored_note_time);
  if (!instant) return refuse(kNoteTimeInvalid);
  // The day is the local one: a time given in UTC can land on the day before or after, depending
  // on the local zone.
  return time::local_day_key(*instant);
}

// Note time, links and day key of a note, in the order the rules run.
Result<workbook_note_repository::NoteMoment> note_moment(db::SqliteConnection& connection,
                                                              const std::string& owner,
                                                              const std::optional<std::string>& given_time,
                                                              const std::optional<std::string>& time_entry_id,
                                                              const std::optional<std::string>& project_id,
                                                              time::Timestamp now) {
  auto at = note_time(given_time, now);
  if (!at) return std::unexpected(at.error());
  auto links = owned_links(connection, owner, time_entry_id, project_id);
  if (!links) return std::unexpected(links.error());
  // Needs both earlier results: the checked entry id to find the session's day, and the normalized
  // time as the fallback.
  auto day = resolve_date_local(connection, links->time_entry_id, *at);
  if (!day) return std::unexpected(day.error());
  // The links are moved out only here, after resolve_date_local has read the entry id.
  return workbook_note_repository::NoteMoment{std::move(*at), std::move(*day), std::move(links->time_entry_id),
                                              std::move(links->project_id)};
}

}  // namespace

// Checks for four digits, a dash, two digits, a dash and two digits, as in 2024-05-01. It does not
// check the calendar, so 2024-13-40 also has the shape.
bool has_day_key_shape(std::string_view text) {
  if (text.size() != 10) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 4 || i == 7) {
      if (text[i] != '-') return false;
    } else if (!is_digit(text[i])) {
      return false;
    }
  }
  return true;
}

Result<void> check_range_shape(std::string_view start_day, std::string_view end_day) {
  if (!has_day_key_shape(start_day) || !has_day_key_shape(end_day)) return refuse(kNoteRangeShape);
  return {};
}

// Trims first, so outer white space neither counts as text nor uses up the limit. Text that is too
// long is cut to its first 2000 characters, not refused.
Result<std::string> note_body(std::string_view body) {
  const std::string_view trimmed = text::trim_white_space(body);
  if (trimmed.empty()) return refuse(kNoteNeedsText);
  return std::string(text::prefix_chars(trimmed, kBodyLimit));
}

// Only an absent time means now; a given one that does not parse is refused. Either way the result
// is in one format, so stored times do not keep the offset the caller wrote.
Result<std::string> note_time(const std::optional<std::string>& given, time::Timestamp now) {
  if (!given) return time::format_millis_z(now);
  auto parsed = time::parse_rfc3339(text::trim_white_space(*given));
  if (!parsed) return refuse(kNoteTimeInvalid);
  // Leaves a minute for clocks that disagree. With now at 12:00:00, a note at 12:01:00 passes and
  // one at 12:01:01 is refused.
  if (*parsed > now + kFutureTolerance) return refuse(kNoteTimeInFuture);
  return time::format_millis_z(*parsed);
}

Result<WorkbookNoteRow> create_note(db::SqliteConnection& connection, const std::string& owner,
                                         const NoteCreateRequest& request, time::Timestamp now) {
  auto body = note_body(request.body);
  if (!body) return std::unexpected(body.error());
  const std::string source = note_source(request.source);
  auto moment = note_moment(connection, owner, request.note_time, request.time_entry_id, request.project_id, now);
  if (!moment) return std::unexpected(moment.error());
  // One stamp fills both created_at and updated_at, so the two are equal on a new note. The note
  // time is separate and may lie well before them.
  const std::string stamp = time::format_millis_z(now);
  WorkbookNoteRow row{
      .id = ids::new_uuid_v4(),
      .user_id = owner,
      .note_time = std::move(moment->note_time),
      .date_local = std::move(moment->date_local),
      .body = std::move(*body),
      .source = source,
      .time_entry_id = std::move(moment->time_entry_id),
      .project_id = std::move(moment->project_id),
      .created_at = stamp,
      .updated_at = stamp,
  };
  if (auto inserted = workbook_note_repository::insert(connection, row); !inserted)
    return fail(inserted.error());
  return row;
}

Result<WorkbookNoteRow> update_note(db::SqliteConnection& connection, const std::string& owner,
                                         const NoteEditRequest& request, time::Timestamp now) {
  auto body = note_body(request.body);
  if (!body) return std::unexpected(body.error());
  const std::string stamp = time::format_millis_z(now);
  // Holds the number of rows changed by whichever update runs below, so both branches share one
  // error and not-found check.
  Result<std::int64_t> changed = 0;
  if (!request.note_time) {
    // Without a note time only the text changes; the links sent along are not looked at.
    changed = workbook_note_repository::update_body(connection, owner, request.id, *body, stamp);
  } else {
    // With a note time, the time, day and links are worked out anew and written together, so the
    // day cannot lag behind a changed time or session.
    auto moment = note_moment(connection, owner, request.note_time, request.time_entry_id, request.project_id, now);
    if (!moment) return std::unexpected(moment.error());
    changed = workbook_note_repository::update_all(connection, owner, request.id, *body, *moment, stamp);
  }
  if (!changed) return fail(changed.error());
  // The update is limited by owner and id, so no changed row means this owner has no such note.
  if (*changed == 0) return refuse(kNoteNotFound);
  // Reads the row back because the request lacks fields such as source and created_at. The row may
  // also be absent by now, which counts as not found.
  auto row = workbook_note_repository::find(connection, owner, request.id);
  if (!row) return fail(row.error());
  if (!*row) return refuse(kNoteNotFound);
  return std::move(**row);
}

// A removal that finds nothing is not turned into a refusal here, unlike in update_note; the
// repository's answer goes back as the bool.
Result<bool> delete_note(db::SqliteConnection& connection, const std::string& owner, const std::string& id) {
  auto removed = workbook_note_repository::remove(connection, owner, id);
  if (!removed) return fail(removed.error());
  return *removed;
}

Result<std::vector<WorkbookNoteRow>> notes_in_range(db::SqliteConnection& connection, const std::string& owner,
                                                         const std::string& start_day, const std::string& end_day) {
  // Both ends must look like day keys before the query runs. Their order is not compared here.
  if (auto shaped = check_range_shape(start_day, end_day); !shaped) return std::unexpected(shaped.error());
  auto rows = workbook_note_repository::list_range(connection, owner, start_day, end_day);
  if (!rows) return fail(rows.error());
  return std::move(*rows);
}

}  // namespace zendaro::workbook_notes
