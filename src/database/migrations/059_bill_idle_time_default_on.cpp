/*
 * Turns idle billing on for every profile, including those that had it off.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m059_bill_idle_time_default_on() {
  return R"sql(
-- Idle stretches inside a session are billed unless a profile turns it off.
UPDATE user_profile SET bill_idle_time = 1;
)sql";
}

}  // namespace zendaro::db::migrations
