#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "util/time.hpp"

// The cloud pull's account types: the hosted profile onto the local user_profile row, onboarding
// answers and privacy consents by their natural keys, and the step that completes the onboarding
// once the account says it is complete and answers exist here.
namespace zendaro::cloud_profile_apply {

inline constexpr std::string_view kDefaultDisplayName = "Zendaro User";
inline constexpr std::string_view kTrackingScreen = "tracking";

// The profile columns a pull may write, in the order of its UPDATE; no other column is ever
// written, whatever keys the hosted row carries.
inline constexpr std::array<std::string_view, 18> kTextColumns = {
    "display_name", "email", "avatar_url", "onboarding_step", "timezone", "language",
    "first_day_of_week", "date_format", "time_format", "theme", "accent_color", "dnd_start",
    "dnd_end", "default_template_id", "currency", "rounding_rule", "created_at", "updated_at"};
inline constexpr std::array<std::string_view, 2> kJsonTextColumns = {"work_schedule", "privacy_consent_data"};
inline constexpr std::array<std::string_view, 34> kFlagColumns = {
    "onboarding_completed", "notifications_enabled", "idle_reminder_enabled", "break_reminder_enabled",
    "screen_monitoring_allowed", "app_tracking_allowed", "auto_pause_on_idle", "prompt_discard_idle",
    "resume_after_idle", "blur_window_titles", "track_breaks", "prompt_break_notes", "two_factor_enabled",
    "auto_start_next_session", "focus_notifications_enabled", "project_check_in_enabled", "play_sounds",
    "dnd_enabled", "daily_summary_enabled", "weekly_report_enabled", "bill_idle_time", "show_app_icons",
    "anonymous_usage", "crash_reporting", "background_sync", "insights_enabled", "insights_allow_window_titles",
    "launch_on_startup", "start_tracking_on_launch", "show_in_menu_bar", "minimize_to_tray",
    "break_over_notification_enabled", "goal_completion_notification_enabled",
    "goal_milestone_notifications_enabled"};
inline constexpr std::array<std::string_view, 10> kIntegerColumns = {
    "idle_threshold_minutes", "break_interval_minutes", "data_retention_days", "tracking_interval_seconds",
    "focus_duration_minutes", "break_threshold_minutes", "candle_global_combined_offset",
    "candle_global_wick_offset", "candle_global_flame_offset", "sync_version"};
inline constexpr std::array<std::string_view, 4> kNumberColumns = {"daily_goal_hours", "weekly_goal_hours",
                                                                   "monthly_goal_hours", "default_hourly_rate"};

// The value of a profile field: the row's own when it holds one (not null), else the one in its
// `settings_data` object; null when neither does. The rule that reads it is applied to that value
// only, so a row value the rule rejects does not fall back.
const nlohmann::json* settings_value(const nlohmann::json& row, const nlohmann::json* settings, std::string_view key);

// Applied (true) or skipped by the merge test (false); the profile has no remote delete.
Result<bool> apply_profile_row(db::SqliteConnection& connection, const std::string& owner, const nlohmann::json& row,
                               const std::string& now);
// The cloud's answer replaces the local one of the same key and version, with no merge test.
Result<bool> apply_onboarding_response_row(db::SqliteConnection& connection, const std::string& owner,
                                           const nlohmann::json& row, const std::string& now);
// The cloud's consent to a version replaces the local one, with no merge test.
Result<bool> apply_privacy_consent_row(db::SqliteConnection& connection, const std::string& owner,
                                       const nlohmann::json& row);

// Whether any object row of a profile batch has `onboarding_completed` set; read before any row
// is applied, so a row the merge then skips still counts.
bool reports_onboarding_completed(const nlohmann::json& rows);
Result<bool> profile_cloud_onboarding_completed(db::SqliteConnection& connection, const std::string& owner);
// The progress row at "tracking" and complete, and the profile's marks, once answers exist here.
Status mark_profile_onboarding_complete_if_ready(db::SqliteConnection& connection, const std::string& owner,
                                                 time::Timestamp now);
// The batch's last step before its cursor: for a profile batch that reported the onboarding as
// complete, or an answers batch with rows after which the local profile is complete.
Status complete_onboarding_after_batch(db::SqliteConnection& connection, const std::string& owner,
                                       std::string_view entity_type, std::size_t row_count,
                                       bool cloud_reported_complete, time::Timestamp now);

}  // namespace zendaro::cloud_profile_apply
