/*
 * Creates the table of click, key, scroll and mouse counters that belongs to time_entries.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m021_create_activity_entries() {
  // UNIQUE on time_entry_id makes a second row for the same session fail, and the cascade removes
  // the row with its session while foreign keys are on. A NULL intensity stays distinct from a
  // measured 0.
  return R"sql(
-- One input-counter row per session.
CREATE TABLE IF NOT EXISTS activity_entries (
    id TEXT PRIMARY KEY,
    time_entry_id TEXT NOT NULL UNIQUE,
    left_clicks INTEGER NOT NULL DEFAULT 0,
    right_clicks INTEGER NOT NULL DEFAULT 0,
    middle_clicks INTEGER NOT NULL DEFAULT 0,
    total_clicks INTEGER NOT NULL DEFAULT 0,
    keystrokes INTEGER NOT NULL DEFAULT 0,
    scroll_count INTEGER NOT NULL DEFAULT 0,
    scroll_distance REAL NOT NULL DEFAULT 0,
    mouse_distance REAL NOT NULL DEFAULT 0,
    avg_intensity REAL,
    peak_intensity REAL,
    created_at INTEGER NOT NULL,
    FOREIGN KEY (time_entry_id) REFERENCES time_entries(id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_activity_entries_time_entry ON activity_entries(time_entry_id);
)sql";
}

}  // namespace zendaro::db::migrations
