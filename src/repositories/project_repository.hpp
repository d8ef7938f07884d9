#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "models/project.hpp"

namespace zendaro {

// All SQL of `projects` and of what a project's delete detaches. Every operation works on the
// connection the caller holds, inside the caller's transaction when it has one.
namespace project_repository {

// Strict on the eight required texts; the other columns read as absent (synced 0,
// sync_version 1) when NULL or of another storage class. Columns in ProjectRow's order.
Result<ProjectRow> map_project_row(const db::Statement& row);
// The four second counts must be integers; revenue and effective_hourly read as absent when not
// numbers.
Result<ProjectEntryRow> map_project_entry_row(const db::Statement& row);

Result<std::optional<ProjectRow>> find(db::SqliteConnection& connection, std::string_view owner, std::string_view id);
// Any of the owner's entries of the project still open: is_active set, status RUNNING or no end.
Result<bool> is_tracked(db::SqliteConnection& connection, std::string_view owner, std::string_view id);

Status insert(db::SqliteConnection& connection, const ProjectRow& row);
// A zeroed, unpriced totals row.
Status insert_totals(db::SqliteConnection& connection, std::string_view totals_id, std::string_view project_id,
                     std::string_view now);

// The columns an update writes; synced, sync_version, client_id and created_at stay.
struct ProjectWrite {
  std::string name;
  std::string color;
  std::optional<std::string> description;
  std::optional<std::string> icon;
  std::string status;
  std::optional<std::string> archived_at;
  std::string billing_method;
  std::optional<double> rate;
  std::string updated_at;
};
Status update(db::SqliteConnection& connection, std::string_view owner, std::string_view id, const ProjectWrite& write);
// Rows changed: 0 when the owner has no such project.
Result<std::int64_t> set_client(db::SqliteConnection& connection, std::string_view owner, std::string_view project_id,
                                const std::optional<std::string>& client_id, std::string_view now);

// Newest created_at first.
Result<std::vector<ProjectRow>> list(db::SqliteConnection& connection, std::string_view owner);
// Totals rows of the owner's projects, newest project first.
Result<std::vector<ProjectEntryRow>> list_totals(db::SqliteConnection& connection, std::string_view owner);
// Active projects, latest tracked start first, never-tracked last, then newer created_at.
Result<std::vector<TrayProjectRow>> tray(db::SqliteConnection& connection, std::string_view owner, std::int64_t limit);

// ---- what a delete does, in its order ----------------------------------------------------
// The owner's entries on the project and their summed duration (NULL as 0).
Result<DeleteProjectOutcome> measure_entries(db::SqliteConnection& connection, std::string_view owner,
                                             std::string_view id);
// New updated_at, so the cloud copies lose the link too.
Status detach_time_entries(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                           std::string_view now);
// updated_at stays on segments and rules: these changes are not uploaded.
Status detach_app_entries(db::SqliteConnection& connection, std::string_view owner, std::string_view id);
Status detach_autostart_rules(db::SqliteConnection& connection, std::string_view owner, std::string_view id);
// Pending or failed upserts of the project; syncing and synced events stay.
Status drop_unsent_upserts(db::SqliteConnection& connection, std::string_view owner, std::string_view id);
Status delete_row(db::SqliteConnection& connection, std::string_view owner, std::string_view id);
// The pending delete event's created_at, so it is the project's newest event.
Status restamp_delete_event(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                            std::string_view now);

}  // namespace project_repository

}  // namespace zendaro
