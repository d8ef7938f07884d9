// What the candle can say: the moment catalogue, each moment's gate and caption, and the texts of
// a "Try it" result. The widget page reads the same catalogue when it lands.

export type MomentGroupKey = 'today' | 'coming' | 'later';
export type MomentTone = 'focus' | 'idle' | 'accent' | 'break' | 'productive';

export type MomentGate =
  | { kind: 'check-in'; caption?: string }
  | { kind: 'profile'; field: string; caption?: string }
  | { kind: 'local'; key: string; caption?: string }
  | { kind: 'mute'; caption?: string }
  | { kind: 'preview'; caption?: string };

export interface Moment {
  key: string;
  group: MomentGroupKey;
  icon: string;
  tone: MomentTone;
  title: string;
  tag?: string;
  gate: MomentGate;
}

export interface MomentGroup {
  key: MomentGroupKey;
  title: string;
  hint: string;
}

export const MOMENT_GROUPS: readonly MomentGroup[] = [
  { key: 'today', title: 'On the candle now', hint: 'The candle’s own lines, word for word.' },
  { key: 'coming', title: 'Coming', hint: 'Desktop notifications today. Each is on its way to the candle.' },
  { key: 'later', title: 'Later', hint: 'Once you plan your day on the Calendar.' },
];

export const SAME_AS_NOTIFICATIONS = 'Same switch as Notifications';
const DESKTOP_TODAY = 'A desktop notification today · same switch as Notifications';

const profile = (field: string, caption?: string): MomentGate => ({ kind: 'profile', field, caption });
const mute = (caption?: string): MomentGate => ({ kind: 'mute', caption });
const preview: MomentGate = { kind: 'preview' };

export const MOMENTS: readonly Moment[] = [
  { key: 'check-in', group: 'today', icon: 'message-circle', tone: 'focus', title: 'Check-in', gate: { kind: 'check-in', caption: SAME_AS_NOTIFICATIONS } },
  { key: 'idle-return-offer', group: 'today', icon: 'clock', tone: 'idle', title: 'Back from away', gate: mute('The popup still asks') },
  { key: 'app-suggest', group: 'today', icon: 'app-window', tone: 'accent', title: 'App suggestion', gate: { kind: 'local', key: 'app-suggestions-enabled', caption: 'Same switch as Tracking' } },
  { key: 'idle', group: 'today', icon: 'hourglass', tone: 'idle', title: 'Idle', gate: profile('idle_reminder_enabled') },
  { key: 'break-over', group: 'today', icon: 'coffee', tone: 'break', title: 'Break over', gate: profile('break_over_notification_enabled') },
  { key: 'autostart-lit', group: 'today', icon: 'zap', tone: 'accent', title: 'Lit by Autopilot', gate: mute() },
  { key: 'session-hour', group: 'today', icon: 'timer', tone: 'focus', title: 'Hour mark', gate: mute() },
  { key: 'break-started', group: 'today', icon: 'coffee', tone: 'break', title: 'Break started', gate: mute() },
  { key: 'break-left', group: 'today', icon: 'alarm-clock', tone: 'break', title: 'Break almost over', gate: mute() },
  { key: 'goal-halfway', group: 'today', icon: 'target', tone: 'productive', title: 'Halfway there', gate: profile('goal_milestone_notifications_enabled') },
  { key: 'goal-reached', group: 'today', icon: 'circle-check-big', tone: 'productive', title: 'Goal reached', gate: profile('goal_completion_notification_enabled') },
  { key: 'goal-exceeded', group: 'today', icon: 'flag', tone: 'productive', title: 'Past the goal', gate: profile('goal_milestone_notifications_enabled') },
  { key: 'pacing-behind', group: 'today', icon: 'gauge', tone: 'accent', title: 'Behind pace', gate: profile('goal_pacing_alert_enabled') },
  { key: 'schedule-not-tracking', group: 'today', icon: 'sunrise', tone: 'accent', title: 'Workday started', gate: profile('schedule_reminder_enabled') },
  { key: 'not-tracking', group: 'today', icon: 'play', tone: 'accent', title: 'Not tracking', gate: mute('Inside your work hours, at most every 30 minutes') },
  { key: 'reset', group: 'coming', icon: 'coffee', tone: 'break', title: 'Time for a reset', gate: profile('break_reminder_enabled', DESKTOP_TODAY) },
  { key: 'block-done', group: 'coming', icon: 'circle-check', tone: 'focus', title: 'Focus block done', gate: profile('focus_notifications_enabled', DESKTOP_TODAY) },
  { key: 'end-of-day', group: 'coming', icon: 'sunset', tone: 'accent', title: 'End of day', gate: profile('daily_summary_enabled', DESKTOP_TODAY) },
  { key: 'week', group: 'coming', icon: 'calendar-days', tone: 'focus', title: 'Your week', gate: profile('weekly_report_enabled', DESKTOP_TODAY) },
  { key: 'block-start', group: 'later', icon: 'calendar-clock', tone: 'focus', title: 'A planned block starts', gate: preview },
  { key: 'block-over', group: 'later', icon: 'arrow-left-right', tone: 'accent', title: 'Block over, next one', gate: preview },
  { key: 'estimate', group: 'later', icon: 'hourglass', tone: 'idle', title: 'Past the estimate', gate: preview },
  { key: 'meeting', group: 'later', icon: 'video', tone: 'focus', title: 'A meeting starts', gate: preview },
];

/** Meetings need the calendar link, which this build does not have. */
export const MEETING_MOMENT_ENABLED = false;

export function momentsOf(group: MomentGroupKey, meetingEnabled = MEETING_MOMENT_ENABLED): Moment[] {
  return MOMENTS.filter((moment) => moment.group === group && (meetingEnabled || moment.key !== 'meeting'));
}

/** A profile gate without a caption of its own says it shares the Notifications switch. */
export function gateCaption(gate: MomentGate): string | null {
  if (gate.caption) return gate.caption;
  return gate.kind === 'profile' ? SAME_AS_NOTIFICATIONS : null;
}

/** The Settings dialog lets the candle say today's and the coming lines; the later ones are pictures. */
export function canTryInSettings(moment: Moment): boolean {
  return moment.group === 'today' || moment.group === 'coming';
}

/** Whether a moment speaks: on unless its key is in the muted list. */
export function isMuted(key: string, muted: readonly string[]): boolean {
  return muted.includes(key);
}

/** Muting adds the key once; unmuting removes every copy. */
export function toggleMuted(key: string, muted: readonly string[]): string[] {
  return muted.includes(key) ? muted.filter((entry) => entry !== key) : [...muted, key];
}

// --- "Try it" -------------------------------------------------------------------------------

export type TryReason = 'switched-off' | 'hidden' | 'busy' | 'no-answer' | 'not-desktop';

export interface TryResult {
  key: string;
  requestId?: string;
  delivered: boolean;
  reason?: TryReason;
}

export const TRY_EVENT = 'widget:try-moment';
export const TRY_RESULT_EVENT = 'widget:try-moment-result';
export const TRY_ANSWER_MS = 15000;
export const TRY_UNREACHABLE_TEXT = 'The candle could not be reached. Try again.';
export const TRY_UNREACHABLE_LOG = '[SETTINGS] Try it did not reach the main window';

const REASONS: readonly TryReason[] = ['switched-off', 'hidden', 'busy', 'no-answer', 'not-desktop'];

/** A result payload, or null when it lacks a text key or a boolean `delivered`. */
export function parseTryResult(payload: unknown): TryResult | null {
  if (!payload || typeof payload !== 'object') return null;
  const raw = payload as Record<string, unknown>;
  if (typeof raw.key !== 'string' || typeof raw.delivered !== 'boolean') return null;
  const result: TryResult = { key: raw.key, delivered: raw.delivered };
  if (typeof raw.requestId === 'string') result.requestId = raw.requestId;
  if (!raw.delivered) result.reason = REASONS.includes(raw.reason as TryReason) ? (raw.reason as TryReason) : 'no-answer';
  return result;
}

export function tryResultText(result: Pick<TryResult, 'delivered' | 'reason'>): string {
  if (result.delivered) return 'The candle is saying it on your desktop';
  switch (result.reason) {
    case 'switched-off':
      return 'The widget is off. Turn on Show the widget first.';
    case 'hidden':
      return 'The widget is hidden and could not be shown';
    case 'busy':
      return 'The candle is busy with a note, menu or card. Close it, then try again.';
    case 'not-desktop':
      return 'Try it works in the desktop app';
    default:
      return 'The candle did not answer. Try again.';
  }
}

/** "try-" + the time in base 36 + "-" + six random base-36 characters. */
export function tryRequestId(now: number = Date.now(), random: () => number = Math.random): string {
  let tail = '';
  for (let i = 0; i < 6; i += 1) tail += Math.floor(random() * 36).toString(36);
  return `try-${now.toString(36)}-${tail}`;
}
