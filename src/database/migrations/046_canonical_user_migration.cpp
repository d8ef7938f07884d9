/*
 * Moves data owned by 'local-user' to a profile with a generated id and records that profile in
 * canonical_identity. Two temp tables carry values between the statements: canonical_copy holds
 * the new id and e-mail of a copied legacy profile, and canonical_target holds the chosen owner. A
 * profile is copied or created if needed, the target is picked, and colliding rows are removed.
 * Only then are the owned rows moved, the legacy profile deleted and the identity written.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

// With only 'local-user' present, it is copied, the 'Local User' insert then finds another profile
// and adds nothing, and the copy becomes the target. With other profiles present, canonical_copy
// stays empty, the oldest one becomes the target, and the legacy profile's own settings are
// dropped with its row. With no profile at all, the 'Local User' insert supplies the target. If
// the text runs again, no 'local-user' rows are left to move, and NOT EXISTS keeps the identity
// row and its device_id.
std::string_view m046_canonical_user_migration() {
  // The copy's column list and SELECT list match by position, so a column must be added to both at
  // the same place; one left out takes its default. Where both owners have a row for an app, the
  // target's row wins. Owned rows must move before the legacy profile is deleted, or its cascades
  // would take them while foreign keys are on. If nothing was copied, the e-mail update compares
  // id with NULL and changes no row. In the generated ids, substr from 2 trims four hex digits to
  // three after the fixed 4, and 1 + (n % 4) picks one of '89ab'.
  return R"sql(
-- The first builds kept everything under the fixed owner 'local-user'. Give that data a real
-- profile id: a copy of the legacy profile when it is the only one, else the oldest other
-- profile, else a new 'Local User' profile; then point the identity at it.

DROP TABLE IF EXISTS temp.canonical_copy;
CREATE TEMP TABLE canonical_copy (new_id TEXT NOT NULL, email TEXT);
DROP TABLE IF EXISTS temp.canonical_target;
CREATE TEMP TABLE canonical_target (profile_id TEXT NOT NULL);

-- The legacy profile alone: copy it under a fresh id. Its e-mail is unique, so the copy gets it
-- once the legacy row is gone.
INSERT INTO temp.canonical_copy (new_id, email)
SELECT lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' ||
           substr('89ab', 1 + (abs(random()) % 4), 1) || substr(lower(hex(randomblob(2))), 2) || '-' ||
           lower(hex(randomblob(6))),
       email
FROM user_profile
WHERE id = 'local-user'
  AND NOT EXISTS (SELECT 1 FROM user_profile WHERE id <> 'local-user');

INSERT INTO user_profile (
    id, display_name, email, avatar_url, onboarding_completed, onboarding_step, work_schedule,
    timezone, daily_goal_hours, notifications_enabled, idle_reminder_enabled,
    idle_threshold_minutes, break_reminder_enabled, break_interval_minutes,
    screen_monitoring_allowed, app_tracking_allowed, data_retention_days, created_at, updated_at,
    synced, sync_version, auth_user_id, language, first_day_of_week, date_format, time_format,
    theme, accent_color, weekly_goal_hours, monthly_goal_hours, auto_pause_on_idle,
    prompt_discard_idle, resume_after_idle, blur_window_titles, track_breaks, prompt_break_notes,
    two_factor_enabled, auto_start_next_session, focus_notifications_enabled, play_sounds,
    dnd_enabled, dnd_start, dnd_end, daily_summary_enabled, weekly_report_enabled, bill_idle_time,
    show_app_icons, anonymous_usage, crash_reporting, background_sync, tracking_interval_seconds,
    default_template_id, focus_duration_minutes, default_hourly_rate, currency, rounding_rule,
    launch_on_startup, start_tracking_on_launch, show_in_menu_bar, minimize_to_tray,
    break_threshold_minutes, insights_enabled, insights_allow_window_titles,
    candle_global_combined_offset, candle_global_wick_offset, candle_global_flame_offset,
    break_over_notification_enabled, project_check_in_enabled, goal_completion_notification_enabled,
    goal_milestone_notifications_enabled)
SELECT
    c.new_id, up.display_name, NULL, up.avatar_url, up.onboarding_completed, up.onboarding_step,
    up.work_schedule, up.timezone, up.daily_goal_hours, up.notifications_enabled,
    up.idle_reminder_enabled, up.idle_threshold_minutes, up.break_reminder_enabled,
    up.break_interval_minutes, up.screen_monitoring_allowed, up.app_tracking_allowed,
    up.data_retention_days, up.created_at, datetime('now'), up.synced, up.sync_version,
    up.auth_user_id, up.language, up.first_day_of_week, up.date_format, up.time_format, up.theme,
    up.accent_color, up.weekly_goal_hours, up.monthly_goal_hours, up.auto_pause_on_idle,
    up.prompt_discard_idle, up.resume_after_idle, up.blur_window_titles, up.track_breaks,
    up.prompt_break_notes, up.two_factor_enabled, up.auto_start_next_session,
    up.focus_notifications_enabled, up.play_sounds, up.dnd_enabled, up.dnd_start, up.dnd_end,
    up.daily_summary_enabled, up.weekly_report_enabled, up.bill_idle_time, up.show_app_icons,
    up.anonymous_usage, up.crash_reporting, up.background_sync, up.tracking_interval_seconds,
    up.default_template_id, up.focus_duration_minutes, up.default_hourly_rate, up.currency,
    up.rounding_rule, up.launch_on_startup, up.start_tracking_on_launch, up.show_in_menu_bar,
    up.minimize_to_tray, up.break_threshold_minutes, up.insights_enabled,
    up.insights_allow_window_titles, up.candle_global_combined_offset, up.candle_global_wick_offset,
    up.candle_global_flame_offset, up.break_over_notification_enabled, up.project_check_in_enabled,
    up.goal_completion_notification_enabled, up.goal_milestone_notifications_enabled
FROM user_profile up
JOIN temp.canonical_copy c
WHERE up.id = 'local-user';

-- No profile at all besides the legacy one: a new local profile.
INSERT INTO user_profile (id, display_name, work_schedule, timezone, data_retention_days, created_at, updated_at)
SELECT lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || '-' ||
           substr('89ab', 1 + (abs(random()) % 4), 1) || substr(lower(hex(randomblob(2))), 2) || '-' ||
           lower(hex(randomblob(6))),
       'Local User', '{}', 'UTC', 90, datetime('now'), datetime('now')
WHERE NOT EXISTS (SELECT 1 FROM user_profile WHERE id <> 'local-user');

INSERT INTO temp.canonical_target (profile_id)
SELECT id FROM user_profile WHERE id <> 'local-user' ORDER BY created_at ASC, rowid ASC LIMIT 1;

-- Rows the target already has by app name would collide on (user_id, app_name).
DELETE FROM app_category_map
WHERE user_id = 'local-user'
  AND app_name IN (SELECT app_name FROM app_category_map
                   WHERE user_id = (SELECT profile_id FROM temp.canonical_target));
DELETE FROM app_icons
WHERE user_id = 'local-user'
  AND app_name IN (SELECT app_name FROM app_icons
                   WHERE user_id = (SELECT profile_id FROM temp.canonical_target));

UPDATE time_entries SET user_id = (SELECT profile_id FROM temp.canonical_target) WHERE user_id = 'local-user';
UPDATE projects SET user_id = (SELECT profile_id FROM temp.canonical_target) WHERE user_id = 'local-user';
UPDATE app_entries SET user_id = (SELECT profile_id FROM temp.canonical_target) WHERE user_id = 'local-user';
UPDATE app_category_map SET user_id = (SELECT profile_id FROM temp.canonical_target) WHERE user_id = 'local-user';
UPDATE app_icons SET user_id = (SELECT profile_id FROM temp.canonical_target) WHERE user_id = 'local-user';
UPDATE autostart_rules SET user_id = (SELECT profile_id FROM temp.canonical_target) WHERE user_id = 'local-user';
UPDATE focus_templates SET user_id = (SELECT profile_id FROM temp.canonical_target) WHERE user_id = 'local-user';

DELETE FROM user_profile WHERE id = 'local-user';
UPDATE user_profile SET email = (SELECT email FROM temp.canonical_copy)
WHERE id = (SELECT new_id FROM temp.canonical_copy);

INSERT INTO canonical_identity (id, profile_id, device_id, auth_user_id, created_at, updated_at)
SELECT 1, up.id, lower(hex(randomblob(8))) || '-' || lower(hex(randomblob(8))), trim(up.auth_user_id),
       datetime('now'), datetime('now')
FROM user_profile up
WHERE up.id = (SELECT profile_id FROM temp.canonical_target)
  AND NOT EXISTS (SELECT 1 FROM canonical_identity);

DROP TABLE temp.canonical_target;
DROP TABLE temp.canonical_copy;
)sql";
}

}  // namespace zendaro::db::migrations
