/*
 * Drops activity_samples if present and records the migration in the same transaction.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m022_drop_activity_samples() {
  return R"sql(
-- Some stores got activity_samples back from a pre-release build; drop it again.
PRAGMA foreign_keys = OFF;
BEGIN TRANSACTION;
DROP TABLE IF EXISTS activity_samples;
INSERT OR IGNORE INTO migrations (name, applied_at) VALUES ('022_drop_activity_samples', datetime('now'));
COMMIT;
PRAGMA foreign_keys = ON;
)sql";
}

}  // namespace zendaro::db::migrations
