/*
 * Raises idle thresholds below 30 to 120: a stored 5 becomes 120, while 30 stays as it is.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m061_idle_threshold_sane_default() {
  return R"sql(
-- The column holds seconds despite its name; anything under 30 s marks ordinary pauses as
-- idle and was never meant.
UPDATE user_profile SET idle_threshold_minutes = 120 WHERE idle_threshold_minutes < 30;
)sql";
}

}  // namespace zendaro::db::migrations
