/*
 * Applies cloud rows to the local tables and keeps the bookkeeping in sync_tombstones, sync_outbox
 * and sync_state. The read methods give a caller what it needs to decide a merge: the local stamp,
 * a row or tombstone under the same natural key, and whether parent rows exist. The upserts and
 * deletes then write without comparing clocks, so that decision must come first. Open events and
 * tombstones are cleared or settled by separate calls. Statements come from the connection's
 * statement cache, and nothing here opens a transaction, so a caller that needs several steps to
 * hold together must provide one.
 */
#include "repositories/cloud_apply_repository.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "repositories/bound_statement.hpp"

namespace zendaro::cloud_apply_repository {

namespace {

// Indexed by the numeric value of CloudTable, so the order must be that of the enum: AppIcons is 7
// and gives app_icons. A table added to one must go in at the same place in the other, or
// statements would run against the wrong table.
constexpr std::array<std::string_view, 9> kTableNames = {
    "clients", "projects", "time_entries", "focus_templates", "autostart_rules", "app_entries", "activity_entries",
    "app_icons", "app_category_map"};

// One text per table, made once: the connection's statement cache keeps them across a batch.
template <class Make>
const std::string& per_table(CloudTable table, Make make) {
  // Every lambda has a type of its own, so each call site gets its own instantiation and its own
  // static array. Callers passing the same type, such as two function pointers of one signature,
  // would share the texts of whichever ran first. The first call makes the texts of all nine
  // tables, whichever one is asked for.
  static const std::array<std::string, kTableNames.size()> texts = [&] {
    std::array<std::string, kTableNames.size()> out;
    for (std::size_t i = 0; i < kTableNames.size(); ++i) out[i] = make(kTableNames[i]);
    return out;
  }();
  return texts[static_cast<std::size_t>(table)];
}

// Runs one write and gives its row count. The count is read straight after the run, because the
// next write on the connection would replace it.
template <class... Values>
Result<std::int64_t> run_cached(db::SqliteConnection& connection, std::string_view sql, const Values&... values) {
  auto statement = cached_bound(connection, sql, values...);
  if (!statement) return fail(statement.error());
  if (auto ran = statement->run(); !ran) return fail(ran.error());
  return connection.changes();
}

// Keeps NULL apart from a stored 0, so a caller can tell a missing synced flag from one that is 0.
std::optional<std::int64_t> optional_int(const db::Statement& row, int column) {
  if (row.is_null(column)) return std::nullopt;
  return row.int64(column);
}

constexpr std::string_view kTombstone =
    "SELECT deleted_at FROM sync_tombstones WHERE local_profile_id = ?1 AND entity_type = ?2 AND entity_id = ?3";
// The delete triggers of these tables send the natural key in the event's payload; the events
// stay in the outbox once pushed, so the key of every tombstone can be found again.
constexpr std::string_view kNaturalTombstoneByAppName =
    "SELECT t.entity_id, t.deleted_at FROM sync_tombstones t WHERE t.local_profile_id = ?1 AND t.entity_type = ?2 "
    "AND EXISTS (SELECT 1 FROM sync_outbox o WHERE o.entity_type = t.entity_type AND o.entity_id = t.entity_id "
    "AND o.local_profile_id = t.local_profile_id AND o.operation = 'delete' "
    "AND json_valid(o.payload_json) AND json_extract(o.payload_json, '$.app_name') = ?3) "
    "ORDER BY t.deleted_at DESC LIMIT 1";
// json_valid stands before json_extract because json_extract raises an error on malformed JSON,
// which would fail the whole lookup instead of passing over one event. Several ids may have held
// the key in turn: with tombstones of 10:00 and 12:00 on one day, the descending order and LIMIT 1
// pick the 12:00 one. This relies on deleted_at being written in a form that sorts by time.
constexpr std::string_view kNaturalTombstoneByTimeEntry =
    "SELECT t.entity_id, t.deleted_at FROM sync_tombstones t WHERE t.local_profile_id = ?1 AND t.entity_type = ?2 "
    "AND EXISTS (SELECT 1 FROM sync_outbox o WHERE o.entity_type = t.entity_type AND o.entity_id = t.entity_id "
    "AND o.local_profile_id = t.local_profile_id AND o.operation = 'delete' "
    "AND json_valid(o.payload_json) AND json_extract(o.payload_json, '$.time_entry_id') = ?3) "
    "ORDER BY t.deleted_at DESC LIMIT 1";
// The column order is the one natural_row reads.
constexpr std::string_view kLocalActivity =
    "SELECT id, updated_at, synced FROM activity_entries WHERE time_entry_id = ?1";
constexpr std::string_view kForgetTombstone =
    "DELETE FROM sync_tombstones WHERE local_profile_id = ?1 AND entity_type = ?2 AND entity_id = ?3";
// Spelled as comparisons, as the triggers spell them: an IN list builds an ephemeral b-tree.
constexpr std::string_view kClearOpenEvents =
    "DELETE FROM sync_outbox WHERE local_profile_id = ?1 AND entity_type = ?2 AND entity_id = ?3 "
    "AND (status = 'pending' OR status = 'syncing' OR status = 'failed')";
// Only the flag changes, so the deletion can still be found by tombstone_deleted_at.
// kForgetTombstone is the one that removes the record, after which a lookup by that id finds
// nothing.
constexpr std::string_view kSettleTombstones =
    "UPDATE sync_tombstones SET synced = 1 WHERE local_profile_id = ?1 AND entity_type = ?2 AND entity_id = ?3";
constexpr std::string_view kTimeEntryProject = "SELECT project_id FROM time_entries WHERE id = ?1 AND user_id = ?2";
constexpr std::string_view kTimeEntryActive = "SELECT is_active FROM time_entries WHERE id = ?1 AND user_id = ?2";
// A SELECT EXISTS yields one row whether or not there is a match, holding 1 or 0, so callers must
// read column 0 and not just test for a row.
constexpr std::string_view kProjectExists = "SELECT EXISTS(SELECT 1 FROM projects WHERE id = ?1 AND user_id = ?2)";
constexpr std::string_view kTimeEntryExists =
    "SELECT EXISTS(SELECT 1 FROM time_entries WHERE id = ?1 AND user_id = ?2)";

// DO UPDATE changes the row in place, whereas INSERT OR REPLACE would delete it first and lose the
// columns not listed here. sync_version is left out of the SET list for an existing row to keep:
// one at version 4 stays at 4, while a new row starts at 1. There is no test on updated_at or on
// the old owner, so the incoming row overwrites whatever holds its id.
constexpr std::string_view kUpsertClient =
    "INSERT INTO clients (id, user_id, default_rate, status, name, contact_name, email, notes, archived_at, "
    "created_at, updated_at, synced, sync_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 1, 1) "
    "ON CONFLICT(id) DO UPDATE SET user_id = excluded.user_id, default_rate = excluded.default_rate, "
    "status = excluded.status, name = excluded.name, contact_name = excluded.contact_name, email = excluded.email, "
    "notes = excluded.notes, archived_at = excluded.archived_at, created_at = excluded.created_at, "
    "updated_at = excluded.updated_at, synced = 1";

// client_id appears in neither list: a new project takes the column's default, and an existing one
// keeps its link until set_project_client writes it.
constexpr std::string_view kUpsertProject =
    "INSERT INTO projects (id, user_id, name, color, description, icon, billing_method, rate, status, archived_at, "
    "created_at, updated_at, synced, sync_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 1, 1) "
    "ON CONFLICT(id) DO UPDATE SET user_id = excluded.user_id, name = excluded.name, color = excluded.color, "
    "description = excluded.description, icon = excluded.icon, billing_method = excluded.billing_method, "
    "rate = excluded.rate, status = excluded.status, archived_at = excluded.archived_at, "
    "created_at = excluded.created_at, updated_at = excluded.updated_at, synced = 1";
// Sets the link alone, so updated_at and synced keep the values the upsert gave them.
constexpr std::string_view kSetProjectClient = "UPDATE projects SET client_id = ?3 WHERE id = ?1 AND user_id = ?2";

// ?1 to ?26 follow the column list, and the two literals after them fill synced and sync_version.
// A new column needs a place in the column list, in VALUES, in the SET list and in the arguments
// of upsert_time_entry. If it were missing from SET alone, new rows would store it but existing
// rows would keep their old value.
constexpr std::string_view kUpsertTimeEntry =
    "INSERT INTO time_entries (id, user_id, productive_time, idle_time, break_time, duration, project_id, "
    "entry_type, date_local, start_time, end_time, start_at, end_at, duration_ms, is_active, last_activity_at, "
    "productive_ms, idle_ms, break_ms, context_switches_count, template_id, note, tags, status, created_at, "
    "updated_at, synced, sync_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
    "?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, 1, 1) "
    "ON CONFLICT(id) DO UPDATE SET user_id = excluded.user_id, productive_time = excluded.productive_time, "
    "idle_time = excluded.idle_time, break_time = excluded.break_time, duration = excluded.duration, "
    "project_id = excluded.project_id, entry_type = excluded.entry_type, date_local = excluded.date_local, "
    "start_time = excluded.start_time, end_time = excluded.end_time, start_at = excluded.start_at, "
    "end_at = excluded.end_at, duration_ms = excluded.duration_ms, is_active = excluded.is_active, "
    "last_activity_at = excluded.last_activity_at, productive_ms = excluded.productive_ms, "
    "idle_ms = excluded.idle_ms, break_ms = excluded.break_ms, "
    "context_switches_count = excluded.context_switches_count, template_id = excluded.template_id, "
    "note = excluded.note, tags = excluded.tags, status = excluded.status, created_at = excluded.created_at, "
    "updated_at = excluded.updated_at, synced = 1";

// is_default is stored as it comes; the statement does not reset the flag on the owner's other
// templates.
constexpr std::string_view kUpsertFocusTemplate =
    "INSERT INTO focus_templates (id, user_id, name, template_type, work_minutes, break_minutes, description, "
    "short_label, color, is_default, created_at, updated_at, synced, sync_version) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 1, 1) "
    "ON CONFLICT(id) DO UPDATE SET user_id = excluded.user_id, name = excluded.name, "
    "template_type = excluded.template_type, work_minutes = excluded.work_minutes, "
    "break_minutes = excluded.break_minutes, description = excluded.description, "
    "short_label = excluded.short_label, color = excluded.color, is_default = excluded.is_default, "
    "created_at = excluded.created_at, updated_at = excluded.updated_at, synced = 1";

// project_id is left out on both paths: a new rule takes the column's default.
constexpr std::string_view kUpsertAutostartRule =
    "INSERT INTO autostart_rules (id, user_id, app_name, exe_path, trigger_enabled, created_at, updated_at, synced, "
    "sync_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, 1) "
    "ON CONFLICT(id) DO UPDATE SET user_id = excluded.user_id, app_name = excluded.app_name, "
    "exe_path = excluded.exe_path, trigger_enabled = excluded.trigger_enabled, created_at = excluded.created_at, "
    "updated_at = excluded.updated_at, synced = 1";

// time_entry_id is among the updated columns, so an existing app entry can move to another time
// entry.
constexpr std::string_view kUpsertAppEntry =
    "INSERT INTO app_entries (id, user_id, time_entry_id, productive_time, idle_time, break_time, duration, "
    "project_id, app_name, window_title, icon_key, start_time, end_time, avg_intensity, peak_intensity, created_at, "
    "updated_at, synced, sync_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, "
    "?17, 1, 1) "
    "ON CONFLICT(id) DO UPDATE SET user_id = excluded.user_id, time_entry_id = excluded.time_entry_id, "
    "productive_time = excluded.productive_time, idle_time = excluded.idle_time, break_time = excluded.break_time, "
    "duration = excluded.duration, project_id = excluded.project_id, app_name = excluded.app_name, "
    "window_title = excluded.window_title, icon_key = excluded.icon_key, start_time = excluded.start_time, "
    "end_time = excluded.end_time, avg_intensity = excluded.avg_intensity, peak_intensity = excluded.peak_intensity, "
    "created_at = excluded.created_at, updated_at = excluded.updated_at, synced = 1";

// The conflict target is time_entry_id, so a time entry keeps a single activity row. If the local
// row has id A and the incoming one has id B for the same time entry, the row stays and its id
// becomes B. Only this key is covered: a clash on another unique column still fails the statement.
constexpr std::string_view kUpsertActivity =
    "INSERT INTO activity_entries (id, user_id, time_entry_id, left_clicks, right_clicks, middle_clicks, "
    "total_clicks, keystrokes, scroll_count, mouse_distance, avg_intensity, peak_intensity, created_at, updated_at, "
    "synced, sync_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, 1, 1) "
    "ON CONFLICT(time_entry_id) DO UPDATE SET id = excluded.id, user_id = excluded.user_id, "
    "left_clicks = excluded.left_clicks, right_clicks = excluded.right_clicks, "
    "middle_clicks = excluded.middle_clicks, total_clicks = excluded.total_clicks, "
    "keystrokes = excluded.keystrokes, scroll_count = excluded.scroll_count, "
    "mouse_distance = excluded.mouse_distance, avg_intensity = excluded.avg_intensity, "
    "peak_intensity = excluded.peak_intensity, created_at = excluded.created_at, updated_at = excluded.updated_at, "
    "synced = 1";

// The conflict target is the pair (user_id, app_name), which is equal on both sides and so needs
// no place in the SET list. SQLite accepts the clause only if a unique index or constraint covers
// exactly that pair.
constexpr std::string_view kUpsertAppIcon =
    "INSERT INTO app_icons (id, user_id, app_name, icon_key, created_at, updated_at, synced, sync_version) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, 1) "
    "ON CONFLICT(user_id, app_name) DO UPDATE SET id = excluded.id, icon_key = excluded.icon_key, "
    "created_at = excluded.created_at, updated_at = excluded.updated_at, synced = 1";

// Same scheme as the icons: a category stored under another id is taken over, not doubled.
constexpr std::string_view kUpsertAppCategory =
    "INSERT INTO app_category_map (id, user_id, app_name, category, created_at, updated_at, synced, sync_version) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, 1) "
    "ON CONFLICT(user_id, app_name) DO UPDATE SET id = excluded.id, category = excluded.category, "
    "created_at = excluded.created_at, updated_at = excluded.updated_at, synced = 1";

constexpr std::string_view kPullWaits = "SELECT pull_waits FROM sync_state WHERE entity_type = ?1";

// One sync_state row per entity type holds both kinds of cursor. This text updates only the time
// and id pair, so last_pulled_xid, last_pulled_seq and pull_waits of an existing row survive it.
// The row is keyed by entity type alone, with no owner.
constexpr std::string_view kStorePullCursor =
    "INSERT INTO sync_state (entity_type, last_pulled_at, last_pulled_id, updated_at) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT(entity_type) DO UPDATE SET last_pulled_at = excluded.last_pulled_at, "
    "last_pulled_id = excluded.last_pulled_id, updated_at = excluded.updated_at";
// The counterpart for the server's pair: last_pulled_at and last_pulled_id of an existing row are
// left as they were.
constexpr std::string_view kStoreServerCursor =
    "INSERT INTO sync_state (entity_type, last_pulled_xid, last_pulled_seq, pull_waits, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(entity_type) DO UPDATE SET last_pulled_xid = excluded.last_pulled_xid, "
    "last_pulled_seq = excluded.last_pulled_seq, pull_waits = excluded.pull_waits, updated_at = excluded.updated_at";

// Reads id, updated_at and synced from columns 0, 1 and 2, so each statement handed to it must
// select them in that order. A NULL id becomes an empty string, while NULLs in the stamp are kept
// as none.
Result<std::optional<NaturalRow>> natural_row(db::Statement& statement) {
  return find_one<NaturalRow>(statement, [](const db::Statement& row) -> Result<NaturalRow> {
    return NaturalRow{row.text(0).value_or(std::string()), LocalStamp{row.text(1), optional_int(row, 2)}};
  });
}

}  // namespace

std::string_view table_name(CloudTable table) { return kTableNames[static_cast<std::size_t>(table)]; }

// None means there is no such row; a row whose updated_at or synced is NULL still gives a stamp,
// with that part empty. The owner is not checked, which fits the upserts that conflict on id alone
// and would overwrite the row whoever owns it.
Result<std::optional<LocalStamp>> local_stamp(db::SqliteConnection& connection, CloudTable table, std::string_view id) {
  const std::string& sql =
      per_table(table, [](std::string_view name) { return fmt::format("SELECT updated_at, synced FROM {} WHERE id = ?1", name); });
  auto statement = cached_bound(connection, sql, id);
  if (!statement) return fail(statement.error());
  return find_one<LocalStamp>(*statement, [](const db::Statement& row) -> Result<LocalStamp> {
    return LocalStamp{row.text(0), optional_int(row, 1)};
  });
}

// Only the asked table's text is prepared, so the table must have both user_id and app_name
// columns. The app_icons and app_category_map upserts rely on that pair being unique, so there at
// most one row can match.
Result<std::optional<NaturalRow>> local_by_app_name(db::SqliteConnection& connection, CloudTable table,
                                                    std::string_view owner, std::string_view app_name) {
  const std::string& sql = per_table(table, [](std::string_view name) {
    return fmt::format("SELECT id, updated_at, synced FROM {} WHERE user_id = ?1 AND app_name = ?2", name);
  });
  auto statement = cached_bound(connection, sql, owner, app_name);
  if (!statement) return fail(statement.error());
  return natural_row(*statement);
}

Result<std::optional<NaturalRow>> local_activity(db::SqliteConnection& connection, std::string_view time_entry_id) {
  auto statement = cached_bound(connection, kLocalActivity, time_entry_id);
  if (!statement) return fail(statement.error());
  return natural_row(*statement);
}

Result<std::optional<NaturalTombstone>> natural_tombstone(db::SqliteConnection& connection, std::string_view owner,
                                                          std::string_view entity_type, NaturalKey column,
                                                          std::string_view key) {
  // Both texts take the same three parameters and differ only in the JSON path. Whatever is not
  // AppName falls to the time entry text, so a third NaturalKey would need a branch of its own
  // here.
  const std::string_view sql =
      column == NaturalKey::AppName ? kNaturalTombstoneByAppName : kNaturalTombstoneByTimeEntry;
  auto statement = cached_bound(connection, sql, owner, entity_type, key);
  if (!statement) return fail(statement.error());
  return find_one<NaturalTombstone>(*statement, [](const db::Statement& row) -> Result<NaturalTombstone> {
    return NaturalTombstone{row.text(0).value_or(std::string()), row.text(1).value_or(std::string())};
  });
}

Result<std::optional<std::string>> tombstone_deleted_at(db::SqliteConnection& connection, std::string_view owner,
                                                         std::string_view entity_type, std::string_view id) {
  auto statement = cached_bound(connection, kTombstone, owner, entity_type, id);
  if (!statement) return fail(statement.error());
  // The result holds two optionals: the outer one is empty when there is no tombstone, the inner
  // one when its deleted_at is NULL. The steps below flatten them, so both cases reach the caller
  // as none and only a real time counts as a deletion.
  auto found = find_one<std::optional<std::string>>(
      *statement, [](const db::Statement& row) -> Result<std::optional<std::string>> { return row.text(0); });
  if (!found) return fail(found.error());
  if (!*found) return std::optional<std::string>{};
  return std::move(**found);
}

Status forget_tombstone(db::SqliteConnection& connection, std::string_view owner, std::string_view entity_type,
                        std::string_view id) {
  return done(run_cached(connection, kForgetTombstone, owner, entity_type, id));
}

Result<bool> delete_owned_row(db::SqliteConnection& connection, CloudTable table, std::string_view owner,
                              std::string_view id) {
  const std::string& sql =
      per_table(table, [](std::string_view name) { return fmt::format("DELETE FROM {} WHERE id = ?1 AND user_id = ?2", name); });
  auto deleted = run_cached(connection, sql, id, owner);
  if (!deleted) return fail(deleted.error());
  // False covers both a missing id and a row that belongs to another owner.
  return *deleted > 0;
}

// Open delete events go as well as upserts. natural_tombstone matches a key through the payload of
// a delete event, so once that event is removed here the tombstone can be found by its id but no
// longer by its key.
Status clear_open_events(db::SqliteConnection& connection, std::string_view owner, std::string_view entity_type,
                         std::string_view id) {
  return done(run_cached(connection, kClearOpenEvents, owner, entity_type, id));
}

Status settle_tombstones(db::SqliteConnection& connection, std::string_view owner, std::string_view entity_type,
                         std::string_view id) {
  return done(run_cached(connection, kSettleTombstones, owner, entity_type, id));
}

Result<std::optional<std::string>> time_entry_project(db::SqliteConnection& connection, std::string_view owner,
                                                      std::string_view id) {
  auto statement = cached_bound(connection, kTimeEntryProject, id, owner);
  if (!statement) return fail(statement.error());
  // Flattened as in tombstone_deleted_at, so a missing time entry and one without a project look
  // the same. time_entry_exists tells them apart.
  auto found = find_one<std::optional<std::string>>(
      *statement, [](const db::Statement& row) -> Result<std::optional<std::string>> { return row.text(0); });
  if (!found) return fail(found.error());
  if (!*found) return std::optional<std::string>{};
  return std::move(**found);
}

Result<std::optional<std::int64_t>> time_entry_is_active(db::SqliteConnection& connection, std::string_view owner,
                                                         std::string_view id) {
  auto statement = cached_bound(connection, kTimeEntryActive, id, owner);
  if (!statement) return fail(statement.error());
  // A NULL flag reads as 0, so 0 means the time entry is here but not marked active, and none is
  // left to mean that there is no such entry.
  return find_one<std::int64_t>(*statement, [](const db::Statement& row) -> Result<std::int64_t> {
    return row.is_null(0) ? 0 : row.int64(0);
  });
}

Result<bool> project_exists(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto statement = cached_bound(connection, kProjectExists, id, owner);
  if (!statement) return fail(statement.error());
  auto found = statement->step();
  if (!found) return fail(found.error());
  // The first half only guards against reading a column without a row; the value in column 0 is
  // the answer.
  return *found && statement->int64(0) == 1;
}

Result<bool> time_entry_exists(db::SqliteConnection& connection, std::string_view owner, std::string_view id) {
  auto statement = cached_bound(connection, kTimeEntryExists, id, owner);
  if (!statement) return fail(statement.error());
  auto found = statement->step();
  if (!found) return fail(found.error());
  return *found && statement->int64(0) == 1;
}

// Values are bound by position, in the order of the placeholders and not of the usual reading:
// default_rate is third and status fourth, ahead of name. Many neighbours are strings, so a swap
// would compile and store values in the wrong columns. The same holds for the upserts below.
Status upsert_client(db::SqliteConnection& connection, const ClientUpsert& r) {
  return done(run_cached(connection, kUpsertClient, r.id, r.user_id, r.default_rate, r.status, r.name, r.contact_name,
                         r.email, r.notes, r.archived_at, r.created_at, r.updated_at));
}

Status upsert_project(db::SqliteConnection& connection, const ProjectUpsert& r) {
  return done(run_cached(connection, kUpsertProject, r.id, r.user_id, r.name, r.color, r.description, r.icon,
                         r.billing_method, r.rate, r.status, r.archived_at, r.created_at, r.updated_at));
}

// Must run after upsert_project when the project is new: this is a plain update, so a project that
// is not stored yet, or that has another owner, matches nothing and gets no link.
Status set_project_client(db::SqliteConnection& connection, std::string_view owner, std::string_view project_id,
                          const std::optional<std::string>& client_id) {
  return done(run_cached(connection, kSetProjectClient, project_id, owner, client_id));
}

// project_id is bound as given, with no look at the projects table. A caller that must not point
// at an absent project has to ask project_exists first.
Status upsert_time_entry(db::SqliteConnection& connection, const TimeEntryUpsert& r) {
  return done(run_cached(connection, kUpsertTimeEntry, r.id, r.user_id, r.productive_time, r.idle_time, r.break_time,
                         r.duration, r.project_id, r.entry_type, r.date_local, r.start_time, r.end_time, r.start_at,
                         r.end_at, r.duration_ms, r.is_active, r.last_activity_at, r.productive_ms, r.idle_ms,
                         r.break_ms, r.context_switches_count, r.template_id, r.note, r.tags, r.status, r.created_at,
                         r.updated_at));
}

Status upsert_focus_template(db::SqliteConnection& connection, const FocusTemplateUpsert& r) {
  return done(run_cached(connection, kUpsertFocusTemplate, r.id, r.user_id, r.name, r.template_type, r.work_minutes,
                         r.break_minutes, r.description, r.short_label, r.color, r.is_default, r.created_at,
                         r.updated_at));
}

// trigger_enabled starts as 1 in the struct, so a rule built without setting it is stored as 1,
// also over an existing row that held 0.
Status upsert_autostart_rule(db::SqliteConnection& connection, const AutostartRuleUpsert& r) {
  return done(run_cached(connection, kUpsertAutostartRule, r.id, r.user_id, r.app_name, r.exe_path, r.trigger_enabled,
                         r.created_at, r.updated_at));
}

// time_entry_id is not checked against time_entries here; time_entry_exists answers that
// beforehand.
Status upsert_app_entry(db::SqliteConnection& connection, const AppEntryUpsert& r) {
  return done(run_cached(connection, kUpsertAppEntry, r.id, r.user_id, r.time_entry_id, r.productive_time, r.idle_time,
                         r.break_time, r.duration, r.project_id, r.app_name, r.window_title, r.icon_key, r.start_time,
                         r.end_time, r.avg_intensity, r.peak_intensity, r.created_at, r.updated_at));
}

// created_at is bound from the integer created_at_ms, whereas the other upserts bind a string to
// their created_at.
Status upsert_activity(db::SqliteConnection& connection, const ActivityUpsert& r) {
  return done(run_cached(connection, kUpsertActivity, r.id, r.user_id, r.time_entry_id, r.left_clicks, r.right_clicks,
                         r.middle_clicks, r.total_clicks, r.keystrokes, r.scroll_count, r.mouse_distance,
                         r.avg_intensity, r.peak_intensity, r.created_at_ms, r.updated_at));
}

Status upsert_app_icon(db::SqliteConnection& connection, const AppIconUpsert& r) {
  return done(run_cached(connection, kUpsertAppIcon, r.id, r.user_id, r.app_name, r.icon_key, r.created_at,
                         r.updated_at));
}

Status upsert_app_category(db::SqliteConnection& connection, const AppCategoryUpsert& r) {
  return done(run_cached(connection, kUpsertAppCategory, r.id, r.user_id, r.app_name, r.category, r.created_at,
                         r.updated_at));
}

Result<std::int64_t> pull_waits(db::SqliteConnection& connection, std::string_view entity_type) {
  auto statement = cached_bound(connection, kPullWaits, entity_type);
  if (!statement) return fail(statement.error());
  auto found = find_one<std::int64_t>(*statement, [](const db::Statement& row) -> Result<std::int64_t> {
    return row.is_null(0) ? 0 : row.int64(0);
  });
  if (!found) return fail(found.error());
  // A missing row becomes 0 here, and a NULL count already became 0 in the lambda, so a caller
  // starts counting from 0 in both cases.
  return found->value_or(0);
}

// The cursor itself is at and id; now goes only into the row's updated_at. Store it once the rows
// up to that point are written, as a cursor saved earlier would pass over them if the apply then
// failed.
Status store_pull_cursor(db::SqliteConnection& connection, std::string_view entity_type, std::string_view at,
                         const std::optional<std::string>& id, std::string_view now) {
  return done(run_cached(connection, kStorePullCursor, entity_type, at, id, now));
}

// pull_waits replaces the stored count and is not added to it, so the caller does the counting:
// after reading 2 it passes 3 to record one more wait, or 0 to start afresh. The cursor and the
// count are written by one statement, so neither can be stored without the other.
Status store_server_cursor(db::SqliteConnection& connection, std::string_view entity_type, std::string_view xid,
                           std::int64_t seq, std::int64_t pull_waits, std::string_view now) {
  return done(run_cached(connection, kStoreServerCursor, entity_type, xid, seq, pull_waits, now));
}

}  // namespace zendaro::cloud_apply_repository
