/*
 * Adds an index on app entries that leads with user, app and start time and carries the other
 * columns the read needs.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m065_app_entries_affinity_index() {
  return R"sql(
-- Covers the app-to-project affinity read, so it never touches the table.
CREATE INDEX IF NOT EXISTS idx_app_entries_affinity
    ON app_entries(user_id, app_name, start_time, project_id, productive_time, time_entry_id);
)sql";
}

}  // namespace zendaro::db::migrations
