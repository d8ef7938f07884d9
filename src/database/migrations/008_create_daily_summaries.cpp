/*
 * Keeps this migration name in place with comment-only SQL that changes no table.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m008_create_daily_summaries() {
  return R"sql(
-- Retired: daily summaries are computed from time entries instead of being stored.
)sql";
}

}  // namespace zendaro::db::migrations
