// The local profile's settings record as the profile commands answer it.
export interface UserProfile {
  id: string;
  auth_user_id?: string | null;
  display_name?: string | null;
  email?: string | null;
  onboarding_completed?: boolean | number | null;
  onboarding_step?: string | null;
  theme?: string | null;
  launch_on_startup?: boolean | null;
  crash_reporting?: boolean | null;
  anonymous_usage?: boolean | null;
  [field: string]: unknown;
}

/** The fields `update_user` accepts, in the order the native request lists them. */
export const EDITABLE_PROFILE_KEYS = [
  'display_name', 'email', 'avatar_url', 'work_schedule', 'timezone', 'daily_goal_hours', 'notifications_enabled',
  'idle_reminder_enabled', 'idle_threshold_minutes', 'break_reminder_enabled', 'break_interval_minutes',
  'break_over_notification_enabled', 'screen_monitoring_allowed', 'app_tracking_allowed', 'data_retention_days',
  'language', 'first_day_of_week', 'date_format', 'time_format', 'theme', 'accent_color', 'weekly_goal_hours',
  'monthly_goal_hours', 'auto_pause_on_idle', 'prompt_discard_idle', 'resume_after_idle', 'blur_window_titles',
  'track_breaks', 'prompt_break_notes', 'two_factor_enabled', 'auto_start_next_session', 'focus_notifications_enabled',
  'project_check_in_enabled', 'widget_coach_enabled', 'schedule_reminder_enabled', 'goal_pacing_alert_enabled',
  'project_check_in_interval_minutes', 'play_sounds', 'dnd_enabled', 'dnd_start', 'dnd_end',
  'goal_completion_notification_enabled', 'goal_milestone_notifications_enabled', 'daily_summary_enabled',
  'weekly_report_enabled', 'bill_idle_time', 'show_app_icons', 'anonymous_usage', 'crash_reporting', 'background_sync',
  'insights_enabled', 'insights_allow_window_titles', 'tracking_interval_seconds', 'default_template_id',
  'focus_duration_minutes', 'default_hourly_rate', 'currency', 'rounding_rule', 'launch_on_startup',
  'start_tracking_on_launch', 'show_in_menu_bar', 'minimize_to_tray', 'break_threshold_minutes',
  'candle_global_combined_offset', 'candle_global_wick_offset', 'candle_global_flame_offset',
] as const;

export type EditableProfileKey = (typeof EDITABLE_PROFILE_KEYS)[number];
export type UpdateUserRequest = Partial<Record<EditableProfileKey, unknown>>;

/** Copies the editable keys that are set; an empty or null e-mail or avatar is left out. */
export function buildUpdateRequest(changes: Record<string, unknown>): UpdateUserRequest {
  const request: UpdateUserRequest = {};
  for (const key of EDITABLE_PROFILE_KEYS) {
    if (!(key in changes) || changes[key] === undefined) continue;
    const value = changes[key];
    if ((key === 'email' || key === 'avatar_url') && (value === null || value === '')) continue;
    request[key] = value;
  }
  return request;
}
