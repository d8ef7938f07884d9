/*
 * Thins out the open upserts of three busy tables, then gives those tables triggers that reuse an
 * open event instead of adding one per change.
 */
#include <string>

#include "database/migrations/captured_tables.hpp"
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

namespace {
// Ties on created_at are broken by id, so one open event per row survives. With events a at 10:00
// and b and c both at 10:01, a and b are settled and c stays. Events in 'syncing' are neither
// settled nor counted as newer.
constexpr std::string_view kCoalesce = R"sql(
-- Projects, sessions and app segments change every few seconds while tracking. Of their open
-- upserts only the newest per row matters; the older ones are settled.
UPDATE sync_outbox SET status = 'synced', synced_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), last_error = NULL
WHERE operation = 'upsert'
  AND status IN ('pending', 'failed')
  AND entity_type IN ('project', 'time_entry', 'app_entry')
  AND EXISTS (
      SELECT 1 FROM sync_outbox newer
      WHERE newer.local_profile_id = sync_outbox.local_profile_id
        AND newer.entity_type = sync_outbox.entity_type
        AND newer.entity_id = sync_outbox.entity_id
        AND newer.operation = 'upsert'
        AND newer.status IN ('pending', 'failed')
        AND (newer.created_at > sync_outbox.created_at
             OR (newer.created_at = sync_outbox.created_at AND newer.id > sync_outbox.id)));

-- From now on their changes share one open event per row.
)sql";

std::string build() {
  using namespace captured;
  std::string text(kCoalesce);
  // These are the names migration 051 gave its versioned triggers; under other names the old ones
  // would stay in place beside these.
  text += coalescing_insert_trigger("sync_outbox_projects_insert", kProject);
  text += coalescing_update_trigger("sync_outbox_projects_update", kProject);
  text += coalescing_insert_trigger("sync_outbox_time_entries_insert", kTimeEntry);
  text += coalescing_update_trigger("sync_outbox_time_entries_update", kTimeEntry);
  text += coalescing_insert_trigger("sync_outbox_app_entries_insert", kAppEntry);
  text += coalescing_update_trigger("sync_outbox_app_entries_update", kAppEntry);
  return text;
}
}  // namespace

std::string_view m055_coalesce_high_churn_sync_outbox() {
  static const std::string text = build();
  return text;
}

}  // namespace zendaro::db::migrations
