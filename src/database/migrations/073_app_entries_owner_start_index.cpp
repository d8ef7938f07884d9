/*
 * Adds an index with the owner first and the start second, which suits an equality on user_id plus
 * a range on start_time.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m073_app_entries_owner_start_index() {
  return R"sql(
-- An owner's segments by start: the range reads bound start_time around their local days, so a
-- range of days reads only its own segments instead of every one the owner has.
CREATE INDEX IF NOT EXISTS idx_app_entries_owner_start ON app_entries(user_id, start_time);
)sql";
}

}  // namespace zendaro::db::migrations
