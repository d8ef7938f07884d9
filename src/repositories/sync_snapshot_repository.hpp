#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <string_view>
#include <vector>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "models/sync_snapshot.hpp"

// The reads of the local sync snapshot and of the pull cursors. The table queries are fixed
// texts; each binds the owner as its only parameter.
namespace zendaro::sync_snapshot_repository {

struct SnapshotQuery {
  std::string_view entity_type;
  std::string_view sql;
};

// In the order the snapshot reads and lists them. The profile is matched on its id, which is the
// owner id; every other table on user_id.
inline constexpr std::array<SnapshotQuery, 12> kSnapshotQueries = {{
    {"profile", "SELECT * FROM user_profile WHERE id = ?1"},
    {"onboarding_response", "SELECT * FROM onboarding_responses_local WHERE user_id = ?1 ORDER BY answered_at ASC"},
    {"privacy_consent", "SELECT * FROM privacy_consents_local WHERE user_id = ?1 ORDER BY accepted_at ASC"},
    {"client", "SELECT * FROM clients WHERE user_id = ?1 ORDER BY updated_at ASC"},
    {"project", "SELECT * FROM projects WHERE user_id = ?1 ORDER BY updated_at ASC"},
    {"time_entry", "SELECT * FROM time_entries WHERE user_id = ?1 ORDER BY updated_at ASC"},
    {"activity_entry", "SELECT * FROM activity_entries WHERE user_id = ?1 ORDER BY updated_at ASC"},
    {"app_entry", "SELECT * FROM app_entries WHERE user_id = ?1 ORDER BY updated_at ASC"},
    {"app_icon", "SELECT * FROM app_icons WHERE user_id = ?1 ORDER BY updated_at ASC"},
    {"app_category", "SELECT * FROM app_category_map WHERE user_id = ?1 ORDER BY updated_at ASC"},
    {"focus_template", "SELECT * FROM focus_templates WHERE user_id = ?1 ORDER BY updated_at ASC"},
    {"autostart_rule", "SELECT * FROM autostart_rules WHERE user_id = ?1 ORDER BY updated_at ASC"},
}};

// One stored value as JSON: NULL null, INTEGER a number, a finite REAL a number and NaN or an
// infinity null, TEXT a string with each invalid UTF-8 byte as U+FFFD, a BLOB lower-case hex.
nlohmann::ordered_json sqlite_value_to_json(const db::Statement& row, int column);

// Every row of `sql` with `owner` bound to its one parameter, as objects whose keys are the
// column names in ascending byte order. A text with any other number of parameters fails.
Result<SyncTableSnapshot> table_snapshot(db::SqliteConnection& connection, std::string_view entity_type,
                                         std::string_view sql, std::string_view owner);

// Every row of sync_state, by entity type: the profile database is the owner's own.
Result<std::vector<CloudPullCursor>> pull_cursors(db::SqliteConnection& connection);

}  // namespace zendaro::sync_snapshot_repository
