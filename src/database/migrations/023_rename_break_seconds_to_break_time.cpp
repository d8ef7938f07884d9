/*
 * Renames one time_entries column in place; stored values stay, and later SQL must use break_time.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m023_rename_break_seconds_to_break_time() {
  return R"sql(
-- Break seconds take the name the other second counters use.
ALTER TABLE time_entries RENAME COLUMN break_seconds TO break_time;
)sql";
}

}  // namespace zendaro::db::migrations
