/*
 * Widens user_profile with one column per setting, so each profile row carries its own
 * preferences. Existing profiles take the defaults as soon as the columns are added, without a
 * separate update.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

// A second run stops at the language column, because SQLite's ADD COLUMN has no IF NOT EXISTS
// form. The canonical identity migration later copies these columns by name, so renaming or
// removing one here would break that copy.
std::string_view m037_add_settings_columns_user_profile() {
  // SQLite accepts a NOT NULL column on a table with rows if its default is not NULL, which is why
  // each NOT NULL setting has one. default_template_id is the exception: it is nullable, and NULL
  // means no template is chosen. Switches are stored as 0 or 1, but no CHECK enforces this or the
  // allowed words of the text settings, so code that writes them has to keep to valid values. The
  // default dnd_start of 22:00 is later than dnd_end at 07:00, so a reader must handle a range
  // that crosses midnight.
  return R"sql(
-- The settings of the Settings dialog: display formats, goals, idle and break handling,
-- notifications, privacy, billing defaults and start-up behaviour.
ALTER TABLE user_profile ADD COLUMN language TEXT NOT NULL DEFAULT 'English';
ALTER TABLE user_profile ADD COLUMN first_day_of_week TEXT NOT NULL DEFAULT 'Mon';
ALTER TABLE user_profile ADD COLUMN date_format TEXT NOT NULL DEFAULT 'MM/DD/YYYY';
ALTER TABLE user_profile ADD COLUMN time_format TEXT NOT NULL DEFAULT '12h';
ALTER TABLE user_profile ADD COLUMN theme TEXT NOT NULL DEFAULT 'auto';
ALTER TABLE user_profile ADD COLUMN accent_color TEXT NOT NULL DEFAULT '#C77D4C';
ALTER TABLE user_profile ADD COLUMN weekly_goal_hours REAL NOT NULL DEFAULT 40;
ALTER TABLE user_profile ADD COLUMN monthly_goal_hours REAL NOT NULL DEFAULT 160;
ALTER TABLE user_profile ADD COLUMN auto_pause_on_idle INTEGER NOT NULL DEFAULT 0;
ALTER TABLE user_profile ADD COLUMN prompt_discard_idle INTEGER NOT NULL DEFAULT 0;
ALTER TABLE user_profile ADD COLUMN resume_after_idle INTEGER NOT NULL DEFAULT 1;
ALTER TABLE user_profile ADD COLUMN blur_window_titles INTEGER NOT NULL DEFAULT 0;
ALTER TABLE user_profile ADD COLUMN track_breaks INTEGER NOT NULL DEFAULT 1;
ALTER TABLE user_profile ADD COLUMN prompt_break_notes INTEGER NOT NULL DEFAULT 0;
ALTER TABLE user_profile ADD COLUMN two_factor_enabled INTEGER NOT NULL DEFAULT 0;
ALTER TABLE user_profile ADD COLUMN auto_start_next_session INTEGER NOT NULL DEFAULT 0;
ALTER TABLE user_profile ADD COLUMN focus_notifications_enabled INTEGER NOT NULL DEFAULT 1;
ALTER TABLE user_profile ADD COLUMN play_sounds INTEGER NOT NULL DEFAULT 1;
ALTER TABLE user_profile ADD COLUMN dnd_enabled INTEGER NOT NULL DEFAULT 0;
ALTER TABLE user_profile ADD COLUMN dnd_start TEXT NOT NULL DEFAULT '22:00';
ALTER TABLE user_profile ADD COLUMN dnd_end TEXT NOT NULL DEFAULT '07:00';
ALTER TABLE user_profile ADD COLUMN daily_summary_enabled INTEGER NOT NULL DEFAULT 0;
ALTER TABLE user_profile ADD COLUMN weekly_report_enabled INTEGER NOT NULL DEFAULT 0;
ALTER TABLE user_profile ADD COLUMN bill_idle_time INTEGER NOT NULL DEFAULT 0;
ALTER TABLE user_profile ADD COLUMN show_app_icons INTEGER NOT NULL DEFAULT 1;
ALTER TABLE user_profile ADD COLUMN anonymous_usage INTEGER NOT NULL DEFAULT 0;
ALTER TABLE user_profile ADD COLUMN crash_reporting INTEGER NOT NULL DEFAULT 1;
ALTER TABLE user_profile ADD COLUMN background_sync INTEGER NOT NULL DEFAULT 0;
ALTER TABLE user_profile ADD COLUMN tracking_interval_seconds INTEGER NOT NULL DEFAULT 5;
ALTER TABLE user_profile ADD COLUMN default_template_id TEXT;
ALTER TABLE user_profile ADD COLUMN focus_duration_minutes INTEGER NOT NULL DEFAULT 25;
ALTER TABLE user_profile ADD COLUMN default_hourly_rate REAL NOT NULL DEFAULT 0;
ALTER TABLE user_profile ADD COLUMN currency TEXT NOT NULL DEFAULT 'USD';
ALTER TABLE user_profile ADD COLUMN rounding_rule TEXT NOT NULL DEFAULT 'none';
ALTER TABLE user_profile ADD COLUMN launch_on_startup INTEGER NOT NULL DEFAULT 0;
ALTER TABLE user_profile ADD COLUMN start_tracking_on_launch INTEGER NOT NULL DEFAULT 0;
ALTER TABLE user_profile ADD COLUMN show_in_menu_bar INTEGER NOT NULL DEFAULT 1;
ALTER TABLE user_profile ADD COLUMN minimize_to_tray INTEGER NOT NULL DEFAULT 0;
ALTER TABLE user_profile ADD COLUMN break_threshold_minutes INTEGER NOT NULL DEFAULT 10;
)sql";
}

}  // namespace zendaro::db::migrations
