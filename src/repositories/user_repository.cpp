#include "repositories/user_repository.hpp"

#include <fmt/format.h>

#include <array>
#include <type_traits>


namespace zendaro {

namespace {

// The columns an insert names; every other column takes its table default.
constexpr std::array<std::string_view, 31> kCreateColumns = {
    "id",
    "auth_user_id",
    "display_name",
    "email",
    "avatar_url",
    "onboarding_completed",
    "onboarding_step",
    "work_schedule",
    "timezone",
    "daily_goal_hours",
    "notifications_enabled",
    "idle_reminder_enabled",
    "idle_threshold_minutes",
    "break_reminder_enabled",
    "break_interval_minutes",
    "break_over_notification_enabled",
    "focus_notifications_enabled",
    "project_check_in_enabled",
    "goal_completion_notification_enabled",
    "goal_milestone_notifications_enabled",
    "daily_summary_enabled",
    "weekly_report_enabled",
    "screen_monitoring_allowed",
    "app_tracking_allowed",
    "data_retention_days",
    "insights_enabled",
    "insights_allow_window_titles",
    "created_at",
    "updated_at",
    "synced",
    "sync_version",
};

// The columns an update writes from the record; id, created_at, the sync columns and the consent
// data are never written here.
constexpr std::array<std::string_view, 70> kUpdateColumns = {
    "auth_user_id",
    "display_name",
    "email",
    "avatar_url",
    "onboarding_completed",
    "onboarding_step",
    "work_schedule",
    "timezone",
    "daily_goal_hours",
    "notifications_enabled",
    "idle_reminder_enabled",
    "idle_threshold_minutes",
    "break_reminder_enabled",
    "break_interval_minutes",
    "break_over_notification_enabled",
    "screen_monitoring_allowed",
    "app_tracking_allowed",
    "data_retention_days",
    "language",
    "first_day_of_week",
    "date_format",
    "time_format",
    "theme",
    "accent_color",
    "weekly_goal_hours",
    "monthly_goal_hours",
    "auto_pause_on_idle",
    "prompt_discard_idle",
    "resume_after_idle",
    "blur_window_titles",
    "track_breaks",
    "prompt_break_notes",
    "two_factor_enabled",
    "auto_start_next_session",
    "focus_notifications_enabled",
    "project_check_in_enabled",
    "play_sounds",
    "dnd_enabled",
    "dnd_start",
    "dnd_end",
    "goal_completion_notification_enabled",
    "goal_milestone_notifications_enabled",
    "daily_summary_enabled",
    "weekly_report_enabled",
    "bill_idle_time",
    "show_app_icons",
    "anonymous_usage",
    "crash_reporting",
    "background_sync",
    "insights_enabled",
    "insights_allow_window_titles",
    "tracking_interval_seconds",
    "default_template_id",
    "focus_duration_minutes",
    "default_hourly_rate",
    "currency",
    "rounding_rule",
    "launch_on_startup",
    "start_tracking_on_launch",
    "show_in_menu_bar",
    "minimize_to_tray",
    "break_threshold_minutes",
    "candle_global_combined_offset",
    "candle_global_wick_offset",
    "candle_global_flame_offset",
    "widget_coach_enabled",
    "schedule_reminder_enabled",
    "goal_pacing_alert_enabled",
    "project_check_in_interval_minutes",
    "project_check_in_choice_at",
};

const std::string& create_sql() {
  static const std::string sql = [] {
    std::string columns, params;
    for (std::size_t i = 0; i < kCreateColumns.size(); ++i) {
      if (i) columns += ", ", params += ", ";
      columns += kCreateColumns[i];
      params += fmt::format("?{}", i + 1);
    }
    return fmt::format("INSERT INTO user_profile ({}) VALUES ({})", columns, params);
  }();
  return sql;
}

const std::string& update_sql() {
  static const std::string sql = [] {
    std::string sets;
    for (std::size_t i = 0; i < kUpdateColumns.size(); ++i) sets += fmt::format("{} = ?{}, ", kUpdateColumns[i], i + 1);
    return fmt::format(
        "UPDATE user_profile SET {}updated_at = ?{}, sync_version = sync_version + 1, synced = 0 WHERE id = ?{}", sets,
        kUpdateColumns.size() + 1, kUpdateColumns.size() + 2);
  }();
  return sql;
}

// Binds one record field: booleans as 0/1, whole numbers as integers, the week as its JSON text.
Status bind_field(db::Statement& statement, int index, const UserProfile& profile, std::string_view column,
                  const std::string& schedule_text) {
  const ProfileField* field = find_profile_field(column);
  if (!field) return fail(Error::internal(fmt::format("no profile field {}", column)));
  return std::visit(
      [&](auto member) -> Status {
        const auto& value = profile.*member;
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, WorkSchedule>) return statement.bind(index, schedule_text);
        else if constexpr (std::is_same_v<Value, bool>) return statement.bind(index, std::int64_t{value ? 1 : 0});
        else if constexpr (std::is_same_v<Value, std::int32_t>) return statement.bind(index, std::int64_t{value});
        else return statement.bind(index, value);
      },
      field->member);
}

template <std::size_t N>
Status bind_columns(db::Statement& statement, const std::array<std::string_view, N>& columns,
                    const UserProfile& profile, const std::string& schedule_text) {
  for (std::size_t i = 0; i < N; ++i)
    if (auto bound = bind_field(statement, static_cast<int>(i + 1), profile, columns[i], schedule_text); !bound)
      return bound;
  return {};
}

Result<UserProfile> map_current_row(const db::Statement& cursor) {
  RowCells row;
  const int count = cursor.column_count();
  for (int i = 0; i < count; ++i) {
    row.names.push_back(cursor.column_name(i));
    row.values.push_back(cursor.cell(i));
  }
  return map_user_row(row);
}

// The first row of a one-parameter profile query, or NotFound with the given text.
Result<UserProfile> find_one(db::SqliteConnection& connection, std::string_view sql, std::string_view key,
                             std::string_view not_found) {
  auto cursor = connection.prepare(sql);
  if (!cursor) return fail(cursor.error());
  if (auto bound = cursor->bind(1, key); !bound) return fail(bound.error());
  auto row = cursor->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(Error::not_found(fmt::format(fmt::runtime(not_found), key)));
  return map_current_row(*cursor);
}

}  // namespace

namespace user_repository {

Result<UserProfile> find_by_id(db::SqliteConnection& connection, std::string_view id) {
  return find_one(connection, "SELECT * FROM user_profile WHERE id = ?1", id, kUserIdNotFound);
}

Result<UserProfile> find_by_email(db::SqliteConnection& connection, std::string_view email) {
  return find_one(connection, "SELECT * FROM user_profile WHERE email = ?1", email, kUserEmailNotFound);
}

Result<UserProfile> create(db::SqliteConnection& connection, const UserProfile& profile) {
  auto schedule = work_schedule_text(profile.work_schedule);
  if (!schedule) return fail(schedule.error());
  auto statement = connection.prepare(create_sql());
  if (!statement) return fail(statement.error());
  if (auto bound = bind_columns(*statement, kCreateColumns, profile, *schedule); !bound) return fail(bound.error());
  if (auto done = statement->run(); !done) return fail(done.error());
  return profile;
}

Result<UserProfile> update(db::SqliteConnection& connection, const UserProfile& profile, time::Timestamp now) {
  auto schedule = work_schedule_text(profile.work_schedule);
  if (!schedule) return fail(schedule.error());
  const std::string stamp = time::format_offset(now);
  {
    auto statement = connection.prepare(update_sql());
    if (!statement) return fail(statement.error());
    if (auto bound = bind_columns(*statement, kUpdateColumns, profile, *schedule); !bound) return fail(bound.error());
    if (auto bound = statement->bind(static_cast<int>(kUpdateColumns.size() + 1), stamp); !bound)
      return fail(bound.error());
    if (auto bound = statement->bind(static_cast<int>(kUpdateColumns.size() + 2), profile.id); !bound)
      return fail(bound.error());
    if (auto done = statement->run(); !done) return fail(done.error());
  }
  if (connection.changes() == 0) return fail(Error::not_found(fmt::format(fmt::runtime(kUserIdNotFound), profile.id)));
  return find_by_id(connection, profile.id);
}

Status remove(db::SqliteConnection& connection, std::string_view id) {
  auto statement = connection.prepare("DELETE FROM user_profile WHERE id = ?1");
  if (!statement) return fail(statement.error());
  if (auto bound = statement->bind(1, id); !bound) return bound;
  if (auto done = statement->run(); !done) return done;
  if (connection.changes() == 0) return fail(Error::not_found(fmt::format(fmt::runtime(kUserIdNotFound), id)));
  return {};
}

Result<std::vector<UserProfile>> get_all(db::SqliteConnection& connection) {
  auto cursor = connection.prepare("SELECT * FROM user_profile ORDER BY created_at DESC");
  if (!cursor) return fail(cursor.error());
  std::vector<UserProfile> profiles;
  while (true) {
    auto row = cursor->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    auto profile = map_current_row(*cursor);
    if (!profile) return fail(profile.error());
    profiles.push_back(std::move(*profile));
  }
  return profiles;
}

}  // namespace user_repository

}  // namespace zendaro
