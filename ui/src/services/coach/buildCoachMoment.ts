// The widget message of each moment, worded from one context: what the rules send, what
// Settings shows under each moment and what "Try it" puts on the candle.

import { checkInQuestion } from '../checkIns/checkInPrompts';
import { widgetDefaultTtlMs, type WidgetAction, type WidgetMessage, type WidgetMomentId, type WidgetPriority } from '../widget/widgetChannel';
import { copyText, cutName, goalTotalText, awayText, projectName, totalText, type MomentCopyKind } from './coachCopy';

export interface CoachMomentContext {
  project?: string | null;
  otherProject?: string | null;
  app?: string | null;
  todaySeconds?: number;
  goalSeconds?: number;
  sessionSeconds?: number;
  activePercent?: number;
  awaySeconds?: number;
  weekSeconds?: number | null;
  weekDays?: number | null;
  /** Seconds per day, Monday first, with today's index. */
  weekByDay?: { seconds: number[]; today: number; letters?: string } | null;
  checkInSinceMs?: number | null;
  timeFormat?: string | null;
  now?: number;
  /** The rotation counter of the moment's copy kind; none takes the first line. */
  counter?: number;
}

export const CHECK_IN_LOOKBACK_MS = 15 * 60_000;
export const DEFAULT_AWAY_SECONDS = 360;
export const DEFAULT_SUGGESTED_APP = 'VS Code';
const APP_NAME_LIMIT = 12;

const action = (id: string, label: string, primary = false): WidgetAction => (primary ? { id, label, tone: 'primary' } : { id, label });

export const coachActions = {
  checkIn: [action('checkin-skip', 'Skip'), action('checkin-switch', 'Switch'), action('checkin-note', 'Pin note', true)],
  notTracking: [action('nudge-pick', 'Pick project'), action('nudge-start', 'Start', true)],
  idleReturn: [action('idle-keep', 'Keep'), action('idle-discard', 'Discard')],
  appSuggestion: [action('suggest-switch', 'Switch', true), action('suggest-not-now', 'Not now'), action('suggest-mute', 'Mute')],
  idle: [action('idle-start-break', 'Break')],
  breakOver: [action('break-extend', '+10 min')],
} as const satisfies Record<string, readonly WidgetAction[]>;

/** The copy kind a moment's line comes from, for the rotation and the chime. */
export const momentCopyKind: Partial<Record<WidgetMomentId, MomentCopyKind>> = {
  'not-tracking': 'not-tracking-nudge',
  'idle-return-offer': 'idle-return-offer',
  'app-suggest': 'app-suggest',
  idle: 'idle',
  'break-over': 'break-over',
  'autostart-lit': 'autostart-lit',
  'session-hour': 'session-hour',
  'break-started': 'break-started',
  'break-left': 'break-left',
  'goal-halfway': 'goal-halfway',
  'goal-reached': 'goal-reached',
  'goal-exceeded': 'goal-exceeded',
  'pacing-behind': 'pacing-behind',
  'schedule-not-tracking': 'schedule-not-tracking',
  'working-glance': 'working-glance',
};

interface Shape {
  priority: WidgetPriority;
  text: string;
  actions?: readonly WidgetAction[];
  ttlMs?: number;
}

const num = (value: number | null | undefined, fallback = 0) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);
const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

function shapeOf(moment: WidgetMomentId, c: CoachMomentContext): Shape {
  const project = projectName(c.project);
  const other = projectName(c.otherProject || c.project);
  const today = num(c.todaySeconds);
  const session = num(c.sessionSeconds);
  const copy = (kind: MomentCopyKind, values = {}) => copyText(kind, values, c.counter);
  const now = num(c.now, Date.now());
  switch (moment) {
    case 'check-in': {
      const since = typeof c.checkInSinceMs === 'number' && Number.isFinite(c.checkInSinceMs) ? c.checkInSinceMs : now - CHECK_IN_LOOKBACK_MS;
      return { priority: 'check-in', text: checkInQuestion(since, c.timeFormat), actions: coachActions.checkIn };
    }
    case 'not-tracking':
      return { priority: 'coach', text: copy('not-tracking-nudge'), actions: coachActions.notTracking, ttlMs: 30_000 };
    case 'idle-return-offer':
      return { priority: 'idle-return', text: copy('idle-return-offer', { away: awayText(num(c.awaySeconds, DEFAULT_AWAY_SECONDS)) }), actions: coachActions.idleReturn };
    case 'app-suggest':
      return {
        priority: 'app-suggest',
        text: copy('app-suggest', { app: cutName(c.app || DEFAULT_SUGGESTED_APP, APP_NAME_LIMIT), project: other }),
        actions: coachActions.appSuggestion,
      };
    case 'idle':
      return { priority: 'coach', text: copy('idle'), actions: coachActions.idle, ttlMs: 8000 };
    case 'break-over':
      return { priority: 'coach', text: copy('break-over', { project }), actions: coachActions.breakOver, ttlMs: 12_000 };
    case 'autostart-lit':
      return { priority: 'autostart', text: copy('autostart-lit', { project }) };
    case 'session-hour':
      return { priority: 'coach', text: copy('session-hour', { hours: Math.max(1, Math.floor(session / 3600)), project }) };
    case 'break-started':
      return { priority: 'coach', text: copy('break-started') };
    case 'break-left':
      return { priority: 'coach', text: copy('break-left', { minutes: 2 }) };
    case 'goal-halfway':
      return { priority: 'coach', text: copy('goal-halfway') };
    case 'goal-reached':
      return { priority: 'coach', text: copy('goal-reached', { total: goalTotalText(Math.max(today, num(c.goalSeconds))) }) };
    case 'goal-exceeded':
      return { priority: 'coach', text: copy('goal-exceeded') };
    case 'pacing-behind':
      return { priority: 'coach', text: copy('pacing-behind'), ttlMs: 20_000 };
    case 'schedule-not-tracking':
      return { priority: 'coach', text: copy('schedule-not-tracking'), ttlMs: 20_000 };
    case 'working-glance':
      return { priority: 'coach', text: copy('working-glance', { project, total: totalText(today) }) };
    case 'reset': {
      const n = Math.max(1, Math.round(session / 60));
      return {
        priority: 'coach',
        text: `${plural(n, 'minute', 'minutes')} in. Short break?`,
        actions: [action('idle-start-break', 'Break', true), action('keep-going', 'Keep going')],
        ttlMs: 60_000,
      };
    }
    case 'block-done':
      return { priority: 'coach', text: 'Focus block done. Nice.' };
    case 'end-of-day': {
      const active = Math.round(Math.min(100, Math.max(0, num(c.activePercent))));
      return { priority: 'coach', text: `${totalText(today)} today, ${active}% active.`, ttlMs: 20_000 };
    }
    case 'week': {
      const known = typeof c.weekSeconds === 'number' && Number.isFinite(c.weekSeconds) && typeof c.weekDays === 'number' && Number.isFinite(c.weekDays);
      const text = known
        ? `${totalText(c.weekSeconds!)} this week across ${plural(c.weekDays!, 'day', 'days')}.`
        : `${totalText(today)} today. Your week is on the Dashboard.`;
      return { priority: 'coach', text, ttlMs: 20_000 };
    }
    case 'block-start':
      return {
        priority: 'autostart',
        text: `Deep work on ${project} starts now.`,
        actions: [action('light', 'Light it', true), action('not-now', 'Not now')],
        ttlMs: 60_000,
      };
    case 'block-over':
      return {
        priority: 'coach',
        text: `Block over. Next up: ${other}.`,
        actions: [action('switch', 'Switch', true), action('keep-going', 'Keep going')],
        ttlMs: 45_000,
      };
    case 'estimate':
      return { priority: 'coach', text: `Past the 1h estimate on ${project}.` };
    case 'meeting':
      return {
        priority: 'check-in',
        text: 'Team sync in 2 min.',
        actions: [action('track', 'Track', true), action('not-now', 'Not now')],
        ttlMs: 60_000,
      };
  }
}

/** The moment's message: priority, line, actions and lifetime (the priority's own when unstated). */
export function buildCoachMoment(moment: WidgetMomentId, context: CoachMomentContext = {}): WidgetMessage {
  const shape = shapeOf(moment, context);
  const message: WidgetMessage = {
    moment,
    priority: shape.priority,
    text: shape.text,
    actions: shape.actions ? shape.actions.map((a) => ({ ...a })) : [],
    ttlMs: shape.ttlMs ?? widgetDefaultTtlMs[shape.priority],
  };
  const week = context.weekByDay;
  if (moment === 'week' && week && Array.isArray(week.seconds) && week.seconds.length === 7) {
    message.week = { seconds: [...week.seconds], today: week.today, ...(week.letters ? { letters: week.letters } : {}) };
  }
  return message;
}

/** The same message marked as a preview (Settings, "Try it"). */
export function buildCoachMomentPreview(moment: WidgetMomentId, context: CoachMomentContext = {}): WidgetMessage {
  return { ...buildCoachMoment(moment, context), preview: true };
}
