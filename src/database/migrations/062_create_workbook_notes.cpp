/*
 * Creates the table for journal notes, with indexes for reading a profile's day in time order and
 * for finding the notes of a session.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

// Deleting a profile deletes its notes, but deleting a session or project just clears the link and
// the note stays. Foreign keys act only while SQLite enforces them on the connection.
std::string_view m062_create_workbook_notes() {
  return R"sql(
-- Journal notes pinned to a local day; kept on this device only.
CREATE TABLE IF NOT EXISTS workbook_notes (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    note_time TEXT NOT NULL,
    date_local TEXT NOT NULL,
    body TEXT NOT NULL,
    source TEXT NOT NULL DEFAULT 'manual' CHECK (source IN ('manual', 'check_in')),
    time_entry_id TEXT,
    project_id TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    FOREIGN KEY (user_id) REFERENCES user_profile(id) ON DELETE CASCADE,
    FOREIGN KEY (time_entry_id) REFERENCES time_entries(id) ON DELETE SET NULL,
    FOREIGN KEY (project_id) REFERENCES projects(id) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS idx_workbook_notes_user_date ON workbook_notes(user_id, date_local, note_time);
CREATE INDEX IF NOT EXISTS idx_workbook_notes_time_entry ON workbook_notes(time_entry_id);
)sql";
}

}  // namespace zendaro::db::migrations
