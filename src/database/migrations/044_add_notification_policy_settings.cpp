#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m044_add_notification_policy_settings() {
  return R"sql(
-- Which moments may notify: break over and goal reached on, check-ins and milestones off.
ALTER TABLE user_profile ADD COLUMN break_over_notification_enabled INTEGER NOT NULL DEFAULT 1;
ALTER TABLE user_profile ADD COLUMN project_check_in_enabled INTEGER NOT NULL DEFAULT 0;
ALTER TABLE user_profile ADD COLUMN goal_completion_notification_enabled INTEGER NOT NULL DEFAULT 1;
ALTER TABLE user_profile ADD COLUMN goal_milestone_notifications_enabled INTEGER NOT NULL DEFAULT 0;
)sql";
}

}  // namespace zendaro::db::migrations
