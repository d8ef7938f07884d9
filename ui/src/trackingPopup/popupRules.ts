// The popup's pure rules: the project list, what it shows as current, its looks, the candle's
// stage, the day ring and the focus cycle arcs, and the order of a size change.

import type { Project } from '../services/localDb';
import type { ActivityStatus } from '../services/tracking/activityStatus';

export const SELECT_PROJECT_TEXT = 'Select Project';
export const DEFAULT_PROJECT_COLOR = '#C77D4C';
export const DEFAULT_GOAL_HOURS = 8;

export interface PopupProjectItem {
  value: string;
  label: string;
  color: string;
  timeToday: number;
}

const HIDDEN_STATUSES = new Set(['archived', 'completed']);

export function popupProjectItems(projects: readonly Project[], totals: Readonly<Record<string, number>>): PopupProjectItem[] {
  return projects
    .filter((p) => !HIDDEN_STATUSES.has(p.status))
    .map((p) => ({ value: p.id, label: p.name, color: p.color || DEFAULT_PROJECT_COLOR, timeToday: totals[p.id] ?? 0 }));
}

export interface PopupCurrentProject {
  id: string | null;
  name: string;
  color: string;
  timeToday: number;
}

/** The context's active project, else the first item of the list. */
export function currentProjectOf(active: Project | null, items: readonly PopupProjectItem[], totals: Readonly<Record<string, number>>): PopupCurrentProject {
  if (active) {
    return { id: active.id, name: active.name || SELECT_PROJECT_TEXT, color: active.color || DEFAULT_PROJECT_COLOR, timeToday: totals[active.id] ?? 0 };
  }
  const first = items[0];
  if (first) return { id: first.value, name: first.label || SELECT_PROJECT_TEXT, color: first.color, timeToday: first.timeToday };
  return { id: null, name: SELECT_PROJECT_TEXT, color: DEFAULT_PROJECT_COLOR, timeToday: 0 };
}

export function goalHoursOf(dailyGoalHours: number | null | undefined): number {
  return typeof dailyGoalHours === 'number' && Number.isFinite(dailyGoalHours) ? dailyGoalHours : DEFAULT_GOAL_HOURS;
}

export interface PopupLookInput {
  isTracking: boolean;
  focusActive: boolean;
  focusOnBreak: boolean;
  activityStatus: ActivityStatus;
  totalSeconds: number;
  goalHours: number;
}

export interface PopupLooks {
  idle: boolean;
  onBreak: boolean;
  away: boolean;
  candleLit: boolean;
  goalReached: boolean;
  /** Whether an idle-return offer may show. */
  offerAllowed: boolean;
}

export function popupLooks(i: PopupLookInput): PopupLooks {
  const idle = !i.isTracking && !i.focusActive;
  const onBreak = i.isTracking && i.focusActive && i.focusOnBreak;
  const away = i.isTracking && !onBreak && (i.activityStatus === 'idle' || i.activityStatus === 'away');
  return {
    idle,
    onBreak,
    away,
    candleLit: i.isTracking && !away && !onBreak,
    goalReached: i.goalHours > 0 && i.totalSeconds >= i.goalHours * 3600,
    offerAllowed: !idle && !onBreak,
  };
}

export function statusText(looks: PopupLooks, isTracking: boolean): string {
  if (!isTracking) return 'Not tracking';
  if (looks.onBreak) return 'On a break';
  if (looks.away) return 'Away';
  return 'Live session';
}

export const MAX_CANDLE_STAGE = 12;

export function candleStage(override: number | null, totalSeconds: number, goalHours: number): number {
  if (override !== null && Number.isFinite(override)) return override;
  if (!(goalHours > 0)) return 1;
  const share = Math.max(0, totalSeconds) / (goalHours * 3600);
  return Math.min(MAX_CANDLE_STAGE, Math.max(1, Math.floor(share * MAX_CANDLE_STAGE) + 1));
}

export type RingPartKind = 'productive' | 'idle' | 'break';

export interface RingArc<K extends string = string> {
  kind: K;
  /** Degrees clockwise from the top. */
  start: number;
  end: number;
}

export interface RingPart extends RingArc<RingPartKind> {
  seconds: number;
}

const MIN_PART_DEGREES = 0.6;
const HALF_GAP_DEGREES = 0.75;

export function dayRingParts(totals: { productive: number; idle: number; breakTime: number }, goalHours: number): RingPart[] {
  const values: Array<[RingPartKind, number]> = [
    ['productive', Math.max(0, totals.productive || 0)],
    ['idle', Math.max(0, totals.idle || 0)],
    ['break', Math.max(0, totals.breakTime || 0)],
  ];
  const sum = values.reduce((acc, [, v]) => acc + v, 0);
  const scale = Math.max(Math.max(0, goalHours) * 3600, sum);
  if (scale <= 0 || sum <= 0) return [];
  const parts: RingPart[] = [];
  let at = 0;
  for (const [kind, seconds] of values) {
    const length = (seconds / scale) * 360;
    if (length >= MIN_PART_DEGREES) parts.push({ kind, seconds, start: at, end: at + length });
    at += length;
  }
  if (parts.length < 2) return parts;
  const full = sum >= scale;
  return parts.map((part, index) => {
    const cut = Math.min(HALF_GAP_DEGREES, (part.end - part.start) / 4);
    const meetsBefore = index > 0 || full;
    const meetsAfter = index < parts.length - 1 || full;
    return { ...part, start: part.start + (meetsBefore ? cut : 0), end: part.end - (meetsAfter ? cut : 0) };
  });
}

export interface CycleArc extends RingArc<'focus' | 'break'> {
  /** Where the fill ends; equal to start when nothing is filled. */
  fillEnd: number;
  minutes: number;
}

const CYCLE_HALF_SPAN = 140;

/** The focus arc runs from -140° to the split, the break arc on to +140°. */
export function focusCycleArcs(focusMinutes: number, breakMinutes: number, focusProgress: number, breakProgress: number): CycleArc[] {
  const f = Math.max(0, focusMinutes || 0);
  const b = Math.max(0, breakMinutes || 0);
  const split = -CYCLE_HALF_SPAN + (2 * CYCLE_HALF_SPAN * f) / Math.max(1, f + b);
  const arc = (kind: 'focus' | 'break', from: number, to: number, progress: number, minutes: number): CycleArc => {
    const length = to - from;
    const inset = Math.min(2.4, 0.2 * length);
    const start = from + inset;
    const end = to - inset;
    const p = Number.isFinite(progress) ? Math.min(1, Math.max(0, progress)) : 0;
    return { kind, start, end, fillEnd: Math.min(end, start + length * p), minutes };
  };
  return [arc('focus', -CYCLE_HALF_SPAN, split, focusProgress, f), arc('break', split, CYCLE_HALF_SPAN, breakProgress, b)];
}

export type SizeStep = 'resize' | 'zoom';

/** Growing resizes before zooming, shrinking zooms first, so the page never overflows the window. */
export function sizeChangeSteps(fromScale: number, toScale: number): SizeStep[] {
  if (toScale === fromScale) return [];
  return toScale > fromScale ? ['resize', 'zoom'] : ['zoom', 'resize'];
}

export const POPUP_SCALES: Record<string, number> = { s: 0.9, m: 1, l: 1.12 };

export function popupScale(preference: string | null | undefined): number {
  return POPUP_SCALES[preference ?? ''] ?? 1;
}

export const DISCARD_KEEPS_TIMER_TEXT = 'Drops it from today. The timer keeps going.';
export const DISCARD_STOPS_TIMER_TEXT = 'Drops it from today and stops the timer.';

export function discardTooltip(resumeAfterIdle: boolean | null | undefined): string {
  return resumeAfterIdle === false ? DISCARD_STOPS_TIMER_TEXT : DISCARD_KEEPS_TIMER_TEXT;
}
