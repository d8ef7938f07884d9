// The verdicts of the three reminders that follow the working hours (schedule not tracking, goal
// pacing, the not-tracking nudge) and the helpers they share. Pure: the reminder loop passes the
// clock, the schedule, today's totals and its stamps in, and acts on the verdict.

import type { WorkSchedule } from '../../newlook/settings/rules/workWindow';

export interface ScheduleWindow {
  startMinutes: number;
  endMinutes: number;
}

export type RuleVerdict = { due: true; dateKey: string } | { due: false; reason: string };

export interface NudgeLedger {
  dateKey: string;
  count: number;
  lastSentAtMs: number | null;
}

/** The parts of a time entry the morning cutoff reads. */
export interface TrackedEntry {
  start_time: string;
  end_time?: string | null;
  duration?: number | null;
  productive_time?: number | null;
  idle_time?: number | null;
  break_time?: number | null;
}

export const SCHEDULE_GRACE_MINUTES = 20;
export const SCHEDULE_QUIET_BEFORE_END_MINUTES = 30;
export const SCHEDULE_STARTED_DAY_SECONDS = 60;
export const BOOT_GRACE_MS = 120_000;
export const RECENT_TRACKING_CHANGE_MS = 600_000;
export const PACING_MIN_ELAPSED_SHARE = 0.4;
export const PACING_QUIET_BEFORE_END_MINUTES = 60;
export const PACING_MIN_TRACKED_SECONDS = 900;
export const PACING_ON_PACE_SHARE = 0.7;
export const PACING_ON_PACE_SHORTFALL_SECONDS = 2700;
export const NUDGE_DAILY_CAP = 6;
export const NUDGE_MIN_GAP_MS = 1_800_000;
export const DEFAULT_WORKDAY_END_MINUTES = 1080;
export const MORNING_CUTOFF_MINUTES = 300;
export const USER_PRESENCE_WINDOW_MS = 120_000;

const DAY_NAMES = ['sunday', 'monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday'] as const;

const due = (now: Date): RuleVerdict => ({ due: true, dateKey: localDateKey(now) });
const notDue = (reason: string): RuleVerdict => ({ due: false, reason });

/** The local day of an instant, "YYYY-MM-DD". */
export function localDateKey(date: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

const minutesOf = (date: Date) => date.getHours() * 60 + date.getMinutes() + date.getSeconds() / 60;

/** "9:30", "09:30", "12:30 a.m.", "1:05pm" as minutes after midnight; null otherwise. */
export function parseClockText(text: unknown): number | null {
  if (typeof text !== 'string') return null;
  const trimmed = text.trim();
  if (!trimmed) return null;
  const meridiem = /^(\d{1,2}):(\d{2})\s*([ap])\.?m\.?$/i.exec(trimmed);
  if (meridiem) {
    const hours = Number(meridiem[1]);
    const minutes = Number(meridiem[2]);
    if (hours < 1 || hours > 12 || minutes > 59) return null;
    return ((hours % 12) + (meridiem[3].toLowerCase() === 'p' ? 12 : 0)) * 60 + minutes;
  }
  const plain = /^(\d{1,2}):(\d{2})$/.exec(trimmed);
  if (!plain) return null;
  const hours = Number(plain[1]);
  const minutes = Number(plain[2]);
  if (hours > 23 || minutes > 59) return null;
  return hours * 60 + minutes;
}

/** A workday's end; "00:00" is the last minute of the day. */
export function workdayEndMinutes(text: unknown, fallback = DEFAULT_WORKDAY_END_MINUTES): number {
  const minutes = parseClockText(text);
  if (minutes === null) return fallback;
  return minutes === 0 ? 1439 : minutes;
}

/** Today's working window from the schedule, or null on a day off or an unreadable entry. */
export function scheduleWindowFor(schedule: WorkSchedule | null | undefined, date: Date): ScheduleWindow | null {
  const day = schedule?.[DAY_NAMES[date.getDay()]];
  if (!day || !day.enabled) return null;
  const start = parseClockText(day.start);
  let end = parseClockText(day.end);
  if (start === null || end === null) return null;
  // An evening shift ending at midnight.
  if (end === 0 && start > 0) end = 1440;
  if (end <= start) return null;
  return { startMinutes: start, endMinutes: end };
}

/** Time tracked before this minute of the day belongs to the night before. */
export function morningCutoffMinutes(window: ScheduleWindow | null | undefined): number {
  return window ? Math.min(MORNING_CUTOFF_MINUTES, window.startMinutes) : MORNING_CUTOFF_MINUTES;
}

const nonNegative = (value: number | null | undefined) => Math.max(0, Number.isFinite(value) ? (value as number) : 0);

/** Whole seconds of the entries that fall before the cutoff instant (a straddling entry pro rata). */
export function trackedBeforeCutoff(entries: readonly TrackedEntry[], cutoffMs: number): number {
  let total = 0;
  for (const entry of entries) {
    const start = Date.parse(entry.start_time);
    if (!Number.isFinite(start) || start >= cutoffMs) continue;
    const parts = nonNegative(entry.productive_time) + nonNegative(entry.idle_time) + nonNegative(entry.break_time);
    const seconds = parts > 0 ? parts : nonNegative(entry.duration);
    const stored = entry.end_time ? Date.parse(entry.end_time) : NaN;
    const end = Number.isFinite(stored) ? stored : start + seconds * 1000;
    if (end <= cutoffMs || end <= start) total += seconds;
    else total += (seconds * (cutoffMs - start)) / (end - start);
  }
  return Math.round(total);
}

function todaysTrackedSeconds(total: number, totalsDate: string | null | undefined, now: Date): number {
  if (totalsDate && totalsDate !== localDateKey(now)) return 0;
  return nonNegative(total);
}

export interface ScheduleNotTrackingInput {
  now: Date;
  schedule: WorkSchedule | null | undefined;
  isTracking: boolean;
  totalTrackedSeconds: number;
  totalsDate?: string | null;
  lastSentDateKey?: string | null;
  msSinceBoot: number;
  userPresent: boolean;
  msSinceTrackingChange: number;
  trackedBeforeCutoffSeconds?: number;
}

export function evaluateScheduleNotTracking(input: ScheduleNotTrackingInput): RuleVerdict {
  const window = scheduleWindowFor(input.schedule, input.now);
  if (!window) return notDue('no-window');
  const now = minutesOf(input.now);
  if (now < window.startMinutes + SCHEDULE_GRACE_MINUTES || now >= window.endMinutes - SCHEDULE_QUIET_BEFORE_END_MINUTES) {
    return notDue('outside-window');
  }
  if (input.lastSentDateKey === localDateKey(input.now)) return notDue('already-sent-today');
  if (input.isTracking) return notDue('tracking');
  const tracked = todaysTrackedSeconds(input.totalTrackedSeconds, input.totalsDate, input.now);
  if (tracked - nonNegative(input.trackedBeforeCutoffSeconds) > SCHEDULE_STARTED_DAY_SECONDS) return notDue('already-tracked');
  if (input.msSinceBoot < BOOT_GRACE_MS) return notDue('boot-grace');
  if (input.msSinceTrackingChange < RECENT_TRACKING_CHANGE_MS) return notDue('recently-stopped');
  return input.userPresent ? due(input.now) : notDue('user-away');
}

export interface GoalPacingInput {
  now: Date;
  schedule: WorkSchedule | null | undefined;
  goalSeconds: number;
  totalTrackedSeconds: number;
  totalsDate?: string | null;
  isTracking: boolean;
  isBreakSession: boolean;
  activityStatus: string;
  lastSentDateKey?: string | null;
  msSinceBoot: number;
  userPresent: boolean;
}

export function evaluateGoalPacing(input: GoalPacingInput): RuleVerdict {
  const window = scheduleWindowFor(input.schedule, input.now);
  if (!window || !(input.goalSeconds > 0)) return notDue('no-window');
  const now = minutesOf(input.now);
  if (now < window.startMinutes || now >= window.endMinutes) return notDue('outside-window');
  if (input.lastSentDateKey === localDateKey(input.now)) return notDue('already-sent-today');
  if (input.msSinceBoot < BOOT_GRACE_MS) return notDue('boot-grace');
  if (input.isBreakSession) return notDue('on-break');
  if (input.isTracking && input.activityStatus !== 'active') return notDue('idle');
  if (now > window.endMinutes - PACING_QUIET_BEFORE_END_MINUTES) return notDue('too-late');
  const elapsed = (now - window.startMinutes) / (window.endMinutes - window.startMinutes);
  if (elapsed < PACING_MIN_ELAPSED_SHARE) return notDue('not-enough-elapsed');
  const tracked = todaysTrackedSeconds(input.totalTrackedSeconds, input.totalsDate, input.now);
  if (tracked < PACING_MIN_TRACKED_SECONDS) return notDue('not-enough-tracked');
  const expected = input.goalSeconds * Math.min(1, elapsed);
  if (tracked >= PACING_ON_PACE_SHARE * expected || expected - tracked < PACING_ON_PACE_SHORTFALL_SECONDS) return notDue('on-pace');
  return input.userPresent ? due(input.now) : notDue('user-away');
}

export interface NotTrackingNudgeInput {
  now: Date;
  schedule: WorkSchedule | null | undefined;
  isTracking: boolean;
  userPresent: boolean;
  msSinceTrackingChange: number;
  ledger: NudgeLedger | null | undefined;
}

export function evaluateNotTrackingNudge(input: NotTrackingNudgeInput): RuleVerdict {
  const window = scheduleWindowFor(input.schedule, input.now);
  if (!window) return notDue('no-window');
  const now = minutesOf(input.now);
  if (now < window.startMinutes || now >= window.endMinutes) return notDue('outside-window');
  if (input.isTracking) return notDue('tracking');
  if (input.msSinceTrackingChange < RECENT_TRACKING_CHANGE_MS) return notDue('recently-stopped');
  const ledger = input.ledger;
  if (ledger && ledger.dateKey === localDateKey(input.now) && ledger.count >= NUDGE_DAILY_CAP) return notDue('daily-cap');
  if (ledger && ledger.lastSentAtMs !== null && input.now.getTime() - ledger.lastSentAtMs < NUDGE_MIN_GAP_MS) {
    return notDue('too-soon');
  }
  return input.userPresent ? due(input.now) : notDue('user-away');
}

export function bumpNudgeLedger(ledger: NudgeLedger | null | undefined, dateKey: string, nowMs: number): NudgeLedger {
  const count = ledger && ledger.dateKey === dateKey ? ledger.count : 0;
  return { dateKey, count: count + 1, lastSentAtMs: nowMs };
}

/** A stored ledger (its JSON text or the object); null for anything else. */
export function parseNudgeLedger(value: unknown): NudgeLedger | null {
  let parsed = value;
  if (typeof value === 'string') {
    try {
      parsed = JSON.parse(value);
    } catch {
      return null;
    }
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return null;
  const record = parsed as Record<string, unknown>;
  if (typeof record.dateKey !== 'string') return null;
  const count = typeof record.count === 'number' ? record.count : NaN;
  if (!Number.isFinite(count)) return null;
  const last = typeof record.lastSentAtMs === 'number' && Number.isFinite(record.lastSentAtMs) ? record.lastSentAtMs : null;
  return { dateKey: record.dateKey, count: Math.max(0, Math.floor(count)), lastSentAtMs: last };
}

/** max(a, b) when a is a finite number, else b. */
export function maxWithFallback(a: number | null | undefined, b: number): number {
  return typeof a === 'number' && Number.isFinite(a) ? Math.max(a, b) : b;
}
