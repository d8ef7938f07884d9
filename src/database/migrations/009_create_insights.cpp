/*
 * Hands back SQL made of one comment, which creates nothing.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m009_create_insights() {
  return R"sql(
-- Retired: insights are computed on demand.
)sql";
}

}  // namespace zendaro::db::migrations
