/*
 * Supplies the SQL that creates the time_entries table and its indexes, and leaves those already
 * present as they are.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m003_create_time_entries() {
  return R"sql(
-- Tracked sessions. Deleting a project leaves its sessions without a project.
CREATE TABLE IF NOT EXISTS time_entries (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    project_id TEXT,
    entry_type TEXT NOT NULL DEFAULT 'work',
    start_time TEXT NOT NULL,
    end_time TEXT,
    duration INTEGER,
    is_active INTEGER DEFAULT 1,
    last_activity_at TEXT,
    productive_time INTEGER DEFAULT 0,
    idle_time INTEGER DEFAULT 0,
    note TEXT,
    tags TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    synced INTEGER DEFAULT 0,
    sync_version INTEGER DEFAULT 1,
    CHECK (entry_type IN ('work', 'break', 'meeting')),
    CHECK (duration IS NULL OR duration >= 0),
    FOREIGN KEY (user_id) REFERENCES user_profile(id) ON DELETE CASCADE,
    FOREIGN KEY (project_id) REFERENCES projects(id) ON DELETE SET DEFAULT
);

CREATE INDEX IF NOT EXISTS idx_time_entries_user_id ON time_entries(user_id);
CREATE INDEX IF NOT EXISTS idx_time_entries_project_id ON time_entries(project_id);
CREATE INDEX IF NOT EXISTS idx_time_entries_start_time ON time_entries(start_time);
CREATE INDEX IF NOT EXISTS idx_time_entries_is_active ON time_entries(is_active);
CREATE INDEX IF NOT EXISTS idx_time_entries_synced ON time_entries(synced);
)sql";
}

}  // namespace zendaro::db::migrations
