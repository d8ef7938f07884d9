#include "database/migrations/catalog.hpp"
#include "database/schema_probe.hpp"

namespace zendaro::db::migrations {

std::string_view m024_drop_scroll_distance_from_activity_entries() {
  return R"sql(
-- Scroll distance was never reliable; rebuild the counter table without it. Foreign keys are
-- off around the rebuild so dropping the old table runs no cascade.
PRAGMA foreign_keys = OFF;
BEGIN TRANSACTION;

CREATE TABLE activity_entries_new (
    id TEXT PRIMARY KEY,
    time_entry_id TEXT NOT NULL UNIQUE,
    left_clicks INTEGER NOT NULL DEFAULT 0,
    right_clicks INTEGER NOT NULL DEFAULT 0,
    middle_clicks INTEGER NOT NULL DEFAULT 0,
    total_clicks INTEGER NOT NULL DEFAULT 0,
    keystrokes INTEGER NOT NULL DEFAULT 0,
    scroll_count INTEGER NOT NULL DEFAULT 0,
    mouse_distance REAL NOT NULL DEFAULT 0,
    avg_intensity REAL,
    peak_intensity REAL,
    created_at INTEGER NOT NULL,
    FOREIGN KEY (time_entry_id) REFERENCES time_entries(id) ON DELETE CASCADE
);

INSERT INTO activity_entries_new (
    id, time_entry_id, left_clicks, right_clicks, middle_clicks, total_clicks, keystrokes,
    scroll_count, mouse_distance, avg_intensity, peak_intensity, created_at)
SELECT id, time_entry_id, left_clicks, right_clicks, middle_clicks, total_clicks, keystrokes,
       scroll_count, mouse_distance, avg_intensity, peak_intensity, created_at
FROM activity_entries;

DROP TABLE activity_entries;
ALTER TABLE activity_entries_new RENAME TO activity_entries;
CREATE INDEX IF NOT EXISTS idx_activity_entries_time_entry ON activity_entries(time_entry_id);

INSERT OR IGNORE INTO migrations (name, applied_at)
VALUES ('024_drop_scroll_distance_from_activity_entries', datetime('now'));
COMMIT;
PRAGMA foreign_keys = ON;
)sql";
}

// An older build recorded this text's name only after its COMMIT, so a crash in between left
// the change in place without its name, and running the text again would fail for good.
// `activity_entries` no longer has `scroll_distance`: only the record is missing.
Status run_migration_024_drop_scroll_distance_from_activity_entries(SqliteConnection& db, const Migration& migration) {
  auto applied = migration_already_applied(db, migration.name);
  if (!applied) return fail(applied.error());
  if (!*applied) {
    auto done = column_exists(db, "activity_entries", "scroll_distance");
    if (!done) return fail(done.error());
    if (!*done) return finalize_migration_record(db, migration.name);
  }
  return run_catalog_text(db, migration);
}

}  // namespace zendaro::db::migrations
