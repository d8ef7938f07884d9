/*
 * Drops retired tables, creates the tombstone table, seeds the pull cursors and adds delete
 * triggers for six synced tables. The fixed SQL and the triggers generated from the captured table
 * descriptors are joined into one text, built on first use. It relies on sync_state, which
 * migration 051 creates.
 */
#include <string>

#include "database/migrations/captured_tables.hpp"
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

namespace {
// INSERT OR IGNORE leaves a cursor row that already exists as it is; a new one starts with a NULL
// last_pulled_at. The UNIQUE key allows one tombstone per row and profile.
constexpr std::string_view kTables = R"sql(
-- Tables of retired features that older installations may still carry.
DROP TABLE IF EXISTS sync_queue;
DROP TABLE IF EXISTS insights;
DROP TABLE IF EXISTS daily_summaries;
DROP TABLE IF EXISTS app_triggers;

-- One record per deleted synced row, so the delete reaches the cloud.
CREATE TABLE IF NOT EXISTS sync_tombstones (
    id TEXT PRIMARY KEY,
    entity_type TEXT NOT NULL,
    entity_id TEXT NOT NULL,
    local_profile_id TEXT NOT NULL,
    device_id TEXT NOT NULL,
    deleted_at TEXT NOT NULL,
    synced INTEGER NOT NULL DEFAULT 0 CHECK (synced IN (0, 1)),
    UNIQUE (entity_type, entity_id, local_profile_id),
    FOREIGN KEY (local_profile_id) REFERENCES user_profile(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_sync_tombstones_profile_synced ON sync_tombstones(local_profile_id, synced, deleted_at);
CREATE INDEX IF NOT EXISTS idx_sync_tombstones_entity ON sync_tombstones(entity_type, entity_id);

INSERT OR IGNORE INTO sync_state (entity_type, last_pulled_at, updated_at) VALUES
    ('profile', NULL, datetime('now')),
    ('onboarding_response', NULL, datetime('now')),
    ('privacy_consent', NULL, datetime('now')),
    ('project', NULL, datetime('now')),
    ('time_entry', NULL, datetime('now')),
    ('app_entry', NULL, datetime('now')),
    ('app_category', NULL, datetime('now')),
    ('focus_template', NULL, datetime('now')),
    ('autostart_rule', NULL, datetime('now')),
    ('tombstone', NULL, datetime('now'));

-- Deletes of synced rows leave a tombstone and queue a delete event.
)sql";

std::string build() {
  using namespace captured;
  // The tables come first, so sync_tombstones is there before any trigger that records into it.
  std::string text(kTables);
  // The natural key is left out here; migration 060 builds this trigger again with it.
  text += delete_trigger("sync_delete_app_category_map", without_natural_key(kAppCategory));
  text += delete_trigger("sync_delete_focus_templates", kFocusTemplate);
  text += delete_trigger("sync_outbox_autostart_delete", kAutostartRule);
  text += delete_trigger("sync_delete_projects", kProject);
  text += delete_trigger("sync_delete_time_entries", kTimeEntry);
  text += delete_trigger("sync_delete_app_entries", kAppEntry);
  return text;
}
}  // namespace

std::string_view m052_cleanup_and_sync_tables() {
  // The returned view points into this string, so it must be static; a local one would leave the
  // view dangling.
  static const std::string text = build();
  return text;
}

}  // namespace zendaro::db::migrations
