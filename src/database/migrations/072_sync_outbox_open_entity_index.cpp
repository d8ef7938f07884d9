/*
 * Adds a partial index over open outbox events. SQLite uses such an index only when a query's
 * WHERE implies the index's own condition, so changing either spelling can lose it.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m072_sync_outbox_open_entity_index() {
  return R"sql(
-- The open events of each entity, covering what the claim's newest-event test and its supersede
-- read: they never touch the table or the synced history. The WHERE is spelled as the
-- repository spells "open", so those queries can use it.
CREATE INDEX IF NOT EXISTS idx_sync_outbox_open_entity
    ON sync_outbox(entity_type, entity_id, local_profile_id, operation, created_at, id)
    WHERE (status = 'pending' OR status = 'syncing' OR status = 'failed');
)sql";
}

}  // namespace zendaro::db::migrations
