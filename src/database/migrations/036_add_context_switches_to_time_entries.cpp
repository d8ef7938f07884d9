/*
 * Adds a counter to time_entries; earlier sessions read 0, the same as sessions without a switch.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m036_add_context_switches_to_time_entries() {
  return R"sql(
-- How often the frontmost app changed during a session.
ALTER TABLE time_entries ADD COLUMN context_switches_count INTEGER NOT NULL DEFAULT 0;
)sql";
}

}  // namespace zendaro::db::migrations
