#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m015_alter_time_entries_tracking() {
  return R"sql(
-- Live tracking: a status, a heartbeat and second counters; one open session per owner.
ALTER TABLE time_entries ADD COLUMN status TEXT DEFAULT 'RUNNING';
ALTER TABLE time_entries ADD COLUMN last_heartbeat_at TEXT;
ALTER TABLE time_entries ADD COLUMN total_seconds INTEGER DEFAULT 0;
ALTER TABLE time_entries ADD COLUMN productive_seconds INTEGER DEFAULT 0;
ALTER TABLE time_entries ADD COLUMN idle_seconds INTEGER DEFAULT 0;
ALTER TABLE time_entries ADD COLUMN break_seconds INTEGER DEFAULT 0;

CREATE UNIQUE INDEX IF NOT EXISTS idx_time_entries_active ON time_entries(user_id) WHERE end_time IS NULL;
)sql";
}

}  // namespace zendaro::db::migrations
