#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "database/sqlite.hpp"
#include "errors/error.hpp"

// The statements of the cloud pull's account types: the profile row, onboarding answers and
// privacy consents. Column names come from the service's fixed lists; every value is bound.
namespace zendaro::cloud_profile_apply_repository {

// The local profile's merge clock.
struct ProfileStamp {
  std::optional<std::string> updated_at;
  std::optional<std::int64_t> synced;
};
Result<std::optional<ProfileStamp>> profile_stamp(db::SqliteConnection& connection, std::string_view id);

// The profile row a pull creates when the store has none; every other column keeps its schema
// default. An existing row is left as it is.
struct ProfileInsert {
  std::string id;
  std::string display_name;
  std::optional<std::string> email, avatar_url;
  std::string work_schedule, privacy_consent_data, timezone;
  double daily_goal_hours = 8;
  std::string stamp;
};
Status insert_profile_if_missing(db::SqliteConnection& connection, const ProfileInsert& row);

using ProfileValue = std::variant<std::string, std::int64_t, double>;
struct ProfileAssignment {
  // One of the service's fixed column names, never a key of the row.
  std::string_view column;
  ProfileValue value;
};
// One UPDATE of the owner's profile: auth_user_id, synced = 1, then the assignments in order.
Status update_profile(db::SqliteConnection& connection, std::string_view owner,
                      std::span<const ProfileAssignment> assignments);

// The local id of the answer to (key, version), if there is one.
Result<std::optional<std::string>> response_id(db::SqliteConnection& connection, std::string_view owner,
                                               std::string_view question_key, std::string_view version);
struct ResponseUpsert {
  std::string id, user_id, question_key, response_value, onboarding_version, answered_at;
};
// By (owner, key, version): the cloud's id, value and time replace the local ones.
Status upsert_response(db::SqliteConnection& connection, const ResponseUpsert& row);

struct ConsentUpsert {
  std::string id, user_id, policy_version, accepted_at, consent_text_hash;
};
// By (owner, version): the cloud's id, time and text hash replace the local ones.
Status upsert_consent(db::SqliteConnection& connection, const ConsentUpsert& row);

// The profile's onboarding_completed; none without the row.
Result<std::optional<std::int64_t>> profile_onboarding_completed(db::SqliteConnection& connection,
                                                                 std::string_view owner);
// The onboarding marks without a new updated_at, so the profile's trigger queues nothing.
Status mark_profile_onboarding_complete(db::SqliteConnection& connection, std::string_view owner);

}  // namespace zendaro::cloud_profile_apply_repository
