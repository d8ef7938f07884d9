/*
 * Copies each profile's newest consent record into a JSON column on the profile itself.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

// The higher rowid wins when accepted_at is equal. Without the WHERE, a profile with no consent
// would get NULL and violate NOT NULL.
std::string_view m057_profile_privacy_consent_data() {
  return R"sql(
-- The current consent travels with the profile: the newest consent record, or '{}'.
ALTER TABLE user_profile ADD COLUMN privacy_consent_data TEXT NOT NULL DEFAULT '{}';

UPDATE user_profile SET privacy_consent_data = (
    SELECT json_object('accepted_at', pc.accepted_at,
                       'consent_text_hash', pc.consent_text_hash,
                       'policy_version', pc.policy_version)
    FROM privacy_consents_local pc
    WHERE pc.user_id = user_profile.id
    ORDER BY pc.accepted_at DESC, pc.rowid DESC
    LIMIT 1)
WHERE EXISTS (SELECT 1 FROM privacy_consents_local pc WHERE pc.user_id = user_profile.id);
)sql";
}

}  // namespace zendaro::db::migrations
