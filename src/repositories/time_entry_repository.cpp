/*
 * Stores time entries from start to close, along with the few project lookups that go with them.
 * An entry is open while its end_time is NULL: insert creates it so, open_entry and open_entries
 * find it, and close_open ends it. A checkpoint reads its starting values with checkpoint_base and
 * stores the new ones with write_checkpoint, while patch changes single columns. No transaction is
 * started here, so a caller that needs a read and a later write to act as one must provide it.
 * Most statements go through prepare_with, which binds the leading texts.
 */
#include "repositories/time_entry_repository.hpp"

#include "repositories/bound_statement.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>
#include <variant>

namespace zendaro::time_entry_repository {

namespace {

// The day an entry belongs to: the day it was started on, or for rows from before date_local
// existed, SQLite's local date of its start.
constexpr std::string_view kEntryDay = "COALESCE(date_local, date(start_time, 'localtime'))";

// typeof() keeps a REAL or TEXT that an older build left in an integer column from counting as one.
constexpr std::string_view kOpenEntries =
    "SELECT id, start_time, "
    "CASE WHEN typeof(start_at) = 'integer' THEN start_at END, "
    "CASE WHEN typeof(duration_ms) = 'integer' THEN duration_ms END, "
    "CASE WHEN typeof(duration) = 'integer' THEN duration END "
    "FROM time_entries WHERE user_id = ?1 AND end_time IS NULL";

// Covers entries that have an end but still look running. The stamps are set to the entry's own
// end, not to the time of the repair. A NULL is_active counts as not running, and rows that
// already agree are left alone, so a second run changes nothing.
constexpr std::string_view kFinalizeStale =
    "UPDATE time_entries SET is_active = 0, status = 'FINALIZED', updated_at = end_time, "
    "last_heartbeat_at = end_time "
    "WHERE user_id = ?1 AND end_time IS NOT NULL AND (COALESCE(is_active, 0) != 0 OR status = 'RUNNING')";

// Totals are only ever raised: with ?6 = 90 a stored duration of 50 becomes 90, and 120 stays. A
// NULL duration is filled, but a NULL total_seconds or duration_ms stays NULL, because its
// comparison is not true. An existing start_at or end_at is kept. The end_time test makes closing
// an already closed entry change nothing.
constexpr std::string_view kCloseOpen =
    "UPDATE time_entries SET start_at = COALESCE(start_at, ?3), end_at = COALESCE(end_at, ?4), end_time = ?5, "
    "duration = CASE WHEN duration IS NULL OR duration < ?6 THEN ?6 ELSE duration END, "
    "total_seconds = CASE WHEN total_seconds < ?6 THEN ?6 ELSE total_seconds END, "
    "duration_ms = CASE WHEN duration_ms < ?7 THEN ?7 ELSE duration_ms END, "
    "is_active = 0, status = 'FINALIZED', updated_at = ?5, last_heartbeat_at = ?5 "
    "WHERE id = ?1 AND user_id = ?2 AND end_time IS NULL";

// The new row is open and running: end_time, end_at and duration are NULL and the counters are 0.
// Those zeros matter, since checkpoint_base refuses a NULL in productive_time, idle_time or
// break_time. ?6 is both the start and the last activity, and ?7 fills the created, updated and
// heartbeat stamps.
constexpr std::string_view kInsert =
    "INSERT INTO time_entries (id, user_id, project_id, entry_type, date_local, start_time, end_time, duration, "
    "is_active, last_activity_at, productive_time, idle_time, note, tags, created_at, updated_at, "
    "last_heartbeat_at, status, total_seconds, productive_seconds, idle_seconds, break_time, template_id, "
    "start_at, end_at, duration_ms, productive_ms, idle_ms, break_ms, rollup_duration, rollup_productive_time, "
    "rollup_idle_time, rollup_break_time) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, NULL, NULL, 1, ?6, 0, 0, NULL, NULL, ?7, ?7, ?7, 'RUNNING', 0, 0, 0, 0, ?8, "
    "?9, NULL, 0, 0, 0, 0, 0, 0, 0, 0)";

// checkpoint_base reads these columns by position, so a column added in the middle shifts every
// later index. A non-integer start_at, end_at or duration reads as NULL, and a non-integer roll-up
// as 0, meaning nothing rolled up yet. The three time columns come through raw so that
// required_integer can refuse a bad one.
constexpr std::string_view kCheckpointBase =
    "SELECT user_id, start_time, "
    "CASE WHEN typeof(start_at) = 'integer' THEN start_at END, "
    "CASE WHEN typeof(end_at) = 'integer' THEN end_at END, "
    "end_time, "
    "CASE WHEN typeof(duration) = 'integer' THEN duration END, "
    "productive_time, idle_time, break_time, COALESCE(is_active, 0), project_id, "
    "CASE WHEN typeof(rollup_duration) = 'integer' THEN rollup_duration ELSE 0 END, "
    "CASE WHEN typeof(rollup_productive_time) = 'integer' THEN rollup_productive_time ELSE 0 END, "
    "CASE WHEN typeof(rollup_idle_time) = 'integer' THEN rollup_idle_time ELSE 0 END, "
    "CASE WHEN typeof(rollup_break_time) = 'integer' THEN rollup_break_time ELSE 0 END "
    "FROM time_entries WHERE id = ?1 AND user_id = ?2";

// Has no test for a running state, unlike kFinalizeStale, so an entry that is already finalized
// also gets its updated_at and heartbeat set to its end.
constexpr std::string_view kFinalizeAtEnd =
    "UPDATE time_entries SET is_active = 0, status = 'FINALIZED', updated_at = end_time, "
    "last_heartbeat_at = end_time WHERE id = ?1 AND user_id = ?2 AND end_time IS NOT NULL";

// One statement for the entry's seconds, its state and the roll-up columns, so the seconds and
// what the project totals already hold of them are never committed apart.
constexpr std::string_view kWriteCheckpoint =
    "UPDATE time_entries SET "
    "duration = COALESCE(?3, duration), productive_time = COALESCE(?4, productive_time), "
    "idle_time = COALESCE(?5, idle_time), break_time = ?6, end_time = COALESCE(?7, end_time), "
    "last_activity_at = COALESCE(?8, last_activity_at), is_active = COALESCE(?9, is_active), status = ?10, "
    "updated_at = ?11, last_heartbeat_at = ?11, total_seconds = ?12, productive_seconds = ?13, "
    "idle_seconds = ?14, context_switches_count = COALESCE(?15, context_switches_count), "
    "start_at = COALESCE(start_at, ?16), end_at = COALESCE(?17, end_at), duration_ms = ?18, "
    "productive_ms = ?19, idle_ms = ?20, break_ms = ?21, rollup_duration = ?22, rollup_productive_time = ?23, "
    "rollup_idle_time = ?24, rollup_break_time = ?25 "
    "WHERE id = ?1 AND user_id = ?2";

// Deleted means a tombstone of this owner and no row in projects. A project created again under
// the same id is therefore not deleted, and neither is an id that was never seen. The projects
// test ignores the owner, so a row of any owner counts.
constexpr std::string_view kProjectIsDeleted =
    "SELECT EXISTS (SELECT 1 FROM sync_tombstones WHERE entity_type = 'project' AND entity_id = ?1 "
    "AND local_profile_id = ?2) AND NOT EXISTS (SELECT 1 FROM projects WHERE id = ?1)";

// The id doubles as the name. On an id that exists the insert does nothing, so a real project is
// never overwritten.
constexpr std::string_view kInsertPlaceholderProject =
    "INSERT INTO projects (id, user_id, name, color, billing_method, rate, status, created_at, updated_at, "
    "synced, sync_version) VALUES (?1, ?2, ?1, '#C77D4C', 'none', NULL, 'active', ?3, ?3, 0, 1) "
    "ON CONFLICT(id) DO NOTHING";

// The patch's columns in their fixed order; the SET list is built only from these names.
constexpr std::array<std::string_view, 12> kPatchColumns = {
    "end_time",      "duration",           "is_active",    "productive_time", "idle_time",
    "last_activity_at", "total_seconds",   "productive_seconds", "idle_seconds", "break_time",
    "status",        "last_heartbeat_at"};

// Binds the texts to ?1, ?2 and on in list order; parameters after those are left to the caller,
// which must number them from there.
Result<db::Statement> prepare_with(db::SqliteConnection& connection, std::string_view sql,
                                   std::initializer_list<std::string_view> texts) {
  auto statement = connection.cached(sql);
  if (!statement) return fail(statement.error());
  int index = 1;
  for (const auto text : texts)
    if (auto bound = statement->bind(index++, text); !bound) return fail(bound.error());
  return statement;
}

// Names and values are filled in step, so index i in both lists is the same column, and map_row
// gets each cell together with its name.
Result<TimeEntryRow> map_current(const db::Statement& statement) {
  RowCells row;
  const int count = statement.column_count();
  row.names.reserve(count);
  row.values.reserve(count);
  for (int i = 0; i < count; ++i) {
    row.names.push_back(statement.column_name(i));
    row.values.push_back(statement.cell(i));
  }
  return map_row(row);
}

// Every row or the first failure: a list read never answers part of a list.
Result<std::vector<TimeEntryRow>> read_all(db::Statement& statement) {
  return collect_rows<TimeEntryRow>(statement, map_current);
}

Result<std::optional<TimeEntryRow>> read_first(db::Statement& statement) {
  return find_one<TimeEntryRow>(statement, map_current);
}

// The columns read with this are already turned into NULL by their SQL when they are not integers,
// so int64 never has to convert another class.
std::optional<std::int64_t> integer_or_none(const db::Statement& statement, int column) {
  if (statement.is_null(column)) return std::nullopt;
  return statement.int64(column);
}

// A column the checkpoint cannot do without; NULL or another class is the conversion refusal.
Result<std::int64_t> required_integer(const db::Statement& statement, int column) {
  // The storage class is tested first because SQLite's own integer read would turn the text 'abc'
  // into 0 and hide the bad row.
  const SqlCell cell = statement.cell(column);
  if (const auto* value = std::get_if<std::int64_t>(&cell)) return *value;
  return fail(Error::database(fmt::format("Invalid column type {} at index: {}, name: {}", storage_class_name(cell),
                                          column, statement.column_name(column))));
}

Result<std::string> required_text(const db::Statement& statement, int column) {
  const SqlCell cell = statement.cell(column);
  // Copied into a string, since SQLite keeps a column's text valid only until the statement steps
  // on or is reset.
  if (const auto* value = std::get_if<std::string_view>(&cell)) return std::string(*value);
  return fail(Error::database(fmt::format("Invalid column type {} at index: {}, name: {}", storage_class_name(cell),
                                          column, statement.column_name(column))));
}

// The visit picks the bind overload that fits the type the value holds.
Status bind_value(db::Statement& statement, int index, const SqlValue& value) {
  return std::visit([&](const auto& v) { return statement.bind(index, v); }, value);
}

}  // namespace

// The owner is part of the WHERE clause, so another owner's entry gives the same empty result as
// an unknown id.
Result<std::optional<TimeEntryRow>> find(db::SqliteConnection& connection, std::string_view id,
                                         std::string_view owner) {
  auto statement = prepare_with(
      connection, fmt::format("SELECT {} FROM time_entries WHERE id = ?1 AND user_id = ?2", time_entry_select_list()),
      {id, owner});
  if (!statement) return fail(statement.error());
  return read_first(*statement);
}

// Both ends are included, so equal first and last give a single day. Days are compared as text,
// which matches date order only for the YYYY-MM-DD form that SQLite's date() returns. A row with
// no date_local and a start SQLite cannot parse has a NULL day and is left out.
Result<std::vector<TimeEntryRow>> in_days(db::SqliteConnection& connection, std::string_view owner,
                                          std::string_view first, std::string_view last) {
  auto statement = prepare_with(connection,
                                fmt::format("SELECT {} FROM time_entries WHERE user_id = ?1 AND {} >= ?2 AND {} <= ?3 "
                                            "ORDER BY start_time DESC",
                                            time_entry_select_list(), kEntryDay, kEntryDay),
                                {owner, first, last});
  if (!statement) return fail(statement.error());
  return read_all(*statement);
}

// If several entries are open, the one with the latest start_time wins; open_entries returns them
// all.
Result<std::optional<TimeEntryRow>> open_entry(db::SqliteConnection& connection, std::string_view owner) {
  auto statement = prepare_with(connection,
                                fmt::format("SELECT {} FROM time_entries WHERE user_id = ?1 AND end_time IS NULL "
                                            "ORDER BY start_time DESC LIMIT 1",
                                            time_entry_select_list()),
                                {owner});
  if (!statement) return fail(statement.error());
  return read_first(*statement);
}

// Leaves entries without an end alone; those are closed one at a time by close_open.
Status finalize_stale(db::SqliteConnection& connection, std::string_view owner) {
  auto statement = prepare_with(connection, kFinalizeStale, {owner});
  if (!statement) return fail(statement.error());
  return statement->run();
}

Result<std::vector<db::OpenEntryReading>> open_entries(db::SqliteConnection& connection, std::string_view owner) {
  auto statement = prepare_with(connection, kOpenEntries, {owner});
  if (!statement) return fail(statement.error());
  // An id or start_time that is not text fails the whole read, while the three numbers may each be
  // absent. The caller thus gets every open entry with its key and start, or an error.
  return collect_rows<db::OpenEntryReading>(*statement, [](const db::Statement& row) -> Result<db::OpenEntryReading> {
    auto id = required_text(row, 0);
    if (!id) return fail(id.error());
    auto start_time = required_text(row, 1);
    if (!start_time) return fail(start_time.error());
    return db::OpenEntryReading{std::move(*id), std::move(*start_time), integer_or_none(row, 2),
                                integer_or_none(row, 3), integer_or_none(row, 4)};
  });
}

// The seconds and the milliseconds are bound separately and not checked against each other, so the
// caller must derive both from the same span. Success does not prove that a row changed: an entry
// that was closed in the meantime also gives an ok status.
Status close_open(db::SqliteConnection& connection, std::string_view owner, const db::OpenEntryClosing& closing) {
  auto statement = prepare_with(connection, kCloseOpen, {closing.id, owner});
  if (!statement) return fail(statement.error());
  if (auto bound = statement->bind(3, closing.start_ms); !bound) return bound;
  if (auto bound = statement->bind(4, closing.end_ms); !bound) return bound;
  if (auto bound = statement->bind(5, closing.end_time); !bound) return bound;
  if (auto bound = statement->bind(6, closing.duration_seconds); !bound) return bound;
  if (auto bound = statement->bind(7, closing.duration_ms); !bound) return bound;
  return statement->run();
}

// prepare_with fills ?1 and ?2, and the binds go on from ?3. Their numbers must follow kInsert,
// where ?6 and ?7 are used more than once.
Status insert(db::SqliteConnection& connection, const NewTimeEntry& entry) {
  auto statement = prepare_with(connection, kInsert, {entry.id, entry.user_id});
  if (!statement) return fail(statement.error());
  if (auto bound = statement->bind(3, entry.project_id); !bound) return bound;
  if (auto bound = statement->bind(4, entry.entry_type); !bound) return bound;
  if (auto bound = statement->bind(5, entry.date_local); !bound) return bound;
  if (auto bound = statement->bind(6, entry.start_time); !bound) return bound;
  if (auto bound = statement->bind(7, entry.now); !bound) return bound;
  if (auto bound = statement->bind(8, entry.template_id); !bound) return bound;
  if (auto bound = statement->bind(9, entry.start_at); !bound) return bound;
  return statement->run();
}

// A field that is not set leaves its column as it is, so a patch cannot write NULL. A patch with
// nothing set still updates updated_at.
Status patch(db::SqliteConnection& connection, std::string_view id, std::string_view owner,
             const TimeEntryPatch& patch, std::string_view now) {
  // Entry i belongs to kPatchColumns[i]. The compiler checks neither the order nor a missing last
  // entry, so a new column has to go into the same place in both. The flag is stored as 1 or 0.
  const std::array<std::optional<SqlValue>, kPatchColumns.size()> given = {
      patch.end_time ? std::optional<SqlValue>(*patch.end_time) : std::nullopt,
      patch.duration ? std::optional<SqlValue>(*patch.duration) : std::nullopt,
      patch.is_active ? std::optional<SqlValue>(std::int64_t{*patch.is_active ? 1 : 0}) : std::nullopt,
      patch.productive_time ? std::optional<SqlValue>(*patch.productive_time) : std::nullopt,
      patch.idle_time ? std::optional<SqlValue>(*patch.idle_time) : std::nullopt,
      patch.last_activity_at ? std::optional<SqlValue>(*patch.last_activity_at) : std::nullopt,
      patch.total_seconds ? std::optional<SqlValue>(*patch.total_seconds) : std::nullopt,
      patch.productive_seconds ? std::optional<SqlValue>(*patch.productive_seconds) : std::nullopt,
      patch.idle_seconds ? std::optional<SqlValue>(*patch.idle_seconds) : std::nullopt,
      patch.break_time ? std::optional<SqlValue>(*patch.break_time) : std::nullopt,
      patch.status ? std::optional<SqlValue>(*patch.status) : std::nullopt,
      patch.last_heartbeat_at ? std::optional<SqlValue>(*patch.last_heartbeat_at) : std::nullopt,
  };
  // Each piece ends in a comma and a space, which always fits because updated_at follows. With
  // only duration and status given the list reads "duration = ?, status = ?, updated_at = ?".
  std::string sets;
  std::vector<const SqlValue*> values;
  for (std::size_t i = 0; i < kPatchColumns.size(); ++i) {
    if (!given[i]) continue;
    sets += fmt::format("{} = ?, ", kPatchColumns[i]);
    // Points into given, which must stay alive and unchanged until the values are bound.
    values.push_back(&*given[i]);
  }
  // The text depends on which of the 12 fields are set, up to 4096 shapes, so it is prepared for
  // this call instead of being taken from cached().
  auto statement =
      connection.prepare(fmt::format("UPDATE time_entries SET {}updated_at = ? WHERE id = ? AND user_id = ?", sets));
  if (!statement) return fail(statement.error());
  // The plain ? marks are numbered from left to right, so values are bound in SET order, then now,
  // id and owner. With duration and status given those last three are parameters 3, 4 and 5.
  int index = 1;
  for (const SqlValue* value : values)
    if (auto bound = bind_value(*statement, index++, *value); !bound) return bound;
  if (auto bound = statement->bind(index++, now); !bound) return bound;
  if (auto bound = statement->bind(index++, id); !bound) return bound;
  if (auto bound = statement->bind(index, owner); !bound) return bound;
  return statement->run();
}

// An empty optional means that the owner has no such entry. A row that exists but lacks a usable
// owner, start or time column is an error instead, so a checkpoint is not built on guessed
// numbers.
Result<std::optional<CheckpointBase>> checkpoint_base(db::SqliteConnection& connection, std::string_view id,
                                                      std::string_view owner) {
  auto statement = prepare_with(connection, kCheckpointBase, {id, owner});
  if (!statement) return fail(statement.error());
  auto step = statement->step();
  if (!step) return fail(step.error());
  if (!*step) return std::optional<CheckpointBase>{};
  CheckpointBase base;
  auto user_id = required_text(*statement, 0);
  if (!user_id) return fail(user_id.error());
  base.user_id = std::move(*user_id);
  auto start_time = required_text(*statement, 1);
  if (!start_time) return fail(start_time.error());
  base.start_time = std::move(*start_time);
  base.start_at = integer_or_none(*statement, 2);
  base.end_at = integer_or_none(*statement, 3);
  base.end_time = statement->text(4);
  base.duration = integer_or_none(*statement, 5);
  // The targets point into base itself, so base may be moved out only after this loop.
  for (const auto& [column, target] : {std::pair{6, &base.productive_time}, std::pair{7, &base.idle_time},
                                      std::pair{8, &base.break_time}}) {
    auto value = required_integer(*statement, column);
    if (!value) return fail(value.error());
    *target = *value;
  }
  // A REAL or TEXT flag is no running flag.
  const SqlCell active = statement->cell(9);
  // The SQL has already made NULL a 0, so the fallback here is for the other storage classes.
  base.is_active = std::holds_alternative<std::int64_t>(active) ? std::get<std::int64_t>(active) : 0;
  base.project_id = statement->text(10);
  // The four kinds are duration, productive, idle and break, in columns 11 to 14. write_checkpoint
  // binds them in the same order, and changing only one side would mix up the totals.
  for (int kind = 0; kind < 4; ++kind) base.rollup[kind] = statement->int64(11 + kind);
  return std::optional<CheckpointBase>(std::move(base));
}

// Does nothing for an entry that has no end yet, and reports that as success.
Status finalize_at_end(db::SqliteConnection& connection, std::string_view id, std::string_view owner) {
  auto statement = prepare_with(connection, kFinalizeAtEnd, {id, owner});
  if (!statement) return fail(statement.error());
  return statement->run();
}

// What a NULL does depends on the column. In the seconds, end, activity, flag and switch-count
// columns wrapped in COALESCE it keeps the stored value. break_time, the status, the stamps, the
// totals, the milliseconds and the roll-ups are overwritten as bound. start_at is written only if
// the row has none, whereas a given end_at replaces the stored one.
Status write_checkpoint(db::SqliteConnection& connection, std::string_view id, std::string_view owner,
                        const CheckpointWrite& write) {
  auto statement = prepare_with(connection, kWriteCheckpoint, {id, owner});
  if (!statement) return fail(statement.error());
  // Once a bind fails the rest are skipped and that error is returned before the run. Running with
  // a parameter unbound would treat it as NULL, which keeps some columns and blanks others.
  Status bound = statement->bind(3, write.duration);
  if (bound) bound = statement->bind(4, write.productive_time);
  if (bound) bound = statement->bind(5, write.idle_time);
  if (bound) bound = statement->bind(6, write.break_time);
  if (bound) bound = statement->bind(7, write.end_time);
  if (bound) bound = statement->bind(8, write.last_activity_at);
  if (bound) bound = statement->bind(9, write.is_active);
  if (bound) bound = statement->bind(10, write.status);
  if (bound) bound = statement->bind(11, write.now);
  if (bound) bound = statement->bind(12, write.total_seconds);
  if (bound) bound = statement->bind(13, write.productive_seconds);
  if (bound) bound = statement->bind(14, write.idle_seconds);
  if (bound) bound = statement->bind(15, write.context_switches_count);
  if (bound) bound = statement->bind(16, write.start_at);
  if (bound) bound = statement->bind(17, write.end_at);
  if (bound) bound = statement->bind(18, write.duration_ms);
  if (bound) bound = statement->bind(19, write.productive_ms);
  if (bound) bound = statement->bind(20, write.idle_ms);
  if (bound) bound = statement->bind(21, write.break_ms);
  // Fills ?22 to ?25. The test of bound in the loop condition keeps a later success from hiding an
  // earlier error.
  for (int kind = 0; kind < 4 && bound; ++kind) bound = statement->bind(22 + kind, write.rollup[kind]);
  if (!bound) return bound;
  return statement->run();
}

Result<bool> project_is_deleted(db::SqliteConnection& connection, std::string_view project_id,
                                std::string_view owner) {
  auto statement = prepare_with(connection, kProjectIsDeleted, {project_id, owner});
  if (!statement) return fail(statement.error());
  auto step = statement->step();
  if (!step) return fail(step.error());
  // A SELECT of EXISTS tests gives one row holding 1 or 0, so the value decides and not the
  // presence of a row.
  return *step && statement->int64(0) != 0;
}

// Has no owner filter, because whose project it is is the question.
Result<std::optional<std::string>> project_owner(db::SqliteConnection& connection, std::string_view project_id) {
  auto statement = prepare_with(connection, "SELECT user_id FROM projects WHERE id = ?1", {project_id});
  if (!statement) return fail(statement.error());
  auto step = statement->step();
  if (!step) return fail(step.error());
  if (!*step) return std::optional<std::string>{};
  // A project row with a NULL user_id gives an empty string, which keeps it apart from the empty
  // optional for no project at all.
  return std::optional<std::string>(statement->text(0).value_or(""));
}

// Also succeeds when the id already exists, possibly under another owner, so success does not mean
// that the project belongs to this owner; project_owner tells that.
Status insert_placeholder_project(db::SqliteConnection& connection, std::string_view project_id,
                                  std::string_view owner, std::string_view now) {
  auto statement = prepare_with(connection, kInsertPlaceholderProject, {project_id, owner, now});
  if (!statement) return fail(statement.error());
  return statement->run();
}

}  // namespace zendaro::time_entry_repository
