/*
 * Moves profiles still at 30 minutes to 15; a profile with a recorded choice time or another
 * interval keeps its value.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m068_checkin_interval_15() {
  return R"sql(
-- Check-ins every 15 minutes unless the user chose the interval themselves.
UPDATE user_profile SET project_check_in_interval_minutes = 15
WHERE project_check_in_interval_minutes = 30 AND project_check_in_choice_at IS NULL;
)sql";
}

}  // namespace zendaro::db::migrations
