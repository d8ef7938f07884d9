#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "models/user.hpp"

namespace zendaro::user_service {

inline constexpr std::string_view kDisplayNameEmpty = "Display name cannot be empty";
inline constexpr std::string_view kDisplayNameTooLong = "Display name cannot exceed 100 characters";
inline constexpr std::string_view kEmailEmpty = "Email cannot be empty";
inline constexpr std::string_view kEmailInvalid = "Invalid email format";
inline constexpr std::string_view kTimezoneEmpty = "Timezone cannot be empty";
inline constexpr std::string_view kTimezoneInvalid =
    "Invalid timezone format (use IANA format like 'America/New_York')";
inline constexpr std::string_view kDailyGoalRange = "Daily goal must be between 0 and 24 hours";
inline constexpr std::string_view kIdleThresholdRange = "Idle threshold must be between 1 and 3600 seconds";
inline constexpr std::string_view kBreakIntervalRange = "Break interval must be between 1 and 240 minutes";
inline constexpr std::string_view kDataRetentionRange = "Data retention must be between 1 and 365 days";
// "{}": the e-mail as given.
inline constexpr std::string_view kEmailExists = "Email {} already exists";

// The rules every create and update passes. Trimming only decides emptiness: the value stored
// is the text as given.
Status validate_display_name(std::string_view name);
Status validate_email(std::string_view email);
Status validate_timezone(std::string_view timezone);
Status validate_daily_goal(double hours);
Status validate_idle_threshold(std::int32_t seconds);
Status validate_break_interval(std::int32_t minutes);
Status validate_data_retention(std::int32_t days);
// Never an error: the check-in interval is pulled into 5..240 minutes.
std::int32_t clamp_check_in_interval(std::int32_t minutes);

// The operations work on the active profile's connection, which the command holds locked for its
// whole body, with the owner id that the command resolved. The read-merge-write ones run one
// immediate transaction from the read to the re-read, so two windows changing different settings
// never write back each other's old row.
Result<UserProfile> create_user(db::SqliteConnection& connection, const CreateUserRequest& request,
                                time::Timestamp now);
Result<UserProfile> get_user_by_id(db::SqliteConnection& connection, std::string_view owner_id);
Result<UserProfile> update_user(db::SqliteConnection& connection, std::string_view owner_id,
                                const UpdateUserRequest& request, time::Timestamp now);
Result<UserProfile> complete_onboarding(db::SqliteConnection& connection, std::string_view owner_id,
                                        const std::string& step, time::Timestamp now);
Result<UserProfile> update_onboarding_step(db::SqliteConnection& connection, std::string_view owner_id,
                                           const std::string& step, time::Timestamp now);
Status delete_user(db::SqliteConnection& connection, std::string_view owner_id);
Result<std::vector<UserProfile>> get_all_users(db::SqliteConnection& connection);
// The profile of the identity's product user id; a missing row is NotFound, never "no user".
Result<UserProfile> get_current_user(db::SqliteConnection& connection, std::string_view product_user_id);

// Checks an update request and merges it into the stored record, without writing. Every check
// runs before anything changes; email_taken_by answers the id of the row holding an e-mail, or
// nullopt when it is free (a failed lookup counts as free).
using EmailHolder = std::function<std::optional<std::string>(const std::string& email)>;
Result<UserProfile> merge_update(UserProfile stored, const UpdateUserRequest& request, time::Timestamp now,
                                 const EmailHolder& email_taken_by);

}  // namespace zendaro::user_service
