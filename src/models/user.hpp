#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.hpp"
#include "models/record_fields.hpp"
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

using DayField = Field<DaySchedule, bool, std::optional<std::string>>;
inline constexpr std::array<DayField, 3> kDayScheduleFields = {{
    {"enabled", &DaySchedule::enabled},
    {"start", &DaySchedule::start},
    {"end", &DaySchedule::end},
}};

template <>
struct RecordInfo<DaySchedule> {
  static constexpr std::string_view kName = "DaySchedule";
  static constexpr const auto& kFields = kDayScheduleFields;
};

using WeekField = Field<WorkSchedule, DaySchedule>;
inline constexpr std::array<WeekField, 7> kWorkScheduleFields = {{
    {"monday", &WorkSchedule::monday},
    {"tuesday", &WorkSchedule::tuesday},
    {"wednesday", &WorkSchedule::wednesday},
    {"thursday", &WorkSchedule::thursday},
    {"friday", &WorkSchedule::friday},
    {"saturday", &WorkSchedule::saturday},
    {"sunday", &WorkSchedule::sunday},
}};

// Stored in the profile as its JSON text.
template <>
struct RecordInfo<WorkSchedule> {
  static constexpr std::string_view kName = "WorkSchedule";
  static constexpr const auto& kFields = kWorkScheduleFields;
};

// The settings record of one local profile: one row of user_profile. kUserProfileFields below
// lists the members in the order of the JSON keys and of the request positions; the initialisers
// are the defaults of a new profile (which differ from the column defaults of the table in a few
// places).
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
                                 time::Timestamp now);
  bool operator==(const UserProfile&) const = default;
};

// A setting: the update writes it, and an update request may change it.
inline constexpr unsigned kSetting = kUpdated | kRequested | kApplied;

// The profile's one field list, in record order: the order of the JSON keys and of the update
// request's positions. Linking owns auth_user_id, so a request may carry it but it is never applied;
// an update stamps updated_at and the sync columns itself.
using ProfileField =
    Field<UserProfile, std::string, std::optional<std::string>, bool, std::int32_t, double, WorkSchedule>;
inline constexpr std::array<ProfileField, 75> kUserProfileFields = {{
    {"id", &UserProfile::id, kInserted},
    {"auth_user_id", &UserProfile::auth_user_id, kInserted | kUpdated | kRequested},
    {"display_name", &UserProfile::display_name, kInserted | kSetting},
    {"email", &UserProfile::email, kInserted | kSetting},
    {"avatar_url", &UserProfile::avatar_url, kInserted | kSetting},
    {"onboarding_completed", &UserProfile::onboarding_completed, kInserted | kUpdated},
    {"onboarding_step", &UserProfile::onboarding_step, kInserted | kUpdated},
    {"work_schedule", &UserProfile::work_schedule, kInserted | kSetting},
    {"timezone", &UserProfile::timezone, kInserted | kSetting},
    {"daily_goal_hours", &UserProfile::daily_goal_hours, kInserted | kSetting},
    {"notifications_enabled", &UserProfile::notifications_enabled, kInserted | kSetting},
    {"idle_reminder_enabled", &UserProfile::idle_reminder_enabled, kInserted | kSetting},
    {"idle_threshold_minutes", &UserProfile::idle_threshold_minutes, kInserted | kSetting},
    {"break_reminder_enabled", &UserProfile::break_reminder_enabled, kInserted | kSetting},
    {"break_interval_minutes", &UserProfile::break_interval_minutes, kInserted | kSetting},
    {"break_over_notification_enabled", &UserProfile::break_over_notification_enabled, kInserted | kSetting},
    {"screen_monitoring_allowed", &UserProfile::screen_monitoring_allowed, kInserted | kSetting},
    {"app_tracking_allowed", &UserProfile::app_tracking_allowed, kInserted | kSetting},
    {"data_retention_days", &UserProfile::data_retention_days, kInserted | kSetting},
    {"language", &UserProfile::language, kSetting},
    {"first_day_of_week", &UserProfile::first_day_of_week, kSetting},
    {"date_format", &UserProfile::date_format, kSetting},
    {"time_format", &UserProfile::time_format, kSetting},
    {"theme", &UserProfile::theme, kSetting},
    {"accent_color", &UserProfile::accent_color, kSetting},
    {"weekly_goal_hours", &UserProfile::weekly_goal_hours, kSetting},
    {"monthly_goal_hours", &UserProfile::monthly_goal_hours, kSetting},
    {"auto_pause_on_idle", &UserProfile::auto_pause_on_idle, kSetting},
    {"prompt_discard_idle", &UserProfile::prompt_discard_idle, kSetting},
    {"resume_after_idle", &UserProfile::resume_after_idle, kSetting},
    {"blur_window_titles", &UserProfile::blur_window_titles, kSetting},
    {"track_breaks", &UserProfile::track_breaks, kSetting},
    {"prompt_break_notes", &UserProfile::prompt_break_notes, kSetting},
    {"two_factor_enabled", &UserProfile::two_factor_enabled, kSetting},
    {"auto_start_next_session", &UserProfile::auto_start_next_session, kSetting},
    {"focus_notifications_enabled", &UserProfile::focus_notifications_enabled, kInserted | kSetting},
    {"project_check_in_enabled", &UserProfile::project_check_in_enabled, kInserted | kSetting},
    {"widget_coach_enabled", &UserProfile::widget_coach_enabled, kSetting},
    {"schedule_reminder_enabled", &UserProfile::schedule_reminder_enabled, kSetting},
    {"goal_pacing_alert_enabled", &UserProfile::goal_pacing_alert_enabled, kSetting},
    {"project_check_in_interval_minutes", &UserProfile::project_check_in_interval_minutes, kSetting},
    {"project_check_in_choice_at", &UserProfile::project_check_in_choice_at, kUpdated},
    {"play_sounds", &UserProfile::play_sounds, kSetting},
    {"dnd_enabled", &UserProfile::dnd_enabled, kSetting},
    {"dnd_start", &UserProfile::dnd_start, kSetting},
    {"dnd_end", &UserProfile::dnd_end, kSetting},
    {"goal_completion_notification_enabled", &UserProfile::goal_completion_notification_enabled, kInserted | kSetting},
    {"goal_milestone_notifications_enabled", &UserProfile::goal_milestone_notifications_enabled, kInserted | kSetting},
    {"daily_summary_enabled", &UserProfile::daily_summary_enabled, kInserted | kSetting},
    {"weekly_report_enabled", &UserProfile::weekly_report_enabled, kInserted | kSetting},
    {"bill_idle_time", &UserProfile::bill_idle_time, kSetting},
    {"show_app_icons", &UserProfile::show_app_icons, kSetting},
    {"anonymous_usage", &UserProfile::anonymous_usage, kSetting},
    {"crash_reporting", &UserProfile::crash_reporting, kSetting},
    {"background_sync", &UserProfile::background_sync, kSetting},
    {"insights_enabled", &UserProfile::insights_enabled, kInserted | kSetting},
    {"insights_allow_window_titles", &UserProfile::insights_allow_window_titles, kInserted | kSetting},
    {"tracking_interval_seconds", &UserProfile::tracking_interval_seconds, kSetting},
    {"default_template_id", &UserProfile::default_template_id, kSetting},
    {"focus_duration_minutes", &UserProfile::focus_duration_minutes, kSetting},
    {"default_hourly_rate", &UserProfile::default_hourly_rate, kSetting},
    {"currency", &UserProfile::currency, kSetting},
    {"rounding_rule", &UserProfile::rounding_rule, kSetting},
    {"launch_on_startup", &UserProfile::launch_on_startup, kSetting},
    {"start_tracking_on_launch", &UserProfile::start_tracking_on_launch, kSetting},
    {"show_in_menu_bar", &UserProfile::show_in_menu_bar, kSetting},
    {"minimize_to_tray", &UserProfile::minimize_to_tray, kSetting},
    {"break_threshold_minutes", &UserProfile::break_threshold_minutes, kSetting},
    {"candle_global_combined_offset", &UserProfile::candle_global_combined_offset, kSetting},
    {"candle_global_wick_offset", &UserProfile::candle_global_wick_offset, kSetting},
    {"candle_global_flame_offset", &UserProfile::candle_global_flame_offset, kSetting},
    {"created_at", &UserProfile::created_at, kInserted},
    {"updated_at", &UserProfile::updated_at, kInserted},
    {"synced", &UserProfile::synced, kInserted},
    {"sync_version", &UserProfile::sync_version, kInserted},
}};

template <>
struct RecordInfo<UserProfile> {
  static constexpr std::string_view kName = "UserProfile";
  static constexpr const auto& kFields = kUserProfileFields;
};

struct CreateUserRequest {
  std::string display_name;
  std::optional<std::string> email;
  std::string timezone;
  std::optional<double> daily_goal_hours;
};

using CreateUserField = Field<CreateUserRequest, std::string, std::optional<std::string>, std::optional<double>>;
inline constexpr std::array<CreateUserField, 4> kCreateUserRequestFields = {{
    {"display_name", &CreateUserRequest::display_name},
    {"email", &CreateUserRequest::email},
    {"timezone", &CreateUserRequest::timezone},
    {"daily_goal_hours", &CreateUserRequest::daily_goal_hours},
}};

template <>
struct RecordInfo<CreateUserRequest> {
  static constexpr std::string_view kName = "CreateUserRequest";
  static constexpr const auto& kFields = kCreateUserRequestFields;
};

// The profile fields that have kRequested, each given or not; absent and null both mean "not
// given". auth_user_id comes first, which update_user ignores.
using UpdateUserRequest = RecordPatch<UserProfile>;
inline constexpr std::string_view kUpdateUserRequestName = "UpdateUserRequest";

// Copies every field the request gives onto the profile; absent fields keep their value. The
// request's auth_user_id is never applied (linking owns it). Checks, the check-in interval clamp
// and the choice stamp are the service's and come before this.
void apply_given_fields(const UpdateUserRequest& request, UserProfile& profile);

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

// Reads a user_profile row by column name; extra columns (privacy_consent_data) are ignored.
// A missing column, a NULL outside the optional texts or a value of another storage class fails
// the read (reported as a Database error); only the work schedule falls back, to the default week.
Result<UserProfile> map_user_row(const RowCells& row);

// For answers through the registry: keys in record order.
void to_json(nlohmann::ordered_json& out, const UserProfile& profile);
void to_json(nlohmann::ordered_json& out, const WorkSchedule& schedule);

}  // namespace zendaro
