#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "database/sqlite.hpp"
#include "errors/error.hpp"

// Every statement of the cloud apply: the merge reads, the work upserts, remote deletes, the echo
// clean-up of outbox events and tombstones, and the pull cursors. Table names come from
// the fixed list below, never from a request; every value is bound.
namespace zendaro::cloud_apply_repository {

enum class CloudTable {
  Clients,
  Projects,
  TimeEntries,
  FocusTemplates,
  AutostartRules,
  AppEntries,
  ActivityEntries,
  AppIcons,
  AppCategories
};
std::string_view table_name(CloudTable table);

// The local row's merge clock, by `id` alone.
struct LocalStamp {
  std::optional<std::string> updated_at;
  std::optional<std::int64_t> synced;
};
Result<std::optional<LocalStamp>> local_stamp(db::SqliteConnection& connection, CloudTable table, std::string_view id);

// The local row that holds a natural key, which may carry another id than the cloud's: an app's
// icon or category by owner and app name, a session's activity row by its time entry (any owner,
// as the activity table once kept none).
struct NaturalRow {
  std::string id;
  LocalStamp stamp;
};
Result<std::optional<NaturalRow>> local_by_app_name(db::SqliteConnection& connection, CloudTable table,
                                                    std::string_view owner, std::string_view app_name);
Result<std::optional<NaturalRow>> local_activity(db::SqliteConnection& connection, std::string_view time_entry_id);

// When the owner deleted the entity here (its tombstone), if ever.
Result<std::optional<std::string>> tombstone_deleted_at(db::SqliteConnection& connection, std::string_view owner,
                                                         std::string_view entity_type, std::string_view id);
// The latest tombstone of a row of the type that held the natural key, under whatever id: the
// key is read from the delete event the tombstone was written with.
enum class NaturalKey { AppName, TimeEntryId };
struct NaturalTombstone {
  std::string entity_id;
  std::string deleted_at;
};
Result<std::optional<NaturalTombstone>> natural_tombstone(db::SqliteConnection& connection, std::string_view owner,
                                                          std::string_view entity_type, NaturalKey column, std::string_view key);
Status forget_tombstone(db::SqliteConnection& connection, std::string_view owner, std::string_view entity_type,
                        std::string_view id);

// Whether a row of the owner was deleted.
Result<bool> delete_owned_row(db::SqliteConnection& connection, CloudTable table, std::string_view owner,
                              std::string_view id);
// Deletes the entity's open events (pending, syncing, failed).
Status clear_open_events(db::SqliteConnection& connection, std::string_view owner, std::string_view entity_type,
                         std::string_view id);
// Marks the entity's tombstones as uploaded.
Status settle_tombstones(db::SqliteConnection& connection, std::string_view owner, std::string_view entity_type,
                         std::string_view id);

// The local time entry's project; none without the row or its project.
Result<std::optional<std::string>> time_entry_project(db::SqliteConnection& connection, std::string_view owner,
                                                      std::string_view id);
// The local time entry's is_active; none without the row.
Result<std::optional<std::int64_t>> time_entry_is_active(db::SqliteConnection& connection, std::string_view owner,
                                                         std::string_view id);
Result<bool> project_exists(db::SqliteConnection& connection, std::string_view owner, std::string_view id);
Result<bool> time_entry_exists(db::SqliteConnection& connection, std::string_view owner, std::string_view id);

// The written columns of each upsert. A created row takes synced 1 and sync_version 1; an
// existing one every written column, synced 1 and its own sync_version.
struct ClientUpsert {
  std::string id, user_id;
  std::optional<double> default_rate;
  std::string status, name;
  std::optional<std::string> contact_name, email, notes, archived_at;
  std::string created_at, updated_at;
};
struct ProjectUpsert {
  std::string id, user_id, name, color;
  std::optional<std::string> description, icon;
  std::string billing_method;
  std::optional<double> rate;
  std::string status;
  std::optional<std::string> archived_at;
  std::string created_at, updated_at;
};
struct TimeEntryUpsert {
  std::string id, user_id;
  std::int64_t productive_time = 0, idle_time = 0, break_time = 0;
  std::optional<std::int64_t> duration;
  std::optional<std::string> project_id;
  std::string entry_type;
  std::optional<std::string> date_local;
  std::string start_time;
  std::optional<std::string> end_time;
  std::optional<std::int64_t> start_at, end_at;
  std::int64_t duration_ms = 0, is_active = 0;
  std::optional<std::string> last_activity_at;
  std::int64_t productive_ms = 0, idle_ms = 0, break_ms = 0, context_switches_count = 0;
  std::optional<std::string> template_id, note;
  std::string tags;
  std::optional<std::string> status;
  std::string created_at, updated_at;
};
struct FocusTemplateUpsert {
  std::string id, user_id, name, template_type;
  std::optional<double> work_minutes, break_minutes;
  std::optional<std::string> description, short_label, color;
  std::int64_t is_default = 0;
  std::string created_at, updated_at;
};
// The rule's project_id is this device's choice and is never written.
struct AutostartRuleUpsert {
  std::string id, user_id, app_name;
  std::optional<std::string> exe_path;
  std::int64_t trigger_enabled = 1;
  std::string created_at, updated_at;
};

struct AppEntryUpsert {
  std::string id, user_id, time_entry_id;
  std::int64_t productive_time = 0, idle_time = 0, break_time = 0, duration = 0;
  std::optional<std::string> project_id;
  std::string app_name;
  std::optional<std::string> window_title, icon_key;
  std::string start_time;
  std::optional<std::string> end_time;
  std::optional<double> avg_intensity, peak_intensity;
  std::string created_at, updated_at;
};
// Written on conflict of time_entry_id: the session's row takes the cloud's id.
struct ActivityUpsert {
  std::string id, user_id, time_entry_id;
  std::int64_t left_clicks = 0, right_clicks = 0, middle_clicks = 0, total_clicks = 0, keystrokes = 0,
               scroll_count = 0;
  double mouse_distance = 0;
  std::optional<double> avg_intensity, peak_intensity;
  std::int64_t created_at_ms = 0;
  std::string updated_at;
};
// Both written on conflict of (user_id, app_name): the app's row takes the cloud's id.
struct AppIconUpsert {
  std::string id, user_id, app_name, icon_key, created_at, updated_at;
};
struct AppCategoryUpsert {
  std::string id, user_id, app_name, category, created_at, updated_at;
};

Status upsert_client(db::SqliteConnection& connection, const ClientUpsert& row);
Status upsert_project(db::SqliteConnection& connection, const ProjectUpsert& row);
Status set_project_client(db::SqliteConnection& connection, std::string_view owner, std::string_view project_id,
                          const std::optional<std::string>& client_id);
Status upsert_time_entry(db::SqliteConnection& connection, const TimeEntryUpsert& row);
Status upsert_focus_template(db::SqliteConnection& connection, const FocusTemplateUpsert& row);
Status upsert_autostart_rule(db::SqliteConnection& connection, const AutostartRuleUpsert& row);
Status upsert_app_entry(db::SqliteConnection& connection, const AppEntryUpsert& row);
Status upsert_activity(db::SqliteConnection& connection, const ActivityUpsert& row);
Status upsert_app_icon(db::SqliteConnection& connection, const AppIconUpsert& row);
Status upsert_app_category(db::SqliteConnection& connection, const AppCategoryUpsert& row);

// The time and id cursor of an entity type.
Status store_pull_cursor(db::SqliteConnection& connection, std::string_view entity_type, std::string_view at,
                         const std::optional<std::string>& id, std::string_view now);
// How many pulls in a row the type's pair has stood still for a row that waits for its parent;
// 0 without a row of the type.
Result<std::int64_t> pull_waits(db::SqliteConnection& connection, std::string_view entity_type);
// The server's (xid, seq) cursor of an entity type, with its count of waits.
Status store_server_cursor(db::SqliteConnection& connection, std::string_view entity_type, std::string_view xid,
                           std::int64_t seq, std::int64_t pull_waits, std::string_view now);

}  // namespace zendaro::cloud_apply_repository
