/*
 * Creates user profiles and converts profiles, schedules and requests between JSON, stored text
 * and SQL rows. Nearly all of the work goes to the generic record helpers, driven by the field
 * lists in the header, so a changed field is normally a change there. The from_json and to_json
 * overloads forward to the named functions, and the text functions dump what the JSON functions
 * build.
 */
#include "models/user.hpp"

#include "util/ids.hpp"
#include "util/text.hpp"

namespace zendaro {

using nlohmann::json;
using nlohmann::ordered_json;

DaySchedule DaySchedule::weekday() { return DaySchedule{true, "09:00", "17:00"}; }

// The member initialisers already hold the default week, so plain construction is enough.
WorkSchedule WorkSchedule::default_week() { return WorkSchedule{}; }

UserProfile UserProfile::new_profile(std::string display_name, std::optional<std::string> email, std::string timezone,
                                     time::Timestamp now) {
  UserProfile profile;
  profile.id = ids::new_uuid_v4();
  profile.display_name = std::move(display_name);
  profile.email = std::move(email);
  profile.timezone = std::move(timezone);
  profile.created_at = time::format_offset(now);
  // Copied from created_at, so a new profile starts with two identical stamps.
  profile.updated_at = profile.created_at;
  return profile;
}

// The kApplied filter keeps auth_user_id out: its list entry has kRequested but not kApplied.
void apply_given_fields(const UpdateUserRequest& request, UserProfile& profile) { request.apply_to(profile, kApplied); }

DaySchedule read_day_schedule(const json& value) { return record_fields::read_record<DaySchedule>(value); }
WorkSchedule read_work_schedule(const json& value) { return record_fields::read_record<WorkSchedule>(value); }
CreateUserRequest read_create_user_request(const json& value) {
  return record_fields::read_record<CreateUserRequest>(value);
}
UpdateUserRequest read_update_user_request(const json& value) {
  // The patch type is built over UserProfile, so the request's own name is passed in.
  return UpdateUserRequest::read(value, kUpdateUserRequestName, kRequested);
}

void from_json(const json& value, CreateUserRequest& request) { request = read_create_user_request(value); }
void from_json(const json& value, UpdateUserRequest& request) { request = read_update_user_request(value); }

ordered_json work_schedule_json(const WorkSchedule& schedule) { return record_fields::to_object(schedule); }
ordered_json profile_json(const UserProfile& profile) { return record_fields::to_object(profile); }

Result<std::string> work_schedule_text(const WorkSchedule& schedule) {
  return record_fields::dump_strict(work_schedule_json(schedule));
}
Result<std::string> profile_text(const UserProfile& profile) {
  return record_fields::dump_strict(profile_json(profile));
}

Result<std::string> profiles_text(const std::vector<UserProfile>& profiles) {
  ordered_json list = ordered_json::array();
  for (const auto& profile : profiles) list.push_back(profile_json(profile));
  // The list is dumped as a whole, so one profile that cannot be written fails the entire answer;
  // no profiles give "[]".
  return record_fields::dump_strict(list);
}

WorkSchedule parse_stored_work_schedule(std::string_view text) {
  return record_fields::read_stored<WorkSchedule>(text);
}

Result<UserProfile> map_user_row(const RowCells& row) { return record_fields::read_row<UserProfile>(row); }

void to_json(ordered_json& out, const UserProfile& profile) { out = profile_json(profile); }
void to_json(ordered_json& out, const WorkSchedule& schedule) { out = work_schedule_json(schedule); }

}  // namespace zendaro
