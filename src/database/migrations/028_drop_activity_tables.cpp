/*
 * Drops two log tables; IF EXISTS lets stores that lack either one pass without an error.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m028_drop_activity_tables() {
  return R"sql(
-- Raw activity logs and their aggregates were replaced by activity_entries.
DROP TABLE IF EXISTS activity_logs;
DROP TABLE IF EXISTS activity_aggregated;
)sql";
}

}  // namespace zendaro::db::migrations
