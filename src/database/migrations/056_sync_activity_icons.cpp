/*
 * Brings input counters and app icons into sync. The counter table first gets its sync columns and
 * their values, then both tables get insert, update and delete triggers, and last the existing
 * rows are queued.
 */
#include <string>

#include "database/migrations/captured_tables.hpp"
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

namespace {
// Orphans go before the UPDATE because owner and clock are read from the session. If the session
// has no updated_at, created_at is used: it is in milliseconds, and dividing by 1000.0 keeps the
// fraction, so 1500 becomes 1.5 seconds.
constexpr std::string_view kColumns = R"sql(
-- Input counters and app icons start to sync. Counter rows get an owner and a clock from
-- their session; rows whose session is gone are dropped first.
ALTER TABLE activity_entries ADD COLUMN user_id TEXT;
ALTER TABLE activity_entries ADD COLUMN updated_at TEXT;
ALTER TABLE activity_entries ADD COLUMN synced INTEGER NOT NULL DEFAULT 0;
ALTER TABLE activity_entries ADD COLUMN sync_version INTEGER NOT NULL DEFAULT 1;

DELETE FROM activity_entries WHERE time_entry_id NOT IN (SELECT id FROM time_entries);

UPDATE activity_entries SET
    user_id = (SELECT te.user_id FROM time_entries te WHERE te.id = activity_entries.time_entry_id),
    updated_at = COALESCE(
        (SELECT te.updated_at FROM time_entries te WHERE te.id = activity_entries.time_entry_id),
        strftime('%Y-%m-%dT%H:%M:%fZ', activity_entries.created_at / 1000.0, 'unixepoch'));

CREATE INDEX IF NOT EXISTS idx_activity_entries_user_id ON activity_entries(user_id);
CREATE INDEX IF NOT EXISTS idx_activity_entries_updated_at ON activity_entries(user_id, updated_at);

INSERT OR IGNORE INTO sync_state (entity_type, last_pulled_at, updated_at) VALUES
    ('activity_entry', NULL, datetime('now')),
    ('app_icon', NULL, datetime('now'));

)sql";

std::string build() {
  using namespace captured;
  // The backfill runs before the triggers exist, so it queues no events itself; the backlog step
  // below does that.
  std::string text(kColumns);
  text += coalescing_insert_trigger("sync_outbox_activity_entries_insert", kActivityEntry);
  text += coalescing_update_trigger("sync_outbox_activity_entries_update", kActivityEntry);
  // Both delete triggers leave out the natural key until migration 060 builds them again.
  text += delete_trigger("sync_delete_activity_entries", without_natural_key(kActivityEntry));
  text += coalescing_insert_trigger("sync_outbox_app_icons_insert", kAppIcon);
  text += coalescing_update_trigger("sync_outbox_app_icons_update", kAppIcon);
  text += delete_trigger("sync_delete_app_icons", without_natural_key(kAppIcon));
  text += "\n-- Their rows so far, once each.\n";
  // Counters whose session gave no owner are not queued, as an event needs a profile.
  text += queue_coalesced_backlog(kActivityEntry, "r.user_id IS NOT NULL AND COALESCE(r.synced, 0) = 0");
  text += queue_coalesced_backlog(kAppIcon, "COALESCE(r.synced, 0) = 0");
  return text;
}
}  // namespace

std::string_view m056_sync_activity_icons() {
  static const std::string text = build();
  return text;
}

}  // namespace zendaro::db::migrations
