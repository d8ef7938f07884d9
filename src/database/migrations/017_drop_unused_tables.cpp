/*
 * Drops three tables and records its own name in the same transaction.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m017_drop_unused_tables() {
  return R"sql(
-- Tables of an early tracking model. Dropping them with foreign keys on would run their
-- cascades, so the drop runs with foreign keys off, in one transaction that also records
-- this migration.
PRAGMA foreign_keys = OFF;
BEGIN TRANSACTION;
DROP TABLE IF EXISTS activity_samples;
DROP TABLE IF EXISTS time_segments;
DROP TABLE IF EXISTS time_sessions;
INSERT OR IGNORE INTO migrations (name, applied_at) VALUES ('017_drop_unused_tables', datetime('now'));
COMMIT;
PRAGMA foreign_keys = ON;
)sql";
}

}  // namespace zendaro::db::migrations
