/*
 * Adds a nullable account column to user_profile and indexes it; existing profiles start with
 * NULL.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m011_add_auth_user_id() {
  return R"sql(
-- The hosted account a profile is linked to.
ALTER TABLE user_profile ADD COLUMN auth_user_id TEXT;
CREATE INDEX IF NOT EXISTS idx_user_profile_auth_user_id ON user_profile(auth_user_id);
)sql";
}

}  // namespace zendaro::db::migrations
