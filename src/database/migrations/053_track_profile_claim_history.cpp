/*
 * Adds the last claiming account to each identity and fills it from the current link, trimmed;
 * unlinked or blank ones stay NULL.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m053_track_profile_claim_history() {
  return R"sql(
-- The last account that ever claimed a profile; unlinking clears auth_user_id but not this.
ALTER TABLE canonical_identity ADD COLUMN last_auth_user_id TEXT;
UPDATE canonical_identity SET last_auth_user_id = trim(auth_user_id)
WHERE auth_user_id IS NOT NULL AND trim(auth_user_id) <> '';
)sql";
}

}  // namespace zendaro::db::migrations
