// The profile switches of the Settings dialog: controller key, profile field, and the value a
// profile without the field shows.

export const PROFILE_TOGGLE_FIELDS = [
  ['launchOnStartup', 'launch_on_startup', false],
  ['startTrackingOnLaunch', 'start_tracking_on_launch', false],
  ['showInMenuBar', 'show_in_menu_bar', true],
  ['minimizeToTray', 'minimize_to_tray', false],
  ['notificationsEnabled', 'notifications_enabled', true],
  ['idleReminders', 'idle_reminder_enabled', true],
  ['breakReminders', 'break_reminder_enabled', false],
  ['breakOverAlerts', 'break_over_notification_enabled', true],
  ['projectCheckIns', 'project_check_in_enabled', false],
  ['crashReporting', 'crash_reporting', true],
  ['anonymousUsage', 'anonymous_usage', false],
  ['goalReached', 'goal_completion_notification_enabled', true],
  ['goalMilestones', 'goal_milestone_notifications_enabled', false],
  ['dailySummaries', 'daily_summary_enabled', true],
  ['weeklyReports', 'weekly_report_enabled', false],
  ['trackApplications', 'app_tracking_allowed', true],
  ['trackWindowTitles', 'screen_monitoring_allowed', true],
  ['blurWindowTitles', 'blur_window_titles', false],
  ['focusNotifications', 'focus_notifications_enabled', false],
  ['playSounds', 'play_sounds', true],
  ['dndEnabled', 'dnd_enabled', false],
  ['showAppIcons', 'show_app_icons', true],
  ['billIdleTime', 'bill_idle_time', true],
  ['widgetCoach', 'widget_coach_enabled', true],
  ['scheduleReminders', 'schedule_reminder_enabled', true],
  ['goalPacing', 'goal_pacing_alert_enabled', true],
  ['resumeAfterIdle', 'resume_after_idle', true],
] as const;

export type ToggleKey = (typeof PROFILE_TOGGLE_FIELDS)[number][0];
export type Toggles = Record<ToggleKey, boolean>;

const FIELD_OF = new Map<string, string>(PROFILE_TOGGLE_FIELDS.map(([key, field]) => [key, field]));
const KEY_OF = new Map<string, ToggleKey>(PROFILE_TOGGLE_FIELDS.map(([key, field]) => [field, key]));

export function toggleField(key: ToggleKey): string {
  return FIELD_OF.get(key) as string;
}

/** The switch that writes a profile field; null when the field is not one of the switches. */
export function toggleKeyOfField(field: string): ToggleKey | null {
  return KEY_OF.get(field) ?? null;
}

/** Only a boolean in the profile counts; anything else shows the default. */
export function readToggles(profile: Record<string, unknown> | null | undefined): Toggles {
  const toggles = {} as Toggles;
  for (const [key, field, fallback] of PROFILE_TOGGLE_FIELDS) {
    const value = profile?.[field];
    toggles[key] = typeof value === 'boolean' ? value : fallback;
  }
  return toggles;
}
