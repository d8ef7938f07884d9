/*
 * Adds a server cursor and a wait counter to sync_state. Existing rows get a NULL cursor and a
 * count of 0, as SQLite demands a non-NULL default for an added NOT NULL column.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m071_sync_state_server_cursor() {
  return R"sql(
-- The pull pages by the server's (xid, seq) pair: a client-written updated_at misses rows pushed
-- late or under a lagging clock. pull_waits counts the pulls a row has waited for its parent.
ALTER TABLE sync_state ADD COLUMN last_pulled_xid TEXT;
ALTER TABLE sync_state ADD COLUMN last_pulled_seq INTEGER;
ALTER TABLE sync_state ADD COLUMN pull_waits INTEGER NOT NULL DEFAULT 0;
)sql";
}

}  // namespace zendaro::db::migrations
