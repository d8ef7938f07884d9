// What every reminder rule is given: the latest inputs, the one sender, the clock, storage and the
// few actions a rule may take. The engine (smartReminders) builds it once per main window.

import type { FocusSessionInfo } from '../../debug/DebugProvider';
import type { NotificationLogStatus } from '../../notifications/notificationManager';
import type { ActivityStatus } from '../../tracking/activityStatus';
import type { TrackingClock } from '../../tracking/clock';
import { scheduleOf } from '../../../newlook/settings/rules/workWindow';

export { scheduleOf };
import type { TrackedEntry } from '../reminderRules';
import type { StorageLike } from '../reminderStorage';
import type { RuleNotification, SenderProfile, SurfacePolicy } from '../sendRuleNotification';

/** The profile fields the rules read; absent ones take their defaults. */
export interface ReminderProfile extends SenderProfile {
  id: string;
  idle_reminder_enabled?: boolean | null;
  break_reminder_enabled?: boolean | null;
  break_over_notification_enabled?: boolean | null;
  focus_notifications_enabled?: boolean | null;
  goal_completion_notification_enabled?: boolean | null;
  goal_milestone_notifications_enabled?: boolean | null;
  daily_summary_enabled?: boolean | null;
  weekly_report_enabled?: boolean | null;
  break_interval_minutes?: number | null;
  widget_coach_enabled?: boolean | null;
  schedule_reminder_enabled?: boolean | null;
  goal_pacing_alert_enabled?: boolean | null;
  work_schedule?: unknown;
  weekly_goal_hours?: number | null;
  focus_duration_minutes?: number | null;
  auth_user_id?: string | null;
  time_format?: string | null;
  project_check_in_enabled?: boolean | null;
  project_check_in_interval_minutes?: number | string | null;
  project_check_in_choice_at?: string | null;
}

export interface ReminderInputs {
  main: boolean;
  inDesktopShell: boolean;
  /** The tracking screen shows with no blocking screen up. */
  ready: boolean;
  profile: ReminderProfile | null;
  isTracking: boolean;
  activityStatus: ActivityStatus;
  idleAnchorTime: number;
  lastActivityTime: number;
  idleThresholdSeconds: number;
  entryId: string | null;
  onBreak: boolean;
  activeProject: { id: string; name: string } | null;
  activeTemplateId: string | null;
  sessionSeconds: number;
  /** The running entry's start (epoch ms), none while nothing runs. */
  entryStartMs: number | null;
  /** The user's project ids (the older per-project check-in mutes). */
  projectIds: string[];
  todaySeconds: number;
  productiveSeconds: number;
  totalsDay: string | null;
  goalSeconds: number;
  focus: FocusSessionInfo | null;
}

export interface ReminderEntry extends TrackedEntry {
  date_local?: string | null;
}

export interface RuleHost {
  clock: TrackingClock;
  inputs(): ReminderInputs;
  send(notification: RuleNotification): Promise<boolean>;
  record(ruleId: string, outcome: string, status: NotificationLogStatus): void;
  popupInFront(): boolean;
  present(): Promise<boolean>;
  /** The next line of a copy kind, taking its turn. */
  line(kind: Parameters<typeof import('../../coach/coachCopy').copyText>[0], values?: Record<string, string | number>): string;
  storage: StorageLike | null;
  readEntries(startDay: string, endDay: string): Promise<ReminderEntry[]>;
  /** The widget is switched on and the moment not muted. */
  momentAllowed(moment: string): boolean;
  /** A coach card's answer, through the guard. */
  coachAction(actionId: string, offered: readonly string[]): void;
  cancelWidget(id: string): void;
  newId(): string;
  track(properties: Record<string, unknown>): void;
  /** Asks this window to start tracking (the nudge's "Start"). */
  requestStart(projectId: string | null): Promise<void>;
}

export const on = (value: boolean | null | undefined, fallback: boolean) => (typeof value === 'boolean' ? value : fallback);

/** The idle, goal and break-ending rules go to the widget first while the candle may speak and the popup is not in front. */
export function coachSurface(host: RuleHost, own: SurfacePolicy): SurfacePolicy {
  const profile = host.inputs().profile;
  return on(profile?.widget_coach_enabled, true) && !host.popupInFront() ? 'widget-first' : own;
}


/** Local midnight of a day key. */
export function dayStartMs(day: string): number {
  const [y, m, d] = day.split('-').map(Number);
  return new Date(y!, m! - 1, d!).getTime();
}

export interface Rule {
  /** Each change of the inputs. */
  update?(previous: ReminderInputs | null): void;
  dispose?(): void;
}
