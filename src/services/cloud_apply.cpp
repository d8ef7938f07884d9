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
  db::SqliteConnection& connection;
  const std::string& owner;
  // The apply's own stamp: a row without `updated_at` takes it.
  const std::string& now;
};

struct WorkType {
  std::string_view entity;
  CloudTable table;
};

bool is_decimal_u64(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size();
}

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

// Last writer wins against the local row found by `id`; a tie goes to the cloud.
Result<Merge> merge_test(const RowScope& scope, CloudTable table, const std::string& id,
                         const std::optional<std::string>& remote) {
  if (!remote) return Merge::Apply;
  auto local = repo::local_stamp(scope.connection, table, id);
  if (!local) return fail(local.error());
  if (!*local) return Merge::NoLocalRow;
  const auto& local_at = (*local)->updated_at;
  if (!local_at || cloud_merge::remote_wins(*local_at, *remote)) return Merge::Apply;
  const bool synced = (*local)->synced.value_or(0) != 0;
  log::error("{}", fmt::format(fmt::runtime(kSkipOlderLine), repo::table_name(table), id,
                               synced ? "synced" : "unsynced", *local_at, *remote));
  return Merge::Skip;
}

// Whether to write a row that is not here: not when the owner deleted it here at or after the
// remote stamp, or the pull would bring the row back before the delete is pushed.
Result<bool> outlives_local_delete(const RowScope& scope, const WorkType& type, const std::string& id,
                                   const std::string& remote, bool& past_tombstone) {
  auto deleted_at = repo::tombstone_deleted_at(scope.connection, scope.owner, type.entity, id);
  if (!deleted_at) return fail(deleted_at.error());
  if (!*deleted_at) return true;
  if (cloud_merge::compare_stamps(**deleted_at, remote) != std::strong_ordering::less) {
    log::error("{}", fmt::format(fmt::runtime(kSkipDeletedLine), repo::table_name(type.table), id, **deleted_at));
    return false;
  }
  past_tombstone = true;
  return true;
}

Result<bool> apply_remote_delete(const RowScope& scope, const WorkType& type, const std::string& id, const json& row) {
  auto merge = merge_test(scope, type.table, id, remote_stamp(row));
  if (!merge) return fail(merge.error());
  if (*merge == Merge::Skip) return false;
  auto deleted = repo::delete_owned_row(scope.connection, type.table, scope.owner, id);
  if (!deleted) return fail(deleted.error());
  if (auto cleared = repo::clear_open_events(scope.connection, scope.owner, type.entity, id); !cleared)
    return fail(cleared.error());
  if (auto settled = repo::settle_tombstones(scope.connection, scope.owner, type.entity, id); !settled)
    return fail(settled.error());
  return *deleted;
}

// The common flow of a work row: owner, id, delete or merge, the mapping's write, then the echo
// of that write taken out of the outbox.
using Write = std::function<Status(const std::string& id, const std::string& stamp)>;

Result<bool> apply_work_row(const RowScope& scope, const WorkType& type, const json& row, const Write& write) {
  if (auto owned = validate_owner(row, "user_id", scope.owner); !owned) return fail(owned.error());
  auto id = values::required_string(row, "id");
  if (!id) return fail(id.error());
  if (values::bool_int_field(row, "deleted", 0) != 0) {
    if (type.table == CloudTable::TimeEntries) {
      // A session running here is never ended by another device's delete.
      auto active = repo::time_entry_is_active(scope.connection, scope.owner, *id);
      if (!active) return fail(active.error());
      if (*active && **active == 1) return false;
    }
    return apply_remote_delete(scope, type, *id, row);
  }
  const std::string stamp = values::string_field(row, "updated_at").value_or(scope.now);
  auto merge = merge_test(scope, type.table, *id, stamp);
  if (!merge) return fail(merge.error());
  if (*merge == Merge::Skip) return false;
  bool past_tombstone = false;
  if (*merge == Merge::NoLocalRow) {
    auto write_it = outlives_local_delete(scope, type, *id, stamp, past_tombstone);
    if (!write_it) return fail(write_it.error());
    if (!*write_it) return false;
  }
  if (auto written = write(*id, stamp); !written) return fail(written.error());
  if (auto cleared = repo::clear_open_events(scope.connection, scope.owner, type.entity, *id); !cleared)
    return fail(cleared.error());
  // The row lives again: its old tombstone would keep a later delete here stamped too early.
  if (past_tombstone) {
    if (auto forgot = repo::forget_tombstone(scope.connection, scope.owner, type.entity, *id); !forgot)
      return fail(forgot.error());
  }
  return true;
}

std::optional<std::string> text(const json& row, std::string_view key) { return values::string_field(row, key); }

Result<bool> apply_client_row(const RowScope& scope, const json& row) {
  return apply_work_row(scope, {"client", CloudTable::Clients}, row, [&](const std::string& id, const std::string& stamp) -> Status {
    repo::ClientUpsert r;
    r.id = id;
    r.user_id = scope.owner;
    auto rate = values::optional_f64_field(row, "default_rate");
    if (rate && std::isfinite(*rate)) r.default_rate = rate;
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

Result<bool> apply_project_row(const RowScope& scope, const json& row) {
  return apply_work_row(scope, {"project", CloudTable::Projects}, row, [&](const std::string& id, const std::string& stamp) -> Status {
    repo::ProjectUpsert r;
    r.id = id;
    r.user_id = scope.owner;
    auto name = values::required_string(row, "name");
    if (!name) return fail(name.error());
    r.name = std::move(*name);
    r.color = text(row, "color").value_or(std::string(kDefaultProjectColor));
    r.description = text(row, "description");
    r.icon = text(row, "icon");
    r.billing_method = text(row, "billing_method").value_or("none");
    r.rate = values::optional_f64_field(row, "rate");
    r.status = text(row, "status").value_or("active");
    r.archived_at = text(row, "archived_at");
    r.created_at = text(row, "created_at").value_or(stamp);
    r.updated_at = stamp;
    if (auto written = repo::upsert_project(scope.connection, r); !written) return written;
    // Only a row that names the key moves the link: null or "" clears it, no key keeps it.
    if (row.contains("client_id")) return repo::set_project_client(scope.connection, scope.owner, id, text(row, "client_id"));
    return {};
  });
}

Result<bool> apply_time_entry_row(const RowScope& scope, const json& row) {
  return apply_work_row(scope, {"time_entry", CloudTable::TimeEntries}, row, [&](const std::string& id, const std::string& stamp) -> Status {
    repo::TimeEntryUpsert r;
    r.id = id;
    r.user_id = scope.owner;
    r.productive_time = values::i64_field(row, "productive_time");
    r.idle_time = values::i64_field(row, "idle_time");
    r.break_time = values::i64_field(row, "break_time");
    std::int64_t sum = 0;
    const bool summed = !__builtin_add_overflow(r.productive_time, r.idle_time, &sum) &&
                        !__builtin_add_overflow(sum, r.break_time, &sum);
    r.duration = summed && sum > 0 ? std::optional<std::int64_t>(sum) : values::optional_i64_field(row, "duration");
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
    r.is_active = values::bool_int_field(row, "is_active", 0);
    r.last_activity_at = text(row, "last_activity_at");
    r.productive_ms = values::i64_field(row, "productive_ms");
    r.idle_ms = values::i64_field(row, "idle_ms");
    r.break_ms = values::i64_field(row, "break_ms");
    r.context_switches_count = values::i64_field(row, "context_switches_count");
    r.template_id = text(row, "template_id");
    r.note = text(row, "note");
    r.tags = values::json_text_field(row, "tags", "[]");
    r.status = text(row, "status");
    r.created_at = text(row, "created_at").value_or(stamp);
    r.updated_at = stamp;
    return repo::upsert_time_entry(scope.connection, r);
  });
}

Result<bool> apply_focus_template_row(const RowScope& scope, const json& row) {
  return apply_work_row(scope, {"focus_template", CloudTable::FocusTemplates}, row,
                        [&](const std::string& id, const std::string& stamp) -> Status {
    repo::FocusTemplateUpsert r;
    r.id = id;
    r.user_id = scope.owner;
    auto name = values::required_string(row, "name");
    if (!name) return fail(name.error());
    r.name = std::move(*name);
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

Result<bool> apply_autostart_rule_row(const RowScope& scope, const json& row) {
  return apply_work_row(scope, {"autostart_rule", CloudTable::AutostartRules}, row,
                        [&](const std::string& id, const std::string& stamp) -> Status {
    repo::AutostartRuleUpsert r;
    r.id = id;
    r.user_id = scope.owner;
    auto app = values::required_string(row, "app_name");
    if (!app) return fail(app.error());
    r.app_name = std::move(*app);
    r.exe_path = text(row, "exe_path");
    r.trigger_enabled = values::bool_int_field(row, "trigger_enabled", 1);
    r.created_at = text(row, "created_at").value_or(stamp);
    r.updated_at = stamp;
    return repo::upsert_autostart_rule(scope.connection, r);
  });
}

Result<bool> apply_row(const RowScope& scope, std::string_view entity_type, const json& row) {
  if (entity_type == "profile") return cloud_profile_apply::apply_profile_row(scope.connection, scope.owner, row, scope.now);
  if (entity_type == "onboarding_response")
    return cloud_profile_apply::apply_onboarding_response_row(scope.connection, scope.owner, row, scope.now);
  if (entity_type == "privacy_consent")
    return cloud_profile_apply::apply_privacy_consent_row(scope.connection, scope.owner, row);
  if (entity_type == "client") return apply_client_row(scope, row);
  if (entity_type == "project") return apply_project_row(scope, row);
  if (entity_type == "time_entry") return apply_time_entry_row(scope, row);
  if (entity_type == "focus_template") return apply_focus_template_row(scope, row);
  if (entity_type == "autostart_rule") return apply_autostart_rule_row(scope, row);
  return refuse(fmt::format(fmt::runtime(kUnsupportedType), entity_type));
}

// The row's (server_xid, server_seq), which a batch fetched by the server's cursor must carry.
Result<ServerCursor> row_server_pair(const json& row) {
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
  if (!xid && !seq) return std::optional<ServerCursor>{};
  if (!xid || !seq) return refuse(kCursorHalfGiven);
  if (!is_decimal_u64(*xid)) return refuse(fmt::format(fmt::runtime(kCursorXidNotDigits), *xid));
  return std::optional<ServerCursor>(ServerCursor{*xid, *seq});
}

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

Result<bool> apply_cloud_row(db::SqliteConnection& connection, const std::string& owner, std::string_view entity_type,
                             const json& row, time::Timestamp now) {
  const std::string stamp = time::format_offset(now);
  return apply_row(RowScope{connection, owner, stamp}, entity_type, row);
}

Result<CloudApplyResult> apply_cloud_sync_batch_for_uid(db::SqliteConnection& connection, const std::string& owner,
                                                        const BatchRequest& request, time::Timestamp now) {
  const std::string type(request.entity_type);
  const bool is_project = type == "project";
  const bool is_time_entry = type == "time_entry";
  CloudApplyResult result{.entity_type = type, .cursor = request.cursor};
  std::set<std::string> touched;
  const std::string stamp = time::format_offset(now);
  const RowScope scope{connection, owner, stamp};
  // Read before any row is applied: a row the merge then skips still completes the onboarding.
  const bool cloud_completed = type == "profile" && cloud_profile_apply::reports_onboarding_completed(request.rows);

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
    if (is_time_entry) {
      if (auto id = values::string_field(row, "id")) {
        auto found = repo::time_entry_project(connection, owner, *id);
        if (!found) return fail(found.error());
        local_project = std::move(*found);
      }
    }
    auto applied = apply_row(scope, type, row);
    if (!applied) return fail(applied.error());
    if (*applied) {
      ++result.applied_count;
      if (deleted) ++result.deleted_count;
      if (is_time_entry) {
        if (local_project) touched.insert(*local_project);
        if (auto project = values::string_field(row, "project_id")) touched.insert(*project);
      } else if (is_project && !deleted) {
        if (auto id = values::string_field(row, "id")) touched.insert(*id);
      }
    } else {
      ++result.skipped_count;
    }
    // Past skipped rows too: a row that lost the merge is settled for this pull.
    if (auto remote = remote_stamp(row)) result.cursor.updated_at = std::move(remote);
    if (auto id = values::string_field(row, "id")) result.cursor.id = std::move(id);
    else if (auto auth = values::string_field(row, "auth_user_id")) result.cursor.id = std::move(auth);
    if (pair) result.cursor.server = std::move(pair);
  }

  if (!touched.empty()) {
    if (auto rebuilt = recompute_project_rollups(connection, touched, now); !rebuilt) return fail(rebuilt.error());
  }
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
    if (auto stored = repo::store_server_cursor(connection, type, result.cursor.server->xid, result.cursor.server->seq,
                                                stamp);
        !stored)
      return fail(stored.error());
  }
  return result;
}

Result<CloudApplyResult> apply_cloud_sync_batch(db::SqliteConnection& connection, const std::string& owner,
                                                const BatchRequest& request, time::Timestamp now) {
  auto transaction = db::Transaction::begin(connection, db::TransactionMode::Deferred);
  if (!transaction) return fail(transaction.error());
  auto result = apply_cloud_sync_batch_for_uid(connection, owner, request, now);
  if (!result) return result;
  if (auto committed = transaction->commit(); !committed) return fail(committed.error());
  return result;
}

}  // namespace zendaro::cloud_apply
