/*
 * Adds a nullable day column to time_entries; sessions already stored keep NULL there.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m016_add_date_local_time_entries() {
  return R"sql(
-- The local calendar day a session started on.
ALTER TABLE time_entries ADD COLUMN date_local TEXT;
)sql";
}

}  // namespace zendaro::db::migrations
