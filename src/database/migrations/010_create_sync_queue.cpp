/*
 * Hands back comment-only SQL, so no queue table is created.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m010_create_sync_queue() {
  return R"sql(
-- Retired: the sync outbox replaces the old sync queue.
)sql";
}

}  // namespace zendaro::db::migrations
