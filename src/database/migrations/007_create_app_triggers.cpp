/*
 * Returns text holding nothing but SQL comments, so running it changes no table.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m007_create_app_triggers() {
  return R"sql(
-- Retired: the app trigger table is no longer created. Stores that still have one lose it
-- in the clean-up migration.
)sql";
}

}  // namespace zendaro::db::migrations
