#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "errors/error.hpp"
#include "models/sql_cell.hpp"
#include "util/time.hpp"

namespace zendaro {

// One day of the working week; times are 24-hour "HH:MM" texts and are not checked here.
struct DaySchedule {
  bool enabled = false;
  std::optional<std::string> start;
  std::optional<std::string> end;

  static DaySchedule weekday();
  bool operator==(const DaySchedule&) const = default;
};

struct WorkSchedule {
  DaySchedule monday = DaySchedule::weekday();
  DaySchedule tuesday = DaySchedule::weekday();
  DaySchedule wednesday = DaySchedule::weekday();
  DaySchedule thursday = DaySchedule::weekday();
  DaySchedule friday = DaySchedule::weekday();
  DaySchedule saturday;
  DaySchedule sunday;

  // Monday to Friday 09:00-17:00, the weekend off.
  static WorkSchedule default_week();
  bool operator==(const WorkSchedule&) const = default;
};

// The settings record of one local profile: one row of user_profile. The member order is the
// order of the JSON keys and of the positional form; the initialisers are the defaults of a new
// profile (which differ from the column defaults of the table in a few places).
struct UserProfile {
  std::string id;
  std::optional<std::string> auth_user_id;
  std::string display_name;
  std::optional<std::string> email;
  std::optional<std::string> avatar_url;
  bool onboarding_completed = false;
  std::optional<std::string> onboarding_step;
  WorkSchedule work_schedule;
  std::string timezone;
  double daily_goal_hours = 8.0;
  bool notifications_enabled = true;
  bool idle_reminder_enabled = true;
  // Seconds, despite the name: stored files and the web side rely on the column name.
  std::int32_t idle_threshold_minutes = 120;
  bool break_reminder_enabled = false;
  std::int32_t break_interval_minutes = 50;
  bool break_over_notification_enabled = true;
  bool screen_monitoring_allowed = false;
  bool app_tracking_allowed = false;
  std::int32_t data_retention_days = 14;
  std::string language = "English";
  std::string first_day_of_week = "Mon";
  std::string date_format = "MM/DD/YYYY";
  std::string time_format = "12h";
  std::string theme = "auto";
  std::string accent_color = "#C77D4C";
  double weekly_goal_hours = 40.0;
  double monthly_goal_hours = 160.0;
  bool auto_pause_on_idle = false;
  bool prompt_discard_idle = false;
  bool resume_after_idle = true;
  bool blur_window_titles = false;
  bool track_breaks = true;
  bool prompt_break_notes = false;
  bool two_factor_enabled = false;
  bool auto_start_next_session = false;
  bool focus_notifications_enabled = false;
  bool project_check_in_enabled = false;
  bool widget_coach_enabled = true;
  bool schedule_reminder_enabled = true;
  bool goal_pacing_alert_enabled = true;
  std::int32_t project_check_in_interval_minutes = 15;
  std::optional<std::string> project_check_in_choice_at;
  bool play_sounds = true;
  bool dnd_enabled = false;
  std::string dnd_start = "22:00";
  std::string dnd_end = "07:00";
  bool goal_completion_notification_enabled = true;
  bool goal_milestone_notifications_enabled = false;
  bool daily_summary_enabled = true;
  bool weekly_report_enabled = false;
  bool bill_idle_time = true;
  bool show_app_icons = true;
  bool anonymous_usage = false;
  bool crash_reporting = true;
  bool background_sync = false;
  bool insights_enabled = true;
  bool insights_allow_window_titles = false;
  std::int32_t tracking_interval_seconds = 5;
  std::optional<std::string> default_template_id;
  std::int32_t focus_duration_minutes = 25;
  double default_hourly_rate = 0.0;
  std::string currency = "USD";
  std::string rounding_rule = "none";
  bool launch_on_startup = false;
  bool start_tracking_on_launch = false;
  bool show_in_menu_bar = true;
  bool minimize_to_tray = false;
  std::int32_t break_threshold_minutes = 10;
  std::int32_t candle_global_combined_offset = -315;
  std::int32_t candle_global_wick_offset = 53;
  std::int32_t candle_global_flame_offset = 200;
  std::string created_at;
  std::string updated_at;
  bool synced = false;
  std::int32_t sync_version = 1;

  // A fresh profile: new UUID v4 id, created_at = updated_at = now, every other field default.
  static UserProfile new_profile(std::string display_name, std::optional<std::string> email, std::string timezone,
                                 time::Timestamp now = time::now());
  bool operator==(const UserProfile&) const = default;
};

// The profile's members by name, in record order; the JSON writer, the row reader and the
// repository's binds all walk this one table.
using ProfileMember =
    std::variant<std::string UserProfile::*, std::optional<std::string> UserProfile::*, bool UserProfile::*,
                 std::int32_t UserProfile::*, double UserProfile::*, WorkSchedule UserProfile::*>;
struct ProfileField {
  std::string_view name;
  ProfileMember member;
};
extern const std::array<ProfileField, 75> kUserProfileFields;
const ProfileField* find_profile_field(std::string_view name);

struct CreateUserRequest {
  std::string display_name;
  std::optional<std::string> email;
  std::string timezone;
  std::optional<double> daily_goal_hours;
};

// Every field optional; absent and null both mean "not given". Carries the 67 fields of the
// profile that have a request position (auth_user_id first, which update_user ignores).
struct UpdateUserRequest {
  std::optional<std::string> auth_user_id;
  std::optional<std::string> display_name;
  std::optional<std::string> email;
  std::optional<std::string> avatar_url;
  std::optional<WorkSchedule> work_schedule;
  std::optional<std::string> timezone;
  std::optional<double> daily_goal_hours;
  std::optional<bool> notifications_enabled;
  std::optional<bool> idle_reminder_enabled;
  std::optional<std::int32_t> idle_threshold_minutes;
  std::optional<bool> break_reminder_enabled;
  std::optional<std::int32_t> break_interval_minutes;
  std::optional<bool> break_over_notification_enabled;
  std::optional<bool> screen_monitoring_allowed;
  std::optional<bool> app_tracking_allowed;
  std::optional<std::int32_t> data_retention_days;
  std::optional<std::string> language;
  std::optional<std::string> first_day_of_week;
  std::optional<std::string> date_format;
  std::optional<std::string> time_format;
  std::optional<std::string> theme;
  std::optional<std::string> accent_color;
  std::optional<double> weekly_goal_hours;
  std::optional<double> monthly_goal_hours;
  std::optional<bool> auto_pause_on_idle;
  std::optional<bool> prompt_discard_idle;
  std::optional<bool> resume_after_idle;
  std::optional<bool> blur_window_titles;
  std::optional<bool> track_breaks;
  std::optional<bool> prompt_break_notes;
  std::optional<bool> two_factor_enabled;
  std::optional<bool> auto_start_next_session;
  std::optional<bool> focus_notifications_enabled;
  std::optional<bool> project_check_in_enabled;
  std::optional<bool> widget_coach_enabled;
  std::optional<bool> schedule_reminder_enabled;
  std::optional<bool> goal_pacing_alert_enabled;
  std::optional<std::int32_t> project_check_in_interval_minutes;
  std::optional<bool> play_sounds;
  std::optional<bool> dnd_enabled;
  std::optional<std::string> dnd_start;
  std::optional<std::string> dnd_end;
  std::optional<bool> goal_completion_notification_enabled;
  std::optional<bool> goal_milestone_notifications_enabled;
  std::optional<bool> daily_summary_enabled;
  std::optional<bool> weekly_report_enabled;
  std::optional<bool> bill_idle_time;
  std::optional<bool> show_app_icons;
  std::optional<bool> anonymous_usage;
  std::optional<bool> crash_reporting;
  std::optional<bool> background_sync;
  std::optional<bool> insights_enabled;
  std::optional<bool> insights_allow_window_titles;
  std::optional<std::int32_t> tracking_interval_seconds;
  std::optional<std::string> default_template_id;
  std::optional<std::int32_t> focus_duration_minutes;
  std::optional<double> default_hourly_rate;
  std::optional<std::string> currency;
  std::optional<std::string> rounding_rule;
  std::optional<bool> launch_on_startup;
  std::optional<bool> start_tracking_on_launch;
  std::optional<bool> show_in_menu_bar;
  std::optional<bool> minimize_to_tray;
  std::optional<std::int32_t> break_threshold_minutes;
  std::optional<std::int32_t> candle_global_combined_offset;
  std::optional<std::int32_t> candle_global_wick_offset;
  std::optional<std::int32_t> candle_global_flame_offset;
};

using UpdateMember =
    std::variant<std::optional<std::string> UpdateUserRequest::*, std::optional<bool> UpdateUserRequest::*,
                 std::optional<std::int32_t> UpdateUserRequest::*, std::optional<double> UpdateUserRequest::*,
                 std::optional<WorkSchedule> UpdateUserRequest::*>;
struct UpdateField {
  std::string_view name;
  UpdateMember member;
};
extern const std::array<UpdateField, 67> kUpdateUserRequestFields;

// Copies every field the request gives onto the profile; absent fields keep their value. The
// request's auth_user_id is never applied (linking owns it). Checks, the check-in interval clamp
// and the choice stamp are the service's and come before this.
void apply_given_fields(const UpdateUserRequest& request, UserProfile& profile);

// A request that cannot be read; what() is the reader's message ("missing field `enabled`").
class RecordReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Readers of a command's `request` value: an object by key or an array by position. They throw
// RecordReadError, which the argument reader turns into the invalid-args text.
CreateUserRequest read_create_user_request(const nlohmann::json& value);
UpdateUserRequest read_update_user_request(const nlohmann::json& value);
WorkSchedule read_work_schedule(const nlohmann::json& value);
DaySchedule read_day_schedule(const nlohmann::json& value);

void from_json(const nlohmann::json& value, CreateUserRequest& request);
void from_json(const nlohmann::json& value, UpdateUserRequest& request);

// The JSON forms: objects in record order, no whitespace, whole doubles written as 8.0.
nlohmann::ordered_json work_schedule_json(const WorkSchedule& schedule);
nlohmann::ordered_json profile_json(const UserProfile& profile);
// The stored text of the work_schedule column; a text that is not valid UTF-8 is refused.
Result<std::string> work_schedule_text(const WorkSchedule& schedule);
Result<std::string> profile_text(const UserProfile& profile);
Result<std::string> profiles_text(const std::vector<UserProfile>& profiles);
// The stored schedule, or the default week when the text is blank or not a readable schedule
// (the first profile a migration makes holds "{}").
WorkSchedule parse_stored_work_schedule(std::string_view text);

// One stored row: its column names and values, as the repository read them.
struct RowCells {
  std::vector<std::string_view> names;
  std::vector<SqlCell> values;
};
// Reads a user_profile row by column name; extra columns (privacy_consent_data) are ignored.
// A missing column, a NULL outside the optional texts or a value of another storage class fails
// the read (reported as a Database error); only the work schedule falls back, to the default week.
Result<UserProfile> map_user_row(const RowCells& row);

// For answers through the registry: keys in record order.
void to_json(nlohmann::ordered_json& out, const UserProfile& profile);
void to_json(nlohmann::ordered_json& out, const WorkSchedule& schedule);

}  // namespace zendaro
