/*
 * Adds millisecond counters to time_entries and fills them from the older second counters.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m020_add_ms_columns_time_entries() {
  // The columns must exist before the indexes and updates that name them. A duration of 90 becomes
  // a duration_ms of 90000, and a NULL becomes 0. Rows whose counter is already nonzero are left
  // alone. start_at and end_at stay NULL for old sessions, and break_seconds must still have that
  // name here.
  return R"sql(
-- Millisecond precision and epoch instants for sessions.
ALTER TABLE time_entries ADD COLUMN template_id TEXT;
ALTER TABLE time_entries ADD COLUMN start_at INTEGER;
ALTER TABLE time_entries ADD COLUMN end_at INTEGER;
ALTER TABLE time_entries ADD COLUMN duration_ms INTEGER NOT NULL DEFAULT 0;
ALTER TABLE time_entries ADD COLUMN productive_ms INTEGER NOT NULL DEFAULT 0;
ALTER TABLE time_entries ADD COLUMN idle_ms INTEGER NOT NULL DEFAULT 0;
ALTER TABLE time_entries ADD COLUMN break_ms INTEGER NOT NULL DEFAULT 0;

CREATE INDEX IF NOT EXISTS idx_time_entries_user_date_local ON time_entries(user_id, date_local);
CREATE INDEX IF NOT EXISTS idx_time_entries_user_end_at ON time_entries(user_id, end_at);

UPDATE time_entries SET duration_ms = COALESCE(duration, 0) * 1000 WHERE duration_ms = 0;
UPDATE time_entries SET productive_ms = COALESCE(productive_time, 0) * 1000 WHERE productive_ms = 0;
UPDATE time_entries SET idle_ms = COALESCE(idle_time, 0) * 1000 WHERE idle_ms = 0;
UPDATE time_entries SET break_ms = COALESCE(break_seconds, 0) * 1000 WHERE break_ms = 0;
)sql";
}

}  // namespace zendaro::db::migrations
