/*
 * Adds two insights switches to user_profile.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m041_add_insights_settings() {
  // The defaults also reach existing profiles, which therefore start with insights on and titles
  // off.
  return R"sql(
-- Insights on by default; window titles stay out of them unless allowed.
ALTER TABLE user_profile ADD COLUMN insights_enabled INTEGER NOT NULL DEFAULT 1;
ALTER TABLE user_profile ADD COLUMN insights_allow_window_titles INTEGER NOT NULL DEFAULT 0;
)sql";
}

}  // namespace zendaro::db::migrations
