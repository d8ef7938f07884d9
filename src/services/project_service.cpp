/*
 * Runs the project use cases: creating, patching, listing and deleting projects for one owner.
 * Each write opens an immediate transaction, makes its checks and changes inside it and commits
 * only at the end, so an early return never reaches the commit. Status changes take the same path
 * as any other patch, and a change of billing terms also rebuilds the project's totals in that
 * transaction. Refusals carry a text for the user, while repository errors are passed on as
 * failures.
 */
#include "services/project_service.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "repositories/client_repository.hpp"
#include "repositories/project_repository.hpp"
#include "services/project_rollups.hpp"
#include "util/ids.hpp"
#include "util/text.hpp"

namespace zendaro {

// Zero passes here, whereas update_project_in_tx wants more than zero for a billed method.
bool rate_in_range(double rate) { return std::isfinite(rate) && rate >= 0 && rate <= kMaxRate; }

std::string unknown_billing_method_text(std::string_view method) {
  return fmt::format("unknown billing method: {}", method);
}

namespace project_store {

namespace {

constexpr std::string_view kNone = "none";
constexpr std::string_view kHourly = "hourly";
constexpr std::string_view kFixed = "fixed";
constexpr std::string_view kActive = "active";
constexpr std::string_view kArchived = "archived";
constexpr std::int64_t kDefaultTrayLimit = 6;
constexpr std::int64_t kMaxTrayLimit = 10;

// False covers both "none" and unknown methods, so callers that must tell those two apart compare
// with kNone themselves.
bool is_billed(std::string_view method) { return method == kHourly || method == kFixed; }

std::string now_iso(time::Timestamp now) { return time::format_offset(now); }

// Separates two outcomes the repository reports differently: a failed query is passed on as an
// error, and a query that finds no row for this owner becomes the kProjectNotFound refusal.
Result<ProjectRow> read_project(db::SqliteConnection& connection, const std::string& owner,
                                     const std::string& id) {
  auto found = project_repository::find(connection, owner, id);
  if (!found) return fail(found.error());
  if (!*found) return refuse(kProjectNotFound);
  return std::move(**found);
}

Result<bool> project_is_tracked(db::SqliteConnection& connection, const std::string& owner,
                                     const std::string& id) {
  auto tracked = project_repository::is_tracked(connection, owner, id);
  if (!tracked) return fail(tracked.error());
  return *tracked;
}

// The patch applied inside the caller's transaction.
Result<void> update_project_in_tx(db::SqliteConnection& connection, const std::string& owner,
                                       const std::string& id, const ProjectPatch& patch, time::Timestamp now) {
  auto current = read_project(connection, owner, id);
  if (!current) return std::unexpected(current.error());

  std::string method = current->billing_method;
  std::optional<double> rate = current->rate;
  const bool billing_patched = patch.billing_method || patch.rate;
  // Billing is checked only when the patch touches it, so renaming a project never fails because
  // of the terms already stored.
  if (billing_patched) {
    method = patch.billing_method.value_or(current->billing_method);
    if (is_billed(method)) {
      // The stored rate fills in when the patch brings none, so changing an hourly project at 80
      // to "fixed" without a rate makes 80 the fee. A patch with only a rate is checked against
      // the stored method in the same way.
      rate = patch.rate ? patch.rate : current->rate;
      if (!rate || !std::isfinite(*rate) || *rate <= 0) return refuse(method == kHourly ? kHourlyNeedsRate : kFixedNeedsFee);
    } else if (method == kNone) {
      // Unbilled projects hold no rate, so one sent along with "none" is dropped, not refused.
      rate.reset();
    } else {
      return refuse(unknown_billing_method_text(method));
    }
  }

  std::string name = current->name;
  if (patch.name) {
    // Trimmed before the empty check, so a name of nothing but white space is refused as well.
    name = std::string(text::trim_white_space(*patch.name));
    if (name.empty()) return refuse(kProjectNeedsName);
  }
  // An absent field keeps the stored value; a present one replaces it with whatever
  // text::clean_optional returns.
  const auto description = patch.description ? text::clean_optional(patch.description) : current->description;
  const auto icon = patch.icon ? text::clean_optional(patch.icon) : current->icon;

  const std::string status = patch.status.value_or(current->status);
  // Only a move to a different status other than "active" asks whether the project is being
  // tracked. Sending the stored status again or reactivating a project skips the query, so editing
  // an archived project is not held up by it.
  if (status != kActive && status != current->status) {
    auto tracked = project_is_tracked(connection, owner, id);
    if (!tracked) return std::unexpected(tracked.error());
    if (*tracked) return refuse(kProjectTracked);
  }
  std::optional<std::string> archived_at = current->archived_at;
  // Archiving again keeps the first archive time. Only a return to "active" clears it, after which
  // the next archiving gets a fresh stamp.
  if (status == kArchived && !archived_at) archived_at = now_iso(now);
  if (status == kActive) archived_at.reset();

  // The write carries the full set of editable columns, not just the patched ones. The untouched
  // values come from the row read above, which is why the read and the write must share one
  // transaction: otherwise a change made in between would be overwritten.
  project_repository::ProjectWrite write{
      .name = std::move(name),
      .color = patch.color.value_or(current->color),
      .description = description,
      .icon = icon,
      .status = status,
      .archived_at = std::move(archived_at),
      .billing_method = method,
      .rate = rate,
      .updated_at = now_iso(now),
  };
  // Must come before the rebuild below, which reads the billing terms back through the connection
  // and would otherwise price with the old ones.
  if (auto written = project_repository::update(connection, owner, id, write); !written) return written;

  // Exact comparison: 85 and 85.0 are the same rate and need no rebuild.
  if (billing_patched && (method != current->billing_method || rate != current->rate))
    return recompute_project_rollups(connection, {id}, now);
  return {};
}

}  // namespace

// The row is filled in and the missing-rate check made before the transaction opens, so that
// refusal never takes the write lock. The client check needs the database and therefore waits
// until the transaction has begun.
Result<ProjectRow> create_project(db::SqliteConnection& connection, const std::string& owner,
                                       const CreateProjectRequest& request, time::Timestamp now) {
  // One stamp serves the created and updated times and the totals row, so they agree exactly.
  const std::string stamp = now_iso(now);
  ProjectRow row;
  row.id = ids::new_uuid_v4();
  row.user_id = owner;
  row.name = request.name;
  row.color = request.color.value_or(std::string(kDefaultProjectColor));
  row.billing_method = request.billing_method.value_or(std::string(kNone));
  row.rate = request.rate;
  if (is_billed(row.billing_method) && !row.rate) return refuse(kRateRequired);
  // Any other method keeps its rate and is left to the table's check.
  if (row.billing_method == kNone) row.rate.reset();
  row.client_id = text::clean_optional(request.client_id);
  row.description = request.description;
  row.icon = request.icon;
  row.status = std::string(kActive);
  row.created_at = stamp;
  row.updated_at = stamp;

  // Immediate mode takes SQLite's write lock at the start, so no other connection can remove the
  // client between the check and the insert.
  auto transaction = db::Transaction::begin(connection, db::TransactionMode::Immediate);
  if (!transaction) return std::unexpected(transaction.error());
  if (row.client_id) {
    auto known = client_repository::exists(connection, owner, *row.client_id);
    if (!known) return fail(known.error());
    if (!*known) return refuse(kClientNotFound);
  }
  if (auto inserted = project_repository::insert(connection, row); !inserted)
    return std::unexpected(inserted.error());
  // The totals row is created together with the project, so a project made here is never committed
  // without one.
  if (auto totals = project_repository::insert_totals(connection, ids::new_uuid_v4(), row.id, stamp); !totals)
    return std::unexpected(totals.error());
  // Read back before the commit: the caller gets the row as the database holds it, and if the read
  // fails the new project is not committed.
  auto stored = read_project(connection, owner, row.id);
  if (!stored) return stored;
  if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
  return stored;
}

// Owns the transaction around update_project_in_tx. A refusal returns before the commit, and the
// result of the commit itself is the final answer, so success means the patch and any rebuilt
// totals are both stored.
Result<void> update_project(db::SqliteConnection& connection, const std::string& owner, const std::string& id,
                                 const ProjectPatch& patch, time::Timestamp now) {
  auto transaction = db::Transaction::begin(connection, db::TransactionMode::Immediate);
  if (!transaction) return std::unexpected(transaction.error());
  if (auto updated = update_project_in_tx(connection, owner, id, patch, now); !updated) return updated;
  return transaction->commit();
}

// Uses the ordinary patch path so that the tracking check and the archive stamp apply here too.
// Billing is left out of the patch, so no totals are rebuilt.
Result<void> set_project_status(db::SqliteConnection& connection, const std::string& owner,
                                     const std::string& id, const std::string& status, time::Timestamp now) {
  ProjectPatch patch;
  patch.status = status;
  return update_project(connection, owner, id, patch, now);
}

Result<std::vector<ProjectRow>> get_projects(db::SqliteConnection& connection, const std::string& owner) {
  auto rows = project_repository::list(connection, owner);
  if (!rows) return fail(rows.error());
  return std::move(*rows);
}

Result<std::vector<ProjectEntryRow>> get_project_entries(db::SqliteConnection& connection,
                                                              const std::string& owner) {
  auto rows = project_repository::list_totals(connection, owner);
  if (!rows) return fail(rows.error());
  return std::move(*rows);
}

// The order matters: check, measure, detach, then delete. The counts have to be taken while
// entries still carry the project id, and the entries have to be detached before the row goes, so
// that they outlive the project. All of it shares one transaction, so a failure at any step keeps
// the project and its links together.
Result<DeleteProjectOutcome> delete_project(db::SqliteConnection& connection, const std::string& owner,
                                                 const std::string& id, time::Timestamp now) {
  auto transaction = db::Transaction::begin(connection, db::TransactionMode::Immediate);
  if (!transaction) return std::unexpected(transaction.error());
  // Looked up first so that an unknown id, or one belonging to another owner, is refused as not
  // found before the tracking question is asked.
  if (auto found = read_project(connection, owner, id); !found) return std::unexpected(found.error());
  auto tracked = project_is_tracked(connection, owner, id);
  if (!tracked) return std::unexpected(tracked.error());
  if (*tracked) return refuse(kProjectTracked);
  auto outcome = project_repository::measure_entries(connection, owner, id);
  if (!outcome) return fail(outcome.error());

  // Taken once, so the detached time entries and the delete event carry the same time.
  const std::string stamp = now_iso(now);
  if (auto done = project_repository::detach_time_entries(connection, owner, id, stamp); !done)
    return std::unexpected(done.error());
  if (auto done = project_repository::detach_app_entries(connection, owner, id); !done)
    return std::unexpected(done.error());
  if (auto done = project_repository::detach_autostart_rules(connection, owner, id); !done)
    return std::unexpected(done.error());
  if (auto done = project_repository::drop_unsent_upserts(connection, owner, id); !done)
    return std::unexpected(done.error());
  // The totals row goes with the project by its cascade; no entry carries the id any more, so
  // there is nothing left to recompute.
  if (auto done = project_repository::delete_row(connection, owner, id); !done)
    return std::unexpected(done.error());
  if (auto done = project_repository::restamp_delete_event(connection, owner, id, stamp); !done)
    return std::unexpected(done.error());
  if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
  // The figures were measured before the detaching and are returned only once the commit has
  // succeeded.
  return *outcome;
}

Result<std::vector<TrayProjectRow>> get_tray_projects(db::SqliteConnection& connection, const std::string& owner,
                                                           std::optional<std::uint32_t> limit) {
  auto rows = project_repository::tray(connection, owner, tray_limit(limit));
  if (!rows) return fail(rows.error());
  return std::move(*rows);
}

// No limit gives 6; a given one is pulled into 1 to 10, so 0 becomes 1 and 50 becomes 10. The
// clamp works in 64 bits, so the largest unsigned value cannot turn negative.
std::int64_t tray_limit(std::optional<std::uint32_t> limit) {
  if (!limit) return kDefaultTrayLimit;
  return std::clamp<std::int64_t>(*limit, 1, kMaxTrayLimit);
}

}  // namespace project_store

}  // namespace zendaro
