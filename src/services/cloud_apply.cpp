/*
 * Writes rows pulled from the cloud into the local store and moves the pull cursors on. A batch
 * walks its rows in order: a dispatcher picks the mapping for the entity type, and the shared
 * work-row flow decides by stamps, tombstones and parents whether that mapping may write. After
 * the rows, the project roll-ups are rebuilt and the cursors stored, in the same transaction, so a
 * cursor never gets ahead of the rows it covers. A row that loses a merge is skipped and the batch
 * goes on; a malformed row fails the whole batch.
 */
#include "services/cloud_apply.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <set>

#include "repositories/cloud_apply_repository.hpp"
#include "services/cloud_merge.hpp"
#include "services/cloud_profile_apply.hpp"
#include "services/cloud_values.hpp"
#include "services/local_identity.hpp"
#include "services/project_rollups.hpp"
#include "util/log.hpp"

namespace zendaro::cloud_apply {

namespace repo = cloud_apply_repository;
using repo::CloudTable;
using nlohmann::json;
namespace values = cloud_values;

namespace {

constexpr std::string_view kDefaultProjectColor = "#C77D4C";

// What one row's apply works with.
struct RowScope {
  // The connection, owner and stamp are borrowed, so a scope must not outlive the call that built
  // it.
  db::SqliteConnection& connection;
  const std::string& owner;
  // The apply's own stamp: a row without `updated_at` takes it.
  const std::string& now;
  // The same instant as `now`, in epoch milliseconds, for columns that hold numbers instead of
  // text stamps.
  std::int64_t now_ms;
};

// What became of one row. A row waits when its session is not here yet (nor deleted here): the
// batch decides whether the pull comes back for it.
enum class RowOutcome { Applied, Skipped, Waiting };

// What the shared flow needs to know of an entity type. `entity` is the name under which outbox
// events and tombstones are looked up, `table` is where the row lives; the two must belong
// together, or a write would clear the events of another type.
struct WorkType {
  std::string_view entity;
  CloudTable table;
  // Rows found here by a natural key, under an id that may not be the cloud's.
  std::optional<repo::NaturalKey> natural = std::nullopt;
  // Segments and activity rows belong to a time entry that must be here first.
  bool has_parent = false;
};

// Names the JSON field that holds the key. A new NaturalKey value needs its own case here and in
// local_of_key, since both treat whatever is not AppName as the time entry's id.
std::string_view natural_column(repo::NaturalKey key) {
  return key == repo::NaturalKey::AppName ? "app_name" : "time_entry_id";
}

// Checks that the text is a plain unsigned 64-bit number, while callers go on using the text
// itself. 18446744073709551615 passes and 18446744073709551616 is out of range; a sign, a space or
// an empty text fails. Leading zeros are accepted, so "007" passes and stays "007".
bool is_decimal_u64(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size();
}

// A row of another owner is an error and not a skip: it stops the batch, so rows of two accounts
// are never mixed in one store.
Status validate_owner(const json& row, std::string_view key, const std::string& owner) {
  auto value = values::string_field(row, key);
  if (!value) return refuse(fmt::format(fmt::runtime(values::kMissingField), key));
  if (*value != owner) return refuse(fmt::format(fmt::runtime(kOwnerMismatch), key, owner, *value));
  return {};
}

// The first of updated_at, answered_at, accepted_at that holds a value.
std::optional<std::string> remote_stamp(const json& row) {
  for (std::string_view key : {"updated_at", "answered_at", "accepted_at"})
    if (auto stamp = values::string_field(row, key)) return stamp;
  return std::nullopt;
}

enum class Merge { Apply, Skip, NoLocalRow };

// Last writer wins against a local row; a tie goes to the cloud.
Merge against_local(CloudTable table, const std::string& id, const repo::LocalStamp& local, const std::string& remote) {
  const auto& local_at = local.updated_at;
  // A local row without a stamp cannot defend itself and is overwritten. In the skip branch below
  // the stamp is therefore known to be present, and the log line may use it.
  if (!local_at || cloud_merge::remote_wins(*local_at, remote)) return Merge::Apply;
  const bool synced = local.synced.value_or(0) != 0;
  log::error("{}", fmt::format(fmt::runtime(kSkipOlderLine), repo::table_name(table), id,
                               synced ? "synced" : "unsynced", *local_at, remote));
  return Merge::Skip;
}

// The same against the local row found by `id`.
Result<Merge> merge_test(const RowScope& scope, CloudTable table, const std::string& id,
                         const std::optional<std::string>& remote) {
  // Without a remote stamp there is nothing to compare, so the cloud's version is taken without
  // looking at the local row. Callers that need to learn of a missing local row must pass a stamp.
  if (!remote) return Merge::Apply;
  auto local = repo::local_stamp(scope.connection, table, id);
  if (!local) return fail(local.error());
  if (!*local) return Merge::NoLocalRow;
  return against_local(table, id, **local, *remote);
}

// Whether a delete here at `deleted_at` keeps out a remote version stamped `remote`: at or after
// it, or the pull would bring the row back before the delete is pushed.
bool deleted_after(const WorkType& type, const std::string& id, const std::string& deleted_at,
                   const std::string& remote) {
  // Only a remote version strictly newer than the delete gets through. Deleted at 10:00, a remote
  // stamp of 10:00 is kept out and one of 10:01 is written.
  if (cloud_merge::compare_stamps(deleted_at, remote) == std::strong_ordering::less) return false;
  log::error("{}", fmt::format(fmt::runtime(kSkipDeletedLine), repo::table_name(type.table), id, deleted_at));
  return true;
}

// Whether to write a row that is not here: not when the owner deleted it here at or after the
// remote stamp.
Result<bool> outlives_local_delete(const RowScope& scope, const WorkType& type, const std::string& id,
                                   const std::string& remote, bool& past_tombstone) {
  auto deleted_at = repo::tombstone_deleted_at(scope.connection, scope.owner, type.entity, id);
  if (!deleted_at) return fail(deleted_at.error());
  // No tombstone means the row was not deleted here, so it is simply new.
  if (!*deleted_at) return true;
  if (deleted_after(type, id, **deleted_at, remote)) return false;
  // Tells the caller that a tombstone exists but is older than the row. It is left in place until
  // the write has succeeded; apply_work_row removes it then.
  past_tombstone = true;
  return true;
}

// Both clean-ups of an id the apply's write settled: its open events and its tombstones.
Status settle_id(const RowScope& scope, const WorkType& type, const std::string& id) {
  if (auto cleared = repo::clear_open_events(scope.connection, scope.owner, type.entity, id); !cleared)
    return fail(cleared.error());
  // The tombstones are settled only after the events were cleared; an error in either step ends
  // the row's apply and with it the batch.
  return repo::settle_tombstones(scope.connection, scope.owner, type.entity, id);
}

// This device's row holding a natural key, whatever its id.
Result<std::optional<repo::NaturalRow>> local_of_key(const RowScope& scope, const WorkType& type,
                                                     const std::string& key) {
  // Callers must have checked that `type.natural` is set, for it is read here without a test.
  return *type.natural == repo::NaturalKey::AppName
             ? repo::local_by_app_name(scope.connection, type.table, scope.owner, key)
             : repo::local_activity(scope.connection, key);
}

// A row with a natural key may be held here under an id of this device's own (each device made
// it before either pulled the other's); a delete of the cloud's id must reach that row too, or it
// outlives the delete here for good.
Result<std::optional<repo::NaturalRow>> natural_twin(const RowScope& scope, const WorkType& type, const std::string& id,
                                                     const json& row) {
  if (!type.natural) return std::optional<repo::NaturalRow>{};
  auto key = values::string_field(row, natural_column(*type.natural));
  if (!key) return std::optional<repo::NaturalRow>{};
  auto found = local_of_key(scope, type, *key);
  if (!found) return fail(found.error());
  // A row already stored under the cloud's own id is no twin; the plain path by id handles it. A
  // delete that comes without the key field also ends up there.
  if (!*found || (*found)->id == id) return std::optional<repo::NaturalRow>{};
  return found;
}

// Applies a delete from the cloud, to the twin under a local id when there is one, else to the row
// with the cloud's id. Both paths first let a newer local version win, and then settle what is
// left over for the id. The result tells whether a local row was removed.
Result<bool> apply_remote_delete(const RowScope& scope, const WorkType& type, const std::string& id, const json& row) {
  auto twin = natural_twin(scope, type, id, row);
  if (!twin) return fail(twin.error());
  if (*twin) {
    const auto remote = remote_stamp(row);
    // The twin is judged by its own stamp, since the cloud's id finds no such row here. A delete
    // that carries no stamp is applied without a comparison.
    if (remote && against_local(type.table, (*twin)->id, (*twin)->stamp, *remote) == Merge::Skip) return false;
    auto deleted = repo::delete_owned_row(scope.connection, type.table, scope.owner, (*twin)->id);
    if (!deleted) return fail(deleted.error());
    // Two ids are settled because either may have open events or tombstones here: the one this
    // device gave the row and the one the cloud knows it by.
    if (auto settled = settle_id(scope, type, (*twin)->id); !settled) return fail(settled.error());
    if (auto settled = settle_id(scope, type, id); !settled) return fail(settled.error());
    return *deleted;
  }
  auto merge = merge_test(scope, type.table, id, remote_stamp(row));
  if (!merge) return fail(merge.error());
  // Only Skip stops here. With no local row the flow goes on, so that a delete made on both
  // devices still settles this one's events and tombstones, even though the row then counts as
  // skipped.
  if (*merge == Merge::Skip) return false;
  auto deleted = repo::delete_owned_row(scope.connection, type.table, scope.owner, id);
  if (!deleted) return fail(deleted.error());
  if (auto settled = settle_id(scope, type, id); !settled) return fail(settled.error());
  return *deleted;
}

// Where the row's session stands: here, deleted here (it does not come back), or still to come.
enum class Parent { Here, DeletedHere, NotYet };

// Looks for the session itself first and for its tombstone second, so a session that exists here
// counts as present even if an old tombstone is still around. A row without time_entry_id is an
// error.
Result<Parent> find_parent(const RowScope& scope, const json& row) {
  auto parent = values::required_string(row, "time_entry_id");
  if (!parent) return fail(parent.error());
  auto here = repo::time_entry_exists(scope.connection, scope.owner, *parent);
  if (!here) return fail(here.error());
  if (*here) return Parent::Here;
  auto deleted_at = repo::tombstone_deleted_at(scope.connection, scope.owner, "time_entry", *parent);
  if (!deleted_at) return fail(deleted_at.error());
  return *deleted_at ? Parent::DeletedHere : Parent::NotYet;
}

// The common flow of a work row: owner, id, delete or merge, the mapping's write, then the echo
// of that write taken out of the outbox.
using Write = std::function<Status(const std::string& id, const std::string& stamp)>;

// The order of the steps matters. Owner and id are checked before anything is touched; deletes
// leave early, as they need no parent; the parent is settled before the merge, so a waiting row
// changes nothing. `write` runs at most once, after the tests have passed, and the clean-up comes
// after it because it removes what the write itself put in the outbox.
Result<RowOutcome> apply_work_row(const RowScope& scope, const WorkType& type, const json& row, const Write& write) {
  if (auto owned = validate_owner(row, "user_id", scope.owner); !owned) return fail(owned.error());
  auto id = values::required_string(row, "id");
  if (!id) return fail(id.error());
  if (values::bool_int_field(row, "deleted", 0) != 0) {
    if (type.table == CloudTable::TimeEntries) {
      // A session running here is never ended by another device's delete.
      auto active = repo::time_entry_is_active(scope.connection, scope.owner, *id);
      if (!active) return fail(active.error());
      // The outer optional is empty when the entry is not here; only a stored 1 blocks the delete.
      if (*active && **active == 1) return RowOutcome::Skipped;
    }
    auto deleted = apply_remote_delete(scope, type, *id, row);
    if (!deleted) return fail(deleted.error());
    return *deleted ? RowOutcome::Applied : RowOutcome::Skipped;
  }
  if (type.has_parent) {
    // DeletedHere is final, so the row is dropped. NotYet leaves the decision to the batch, which
    // may hold its cursor back for it.
    auto parent = find_parent(scope, row);
    if (!parent) return fail(parent.error());
    if (*parent == Parent::DeletedHere) return RowOutcome::Skipped;
    if (*parent == Parent::NotYet) return RowOutcome::Waiting;
  }
  // A row with a natural key is merged against the local row holding that key, whatever its id.
  std::optional<std::string> key;
  std::optional<repo::NaturalRow> local;
  if (type.natural) {
    auto read = values::required_string(row, natural_column(*type.natural));
    if (!read) return fail(read.error());
    key = std::move(*read);
    // Say this device made a row "a" for an app and the cloud sends "b" for the same app: the
    // lookup by key finds "a", its stamp is compared with the cloud's, and "a" is later settled as
    // the replaced id. A lookup by id alone would have missed it.
    auto found = local_of_key(scope, type, *key);
    if (!found) return fail(found.error());
    local = std::move(*found);
  }
  // A row without updated_at counts as written now, so it wins over a local version stamped
  // earlier. The delete path differs: it also accepts answered_at and accepted_at, and does
  // without a stamp if none is there.
  const std::string stamp = values::string_field(row, "updated_at").value_or(scope.now);
  Merge merge = Merge::Apply;
  if (local) {
    merge = against_local(type.table, *id, local->stamp, stamp);
  } else {
    // Reached for types without a natural key, and for keyed types when no local row holds the
    // key; the row may still be here under the same id.
    auto tested = merge_test(scope, type.table, *id, stamp);
    if (!tested) return fail(tested.error());
    merge = *tested;
  }
  if (merge == Merge::Skip) return RowOutcome::Skipped;
  bool past_tombstone = false;
  // The local row of the same key that was deleted here under another id.
  std::optional<std::string> deleted_twin;
  // Tombstones matter only when the row is not here. First the one under the cloud's id is asked,
  // then, for a keyed type, one left by a row with the same key and another id; either can keep
  // the row out.
  if (merge == Merge::NoLocalRow) {
    auto write_it = outlives_local_delete(scope, type, *id, stamp, past_tombstone);
    if (!write_it) return fail(write_it.error());
    if (!*write_it) return RowOutcome::Skipped;
    if (type.natural) {
      auto twin = repo::natural_tombstone(scope.connection, scope.owner, type.entity, *type.natural, *key);
      if (!twin) return fail(twin.error());
      if (*twin && (*twin)->entity_id != *id) {
        if (deleted_after(type, *id, (*twin)->deleted_at, stamp)) return RowOutcome::Skipped;
        deleted_twin = (*twin)->entity_id;
      }
    }
  }
  if (auto written = write(*id, stamp); !written) return fail(written.error());
  // Only the open events go here, not the tombstone: that one is removed below, and only when this
  // row was found to be newer than it.
  if (auto cleared = repo::clear_open_events(scope.connection, scope.owner, type.entity, *id); !cleared)
    return fail(cleared.error());
  // The row lives again: its old tombstone would keep a later delete here stamped too early.
  if (past_tombstone) {
    // Forgetting differs from settling: the row exists again, so the delete it recorded no longer
    // holds.
    if (auto forgot = repo::forget_tombstone(scope.connection, scope.owner, type.entity, *id); !forgot)
      return fail(forgot.error());
  }
  // The local row now carries the cloud's id: nothing is left to push under the one it had.
  for (const auto* replaced : {local ? &local->id : nullptr, deleted_twin ? &*deleted_twin : nullptr}) {
    // Usually neither id is set, or the local row already had the cloud's id, and nothing happens.
    // An id that was replaced is settled, so neither an old edit nor an old delete is pushed for
    // it.
    if (!replaced || *replaced == *id) continue;
    if (auto settled = settle_id(scope, type, *replaced); !settled) return fail(settled.error());
  }
  return RowOutcome::Applied;
}

std::optional<std::string> text(const json& row, std::string_view key) { return values::string_field(row, key); }

// The mapping runs only after the merge has let the row in, so a missing name is an error for rows
// to be written, not for skipped or deleted ones. The other mappings behave the same way.
Result<RowOutcome> apply_client_row(const RowScope& scope, const json& row) {
  return apply_work_row(scope, {"client", CloudTable::Clients}, row, [&](const std::string& id, const std::string& stamp) -> Status {
    repo::ClientUpsert r;
    r.id = id;
    r.user_id = scope.owner;
    auto rate = values::optional_f64_field(row, "default_rate");
    // A rate that is not finite is left out, and the client is still stored.
    if (rate && std::isfinite(*rate)) r.default_rate = rate;
    // Any status other than "archived", a missing one included, becomes active.
    r.status = text(row, "status") == std::optional<std::string>("archived") ? "archived" : "active";
    auto name = values::required_string(row, "name");
    if (!name) return fail(name.error());
    r.name = std::move(*name);
    r.contact_name = text(row, "contact_name");
    r.email = text(row, "email");
    r.notes = text(row, "notes");
    r.archived_at = text(row, "archived_at");
    r.created_at = text(row, "created_at").value_or(stamp);
    r.updated_at = stamp;
    return repo::upsert_client(scope.connection, r);
  });
}

Result<RowOutcome> apply_project_row(const RowScope& scope, const json& row) {
  return apply_work_row(scope, {"project", CloudTable::Projects}, row, [&](const std::string& id, const std::string& stamp) -> Status {
    repo::ProjectUpsert r;
    r.id = id;
    r.user_id = scope.owner;
    auto name = values::required_string(row, "name");
    if (!name) return fail(name.error());
    r.name = std::move(*name);
    // Missing fields get fixed values, so a sparse row can still be stored: this colour, "none" as
    // billing method and "active" as status.
    r.color = text(row, "color").value_or(std::string(kDefaultProjectColor));
    r.description = text(row, "description");
    r.icon = text(row, "icon");
    r.billing_method = text(row, "billing_method").value_or("none");
    r.rate = values::optional_f64_field(row, "rate");
    r.status = text(row, "status").value_or("active");
    r.archived_at = text(row, "archived_at");
    r.created_at = text(row, "created_at").value_or(stamp);
    r.updated_at = stamp;
    // The project must be stored before its link is set, because set_project_client finds it by
    // id.
    if (auto written = repo::upsert_project(scope.connection, r); !written) return written;
    // Only a row that names the key moves the link: null or "" clears it, no key keeps it.
    if (row.contains("client_id")) return repo::set_project_client(scope.connection, scope.owner, id, text(row, "client_id"));
    return {};
  });
}

// Maps a session. The project's totals are not touched here; the batch rebuilds them once its rows
// are through, so a caller that applies a single session has to see to the roll-ups itself.
Result<RowOutcome> apply_time_entry_row(const RowScope& scope, const json& row) {
  return apply_work_row(scope, {"time_entry", CloudTable::TimeEntries}, row, [&](const std::string& id, const std::string& stamp) -> Status {
    repo::TimeEntryUpsert r;
    r.id = id;
    r.user_id = scope.owner;
    r.productive_time = values::i64_field(row, "productive_time");
    r.idle_time = values::i64_field(row, "idle_time");
    r.break_time = values::i64_field(row, "break_time");
    std::int64_t sum = 0;
    // The sum counts only if neither addition overflowed; && stops after the first failure, so the
    // second addition never starts from a wrapped value.
    const bool summed = !__builtin_add_overflow(r.productive_time, r.idle_time, &sum) &&
                        !__builtin_add_overflow(sum, r.break_time, &sum);
    // The parts decide over the sent duration: 100 productive and 20 idle give 120 even if the row
    // says 500. With parts that add up to 0 or overflow, the row's own duration is used, and none
    // stays none.
    r.duration = summed && sum > 0 ? std::optional<std::int64_t>(sum) : values::optional_i64_field(row, "duration");
    // A project that is not here is left out instead of failing the row, so the session is kept
    // without a project.
    if (auto project = text(row, "project_id")) {
      auto exists = repo::project_exists(scope.connection, scope.owner, *project);
      if (!exists) return fail(exists.error());
      if (*exists) r.project_id = std::move(project);
    }
    r.entry_type = text(row, "entry_type").value_or("work");
    r.date_local = text(row, "date_local");
    auto start = values::required_string(row, "start_time");
    if (!start) return fail(start.error());
    r.start_time = std::move(*start);
    r.end_time = text(row, "end_time");
    r.start_at = values::optional_i64_field(row, "start_at");
    r.end_at = values::optional_i64_field(row, "end_at");
    r.duration_ms = values::i64_field(row, "duration_ms");
    // A missing flag means the session is not running.
    r.is_active = values::bool_int_field(row, "is_active", 0);
    r.last_activity_at = text(row, "last_activity_at");
    r.productive_ms = values::i64_field(row, "productive_ms");
    r.idle_ms = values::i64_field(row, "idle_ms");
    r.break_ms = values::i64_field(row, "break_ms");
    r.context_switches_count = values::i64_field(row, "context_switches_count");
    r.template_id = text(row, "template_id");
    r.note = text(row, "note");
    // A row without tags gets an empty JSON list, so the column still holds JSON.
    r.tags = values::json_text_field(row, "tags", "[]");
    r.status = text(row, "status");
    r.created_at = text(row, "created_at").value_or(stamp);
    r.updated_at = stamp;
    return repo::upsert_time_entry(scope.connection, r);
  });
}

Result<RowOutcome> apply_focus_template_row(const RowScope& scope, const json& row) {
  return apply_work_row(scope, {"focus_template", CloudTable::FocusTemplates}, row,
                        [&](const std::string& id, const std::string& stamp) -> Status {
    repo::FocusTemplateUpsert r;
    r.id = id;
    r.user_id = scope.owner;
    auto name = values::required_string(row, "name");
    if (!name) return fail(name.error());
    r.name = std::move(*name);
    // A template cannot be stored without its type, so no default is made up for it; the lengths
    // in minutes may be missing.
    auto kind = values::required_string(row, "template_type");
    if (!kind) return fail(kind.error());
    r.template_type = std::move(*kind);
    r.work_minutes = values::optional_f64_field(row, "work_minutes");
    r.break_minutes = values::optional_f64_field(row, "break_minutes");
    r.description = text(row, "description");
    r.short_label = text(row, "short_label");
    r.color = text(row, "color");
    r.is_default = values::bool_int_field(row, "is_default", 0);
    r.created_at = text(row, "created_at").value_or(stamp);
    r.updated_at = stamp;
    return repo::upsert_focus_template(scope.connection, r);
  });
}

Result<RowOutcome> apply_autostart_rule_row(const RowScope& scope, const json& row) {
  return apply_work_row(scope, {"autostart_rule", CloudTable::AutostartRules}, row,
                        [&](const std::string& id, const std::string& stamp) -> Status {
    repo::AutostartRuleUpsert r;
    r.id = id;
    r.user_id = scope.owner;
    auto app = values::required_string(row, "app_name");
    if (!app) return fail(app.error());
    r.app_name = std::move(*app);
    r.exe_path = text(row, "exe_path");
    // A row that does not carry the switch is stored as enabled, the same default a new rule has
    // in AppRuleRequest.
    r.trigger_enabled = values::bool_int_field(row, "trigger_enabled", 1);
    r.created_at = text(row, "created_at").value_or(stamp);
    r.updated_at = stamp;
    return repo::upsert_autostart_rule(scope.connection, r);
  });
}

Result<RowOutcome> apply_app_entry_row(const RowScope& scope, const json& row) {
  // No natural key, but a parent: a segment is matched by id alone and waits for its session.
  const WorkType type{"app_entry", CloudTable::AppEntries, std::nullopt, true};
  return apply_work_row(scope, type, row, [&](const std::string& id, const std::string& stamp) -> Status {
    repo::AppEntryUpsert r;
    r.id = id;
    r.user_id = scope.owner;
    auto parent = values::required_string(row, "time_entry_id");
    if (!parent) return fail(parent.error());
    r.time_entry_id = std::move(*parent);
    r.productive_time = values::i64_field(row, "productive_time");
    r.idle_time = values::i64_field(row, "idle_time");
    r.break_time = values::i64_field(row, "break_time");
    std::int64_t sum = 0;
    const bool summed = !__builtin_add_overflow(r.productive_time, r.idle_time, &sum) &&
                        !__builtin_add_overflow(sum, r.break_time, &sum);
    // The rule is the one for sessions, except that a missing duration becomes a plain number
    // here, since a segment does not store "none".
    r.duration = summed && sum > 0 ? sum : values::i64_field(row, "duration");
    if (auto project = text(row, "project_id")) {
      auto exists = repo::project_exists(scope.connection, scope.owner, *project);
      if (!exists) return fail(exists.error());
      if (*exists) r.project_id = std::move(project);
    }
    auto app = values::required_string(row, "app_name");
    if (!app) return fail(app.error());
    r.app_name = std::move(*app);
    r.window_title = text(row, "window_title");
    r.icon_key = text(row, "icon_key");
    auto start = values::required_string(row, "start_time");
    if (!start) return fail(start.error());
    r.start_time = std::move(*start);
    r.end_time = text(row, "end_time");
    r.avg_intensity = values::optional_f64_field(row, "avg_intensity");
    r.peak_intensity = values::optional_f64_field(row, "peak_intensity");
    r.created_at = text(row, "created_at").value_or(stamp);
    r.updated_at = stamp;
    return repo::upsert_app_entry(scope.connection, r);
  });
}

Result<RowOutcome> apply_activity_entry_row(const RowScope& scope, const json& row) {
  // A session has one activity row, so the session's id is its natural key and the same field also
  // names the parent. The row can therefore wait for its session and replace a local row with
  // another id.
  const WorkType type{"activity_entry", CloudTable::ActivityEntries, repo::NaturalKey::TimeEntryId, true};
  return apply_work_row(scope, type, row, [&](const std::string& id, const std::string& stamp) -> Status {
    repo::ActivityUpsert r;
    r.id = id;
    r.user_id = scope.owner;
    auto parent = values::required_string(row, "time_entry_id");
    if (!parent) return fail(parent.error());
    r.time_entry_id = std::move(*parent);
    r.left_clicks = values::i64_field(row, "left_clicks");
    r.right_clicks = values::i64_field(row, "right_clicks");
    r.middle_clicks = values::i64_field(row, "middle_clicks");
    r.total_clicks = values::i64_field(row, "total_clicks");
    r.keystrokes = values::i64_field(row, "keystrokes");
    r.scroll_count = values::i64_field(row, "scroll_count");
    r.mouse_distance = values::optional_f64_field(row, "mouse_distance").value_or(0);
    r.avg_intensity = values::optional_f64_field(row, "avg_intensity");
    r.peak_intensity = values::optional_f64_field(row, "peak_intensity");
    // This creation time is a number, so its fallback is the apply's millisecond clock and not the
    // text stamp.
    r.created_at_ms = values::optional_i64_field(row, "created_at_ms").value_or(scope.now_ms);
    r.updated_at = stamp;
    return repo::upsert_activity(scope.connection, r);
  });
}

Result<RowOutcome> apply_app_icon_row(const RowScope& scope, const json& row) {
  // The app's name is the natural key: two devices that each stored an icon for the same app end
  // up with one row under the cloud's id.
  const WorkType type{"app_icon", CloudTable::AppIcons, repo::NaturalKey::AppName};
  return apply_work_row(scope, type, row, [&](const std::string& id, const std::string& stamp) -> Status {
    repo::AppIconUpsert r;
    r.id = id;
    r.user_id = scope.owner;
    auto app = values::required_string(row, "app_name");
    if (!app) return fail(app.error());
    r.app_name = std::move(*app);
    auto key = values::required_string(row, "icon_key");
    if (!key) return fail(key.error());
    r.icon_key = std::move(*key);
    r.created_at = text(row, "created_at").value_or(stamp);
    r.updated_at = stamp;
    return repo::upsert_app_icon(scope.connection, r);
  });
}

Result<RowOutcome> apply_app_category_row(const RowScope& scope, const json& row) {
  // Keyed by app name as icons are, so a category chosen here and one from the cloud compete by
  // stamp instead of standing side by side.
  const WorkType type{"app_category", CloudTable::AppCategories, repo::NaturalKey::AppName};
  return apply_work_row(scope, type, row, [&](const std::string& id, const std::string& stamp) -> Status {
    repo::AppCategoryUpsert r;
    r.id = id;
    r.user_id = scope.owner;
    auto app = values::required_string(row, "app_name");
    if (!app) return fail(app.error());
    r.app_name = std::move(*app);
    auto category = values::required_string(row, "category");
    if (!category) return fail(category.error());
    r.category = std::move(*category);
    r.created_at = text(row, "created_at").value_or(stamp);
    r.updated_at = stamp;
    return repo::upsert_app_category(scope.connection, r);
  });
}

// The account types answer applied or not: none of them waits for another row.
Result<RowOutcome> outcome_of(const Result<bool>& applied) {
  if (!applied) return fail(applied.error());
  return *applied ? RowOutcome::Applied : RowOutcome::Skipped;
}

// Picks the mapping by the type's name. The three account types go to the profile code, which has
// its own merge and answers only applied or not; the rest share apply_work_row. A new type must be
// added here, or its batches are refused.
Result<RowOutcome> apply_row(const RowScope& scope, std::string_view entity_type, const json& row) {
  if (entity_type == "profile")
    return outcome_of(cloud_profile_apply::apply_profile_row(scope.connection, scope.owner, row, scope.now));
  if (entity_type == "onboarding_response")
    return outcome_of(cloud_profile_apply::apply_onboarding_response_row(scope.connection, scope.owner, row, scope.now));
  if (entity_type == "privacy_consent")
    return outcome_of(cloud_profile_apply::apply_privacy_consent_row(scope.connection, scope.owner, row));
  if (entity_type == "client") return apply_client_row(scope, row);
  if (entity_type == "project") return apply_project_row(scope, row);
  if (entity_type == "time_entry") return apply_time_entry_row(scope, row);
  if (entity_type == "app_entry") return apply_app_entry_row(scope, row);
  if (entity_type == "activity_entry") return apply_activity_entry_row(scope, row);
  if (entity_type == "app_icon") return apply_app_icon_row(scope, row);
  if (entity_type == "app_category") return apply_app_category_row(scope, row);
  if (entity_type == "focus_template") return apply_focus_template_row(scope, row);
  if (entity_type == "autostart_rule") return apply_autostart_rule_row(scope, row);
  // An unknown type is refused and not skipped; a skip would let the cursor move past rows that
  // were never stored.
  return refuse(fmt::format(fmt::runtime(kUnsupportedType), entity_type));
}

// The row's (server_xid, server_seq), which a batch fetched by the server's cursor must carry.
Result<ServerCursor> row_server_pair(const json& row) {
  // The xid stays text and is checked for form only. A row without a usable pair fails the batch,
  // because the cursor could not be placed after it.
  auto xid = values::string_field(row, "server_xid");
  if (!xid) return refuse(fmt::format(fmt::runtime(values::kMissingField), "server_xid"));
  if (!is_decimal_u64(*xid)) return refuse(fmt::format(fmt::runtime(kRowXidNotDigits), *xid));
  auto seq = values::optional_i64_field(row, "server_seq");
  if (!seq) return refuse(fmt::format(fmt::runtime(values::kMissingField), "server_seq"));
  return ServerCursor{std::move(*xid), *seq};
}

}  // namespace

Result<std::optional<ServerCursor>> read_server_cursor(const std::optional<std::string>& xid,
                                                       const std::optional<std::int64_t>& seq) {
  // Neither half given is a valid answer, a pull without a server cursor. One half alone is
  // refused, since a position needs both.
  if (!xid && !seq) return std::optional<ServerCursor>{};
  if (!xid || !seq) return refuse(kCursorHalfGiven);
  if (!is_decimal_u64(*xid)) return refuse(fmt::format(fmt::runtime(kCursorXidNotDigits), *xid));
  return std::optional<ServerCursor>(ServerCursor{*xid, *seq});
}

// Guards a sync against writing into another account's profile. The store must be linked, and both
// its auth id and its product id must equal the given id; the returned owner is therefore that
// same id. The checks run in this order, so an unlinked profile is reported as such and not as a
// mismatch.
Result<std::string> ensure_matching_identity(db::ProfileStore& store, std::string_view auth_user_id) {
  auto identity = LocalIdentity::active(store);
  if (!identity) return fail(identity.error());
  if (!identity->auth_user_id) return refuse(kNotLinked);
  if (*identity->auth_user_id != auth_user_id)
    return refuse(fmt::format(fmt::runtime(kAuthMismatch), *identity->auth_user_id, auth_user_id));
  const std::string product(identity->product_user_id());
  if (product != auth_user_id) return refuse(fmt::format(fmt::runtime(kProductMismatch), auth_user_id, product));
  return product;
}

// Applies one row and nothing more: no transaction is opened, no roll-up is rebuilt and no cursor
// moves. False covers both a skipped row and one whose session is still missing.
Result<bool> apply_cloud_row(db::SqliteConnection& connection, const std::string& owner, std::string_view entity_type,
                             const json& row, time::Timestamp now) {
  const std::string stamp = time::format_offset(now);
  auto outcome = apply_row(RowScope{connection, owner, stamp, time::to_epoch_ms(now)}, entity_type, row);
  if (!outcome) return fail(outcome.error());
  return *outcome == RowOutcome::Applied;
}

// Opens no transaction itself, so it has to run inside the caller's. An error can come after some
// rows were written, and only the caller's rollback takes those back.
Result<CloudApplyResult> apply_cloud_sync_batch_for_uid(db::SqliteConnection& connection, const std::string& owner,
                                                        const BatchRequest& request, time::Timestamp now) {
  const std::string type(request.entity_type);
  const bool is_project = type == "project";
  const bool is_time_entry = type == "time_entry";
  CloudApplyResult result{.entity_type = type, .cursor = request.cursor};
  // A set, so a project with many changed sessions in one batch is recomputed once.
  std::set<std::string> touched;
  const std::string stamp = time::format_offset(now);
  const RowScope scope{connection, owner, stamp, time::to_epoch_ms(now)};
  // Read before any row is applied: a row the merge then skips still completes the onboarding.
  const bool cloud_completed = type == "profile" && cloud_profile_apply::reports_onboarding_completed(request.rows);

  // A row whose session is not here yet holds the server pair before it, for a bounded number of
  // pulls: past that the session is taken for one that never comes.
  std::int64_t waits = 0;
  // The count lives in the store because the waiting goes on over several pulls. Without a server
  // pair it stays 0 and giving up never comes into play.
  if (request.cursor.server) {
    auto stored = repo::pull_waits(connection, type);
    if (!stored) return fail(stored.error());
    waits = *stored;
  }
  const bool give_up = waits >= kMaxPullWaits;
  bool waited = false;

  for (const json& row : request.rows) {
    if (!row.is_object()) return refuse(kRowNotObject);
    std::optional<ServerCursor> pair;
    if (request.cursor.server) {
      auto read = row_server_pair(row);
      if (!read) return fail(read.error());
      pair = std::move(*read);
    }
    const bool deleted = values::bool_int_field(row, "deleted", 0) != 0;
    std::optional<std::string> local_project;
    // The project a session had before must be read before the row is applied, since the write may
    // move the session and a delete removes it. Moving one from project A to B touches both, and
    // both need new totals.
    if (is_time_entry) {
      if (auto id = values::string_field(row, "id")) {
        auto found = repo::time_entry_project(connection, owner, *id);
        if (!found) return fail(found.error());
        local_project = std::move(*found);
      }
    }
    auto outcome = apply_row(scope, type, row);
    if (!outcome) return fail(outcome.error());
    if (*outcome == RowOutcome::Applied) {
      ++result.applied_count;
      if (deleted) ++result.deleted_count;
      if (is_time_entry) {
        // The old project comes from the store, the new one from the row. A skipped row touches
        // nothing, as no seconds have moved.
        if (local_project) touched.insert(*local_project);
        if (auto project = values::string_field(row, "project_id")) touched.insert(*project);
      } else if (is_project && !deleted) {
        if (auto id = values::string_field(row, "id")) touched.insert(*id);
      }
    } else {
      ++result.skipped_count;
    }
    // Without a pair (a read-back, not a walk) a row that waits is only skipped.
    if (*outcome == RowOutcome::Waiting && pair) {
      const auto parent = values::string_field(row, "time_entry_id").value_or("");
      const auto id = values::string_field(row, "id").value_or("");
      // Two names are enough, because segments and activity rows are the only types marked with a
      // parent.
      const std::string_view table = repo::table_name(type == "app_entry" ? CloudTable::AppEntries
                                                                          : CloudTable::ActivityEntries);
      if (give_up) {
        log::error("{}", fmt::format(fmt::runtime(kGaveUpWaitingLine), parent, table, id));
      } else {
        log::info("{}", fmt::format(fmt::runtime(kWaitingLine), parent, table, id));
        // While the limit is not reached, the first waiting row freezes the pair for the rest of
        // the batch. Once giving up, this stays false and the pair moves past the row.
        waited = true;
      }
    }
    // Past skipped rows too: a row that lost the merge is settled for this pull.
    if (auto remote = remote_stamp(row)) result.cursor.updated_at = std::move(remote);
    // Rows without an id of their own are placed by auth_user_id instead. If both are missing, the
    // previous id stays.
    if (auto id = values::string_field(row, "id")) result.cursor.id = std::move(id);
    else if (auto auth = values::string_field(row, "auth_user_id")) result.cursor.id = std::move(auth);
    // The next pull starts before the first row that waits, and fetches the rest again.
    if (pair && !waited) result.cursor.server = std::move(pair);
  }

  // Runs after the loop, so the totals are computed from the batch's final state and not from a
  // half-applied one.
  if (!touched.empty()) {
    if (auto rebuilt = recompute_project_rollups(connection, touched, now); !rebuilt) return fail(rebuilt.error());
  }
  // Gets the number of rows received, not applied, so a profile batch counts even if the merge
  // skipped its rows.
  if (auto completed = cloud_profile_apply::complete_onboarding_after_batch(connection, owner, type, request.rows.size(),
                                                                             cloud_completed, now);
      !completed)
    return fail(completed.error());
  if (result.cursor.updated_at) {
    if (auto stored = repo::store_pull_cursor(connection, type, *result.cursor.updated_at, result.cursor.id, stamp);
        !stored)
      return fail(stored.error());
  }
  if (result.cursor.server) {
    // Counted only while the pair stands still for a waiting row; any move starts the count again.
    std::int64_t next_waits = waits;
    // Say the pair is at 5 and rows 6, 7 and 8 arrive, with 7 waiting. The pair moves to 6 and the
    // count is 0. The next pull begins with 7, the pair stays at 6 and the count becomes 1, then
    // 2, until kMaxPullWaits lets the pair pass. An empty batch changes neither.
    if (result.cursor.server != request.cursor.server) next_waits = 0;
    else if (waited) next_waits = waits + 1;
    if (auto stored = repo::store_server_cursor(connection, type, result.cursor.server->xid, result.cursor.server->seq,
                                                next_waits, stamp);
        !stored)
      return fail(stored.error());
  }
  return result;
}

Result<CloudApplyResult> apply_cloud_sync_batch(db::SqliteConnection& connection, const std::string& owner,
                                                const BatchRequest& request, time::Timestamp now) {
  // Deferred mode takes no lock until the first statement needs one. Rows, roll-ups and cursors
  // are committed together; after an error the old cursor still stands, so the next pull fetches
  // the same rows again.
  auto transaction = db::Transaction::begin(connection, db::TransactionMode::Deferred);
  if (!transaction) return fail(transaction.error());
  auto result = apply_cloud_sync_batch_for_uid(connection, owner, request, now);
  if (!result) return result;
  if (auto committed = transaction->commit(); !committed) return fail(committed.error());
  return result;
}

}  // namespace zendaro::cloud_apply
