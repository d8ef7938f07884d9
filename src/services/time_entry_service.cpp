/*
 * Starts, patches and lists one owner's time entries. Starting is the involved part: inside one
 * transaction it settles the project, finalizes stale entries, closes those still open, inserts
 * the new entry with its activity row, reads the entry back and commits. Closing has to come
 * before inserting, because the database admits only one open entry. Patching and reading go
 * straight to the repository. The caller supplies the instant, so all times taken within one
 * command agree.
 */
#include "services/time_entry_service.hpp"

#include <chrono>
#include <limits>

#include "database/open_entry_repair.hpp"
#include "repositories/activity_entry_repository.hpp"
#include "repositories/project_totals_repository.hpp"
#include "util/ids.hpp"
#include "util/text.hpp"

namespace zendaro {

namespace {

// Nanosecond timestamps span about 1677-2262; milliseconds past that would overflow.
constexpr std::int64_t kLatestMs = std::numeric_limits<std::int64_t>::max() / 1'000'000;
// Integer division rounds toward zero, so both bounds still fit after being multiplied back to
// nanoseconds; they are plus and minus 9223372036854 ms.
constexpr std::int64_t kEarliestMs = std::numeric_limits<std::int64_t>::min() / 1'000'000;

// A value of nothing but white space counts as absent, so a blank project or template id is stored
// as none.
std::optional<std::string> trimmed_or_none(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  const std::string_view trimmed = text::trim_white_space(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// The project the new entry is booked to: none for one this owner deleted here or one another
// owner holds; an id nobody has becomes a placeholder project with a zero totals row.
Result<std::optional<std::string>> link_project(db::SqliteConnection& connection, std::string_view owner,
                                                const std::string& project_id, std::string_view now) {
  // Deletion is asked about first: an id this owner deleted that has no holder any more would
  // otherwise reach the placeholder insert below and come back as a project.
  auto deleted = time_entry_repository::project_is_deleted(connection, project_id, owner);
  if (!deleted) return fail(deleted.error());
  if (*deleted) return std::optional<std::string>{};
  auto holder = time_entry_repository::project_owner(connection, project_id);
  if (!holder) return fail(holder.error());
  if (*holder && **holder != owner) return std::optional<std::string>{};
  if (!*holder)
    if (auto made = time_entry_repository::insert_placeholder_project(connection, project_id, owner, now); !made)
      return fail(made.error());
  // This runs for the owner's existing projects as well as for a fresh placeholder, so a linked
  // project has its totals row before the entry is inserted.
  if (auto made = project_totals_repository::ensure_row(connection, project_id, now); !made) return fail(made.error());
  return std::optional<std::string>(project_id);
}

// Each open entry of the owner ends at its start plus its checkpointed length; one whose start
// cannot be told stays open, and the insert then meets the one-open-entry index.
Status close_open_entries(db::SqliteConnection& connection, std::string_view owner, std::int64_t now_ms,
                          const std::string& now_text) {
  auto open = time_entry_repository::open_entries(connection, owner);
  if (!open) return fail(open.error());
  for (const auto& row : *open) {
    auto closing = db::plan_open_entry_closing(row, now_ms);
    if (!closing) continue;
    // An end outside the range ms_to_rfc3339 accepts falls back to the current time as text, so
    // the entry is still closed with an end; end_ms itself is left unchanged.
    closing->end_time = ms_to_rfc3339(closing->end_ms).value_or(now_text);
    if (auto done = time_entry_repository::close_open(connection, owner, *closing); !done) return done;
  }
  return {};
}

}  // namespace

std::optional<std::string> ms_to_rfc3339(std::int64_t ms) {
  if (ms < kEarliestMs || ms > kLatestMs) return std::nullopt;
  return time::format_offset(time::from_epoch_ms(ms));
}

namespace time_entry_service {

Result<TimeEntryRow> start_entry(db::SqliteConnection& connection, std::string_view owner,
                                 const StartEntryRequest& request, time::Timestamp now) {
  const std::string now_text = time::format_offset(now);
  const std::int64_t now_ms = time::to_epoch_ms(now);
  const auto project_id = trimmed_or_none(request.project_id);

  // Immediate mode takes SQLite's write lock at once, so the project lookups and the later inserts
  // see no other writer in between. Each return before the commit leaves the start undone,
  // including a placeholder project made on the way.
  auto transaction = db::Transaction::begin(connection, db::TransactionMode::Immediate);
  if (!transaction) return fail(transaction.error());

  std::optional<std::string> linked;
  if (project_id) {
    auto project = link_project(connection, owner, *project_id, now_text);
    if (!project) return fail(project.error());
    linked = std::move(*project);
  }

  time_entry_repository::NewTimeEntry entry;
  entry.id = ids::new_uuid_v4();
  entry.user_id = std::string(owner);
  entry.project_id = std::move(linked);
  // The default applies only when the field is absent; an empty string is passed on as it is.
  entry.entry_type = request.entry_type.value_or("work");
  entry.date_local = time::local_day_key(now);
  entry.start_time = request.start_time.value_or(now_text);
  entry.now = now_text;
  entry.template_id = trimmed_or_none(request.template_id);
  entry.start_at = now_ms;

  if (auto done = time_entry_repository::finalize_stale(connection, owner); !done) return fail(done.error());
  if (auto done = close_open_entries(connection, owner, now_ms, now_text); !done) return fail(done.error());
  if (auto done = time_entry_repository::insert(connection, entry); !done) return fail(done.error());
  // This comes after the entry's insert because the activity row carries the entry's id; it gets
  // an id of its own and starts at the same instant.
  if (auto done = activity_entry_repository::insert_for_entry(connection, ids::new_uuid_v4(), owner, entry.id, now_ms,
                                                              now_text);
      !done)
    return fail(done.error());

  // Read back before the commit: a row that cannot be answered rolls the start back, so the
  // page never hears of a failure while the entry runs on.
  auto stored = time_entry_repository::find(connection, entry.id, owner);
  if (!stored) return fail(stored.error());
  if (!*stored) return fail(Error::database(std::string(kNoEntryRows)));
  if (auto done = transaction->commit(); !done) return fail(done.error());
  return std::move(**stored);
}

Status patch_entry(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                   const time_entry_repository::TimeEntryPatch& patch, time::Timestamp now) {
  return time_entry_repository::patch(connection, id, owner, patch, time::format_offset(now));
}

Result<std::vector<TimeEntryRow>> entries_in_days(db::SqliteConnection& connection, std::string_view owner,
                                                  std::string_view first_day, std::string_view last_day) {
  return time_entry_repository::in_days(connection, owner, first_day, last_day);
}

Result<std::vector<TimeEntryRow>> entries_of_today(db::SqliteConnection& connection, std::string_view owner,
                                                   time::Timestamp now) {
  // The day key comes from the same function that gives a new entry its date_local, so both agree
  // on where the local day begins. Passing it as both first and last day narrows the range to that
  // one day.
  const std::string today = time::local_day_key(now);
  return time_entry_repository::in_days(connection, owner, today, today);
}

Result<std::optional<TimeEntryRow>> active_entry(db::SqliteConnection& connection, std::string_view owner) {
  return time_entry_repository::open_entry(connection, owner);
}

}  // namespace time_entry_service

}  // namespace zendaro
