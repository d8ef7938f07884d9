// The quarter-hour math behind every gesture and placement in the calendar's time field: pointer
// positions to minutes, snapped ranges, overlap between planned items, the free hour for a new
// block, stored times, the visible hour window and the lanes of planned items. Pure: no state, no
// command.
import { assignLanes } from '../../services/timeline/sessionSegmentation';
import { addDaysToKey, dateKeyStartMs, dateKeyToDate } from '../../services/dateKeys';

export const SNAP_MINUTES = 15;
export const MIN_PLAN_MINUTES = 15;
export const DEFAULT_PLAN_MINUTES = 60;
export const CLICK_SLOP_PX = 4;
export const MIN_VISIBLE_HOURS = 9;
export const FIELD_HEIGHT_PX = 608;
export const MIN_CARD_PX = 28;
export const CARD_GAP_PX = 4;
/** 09:00 to 17:00: the hour window when no work-schedule window applies. */
export const DEFAULT_HOUR_WINDOW = { startMinutes: 540, endMinutes: 1020 } as const;
export const TIME_BAR_MARGIN_MINUTES = 120;
export const TIME_BAR_MIN_MINUTES = 360;

const DAY_MINUTES = 1440;
const MINUTE_MS = 60_000;
// A pointer offset turned back into minutes carries float noise (10:15 reads 614.9999…); without
// this a snap would drop a whole quarter on an exact boundary.
const SNAP_EPSILON = 1e-9;

export interface MinuteRange {
  startMinute: number;
  endMinute: number;
}

export interface TimeFrame {
  startHour: number;
  endHour: number;
  span: number;
  height: number;
}

export interface PlanTimes {
  startTime: string;
  endTime: string;
}

export type OverlapKind = 'create' | 'move' | 'resize-start' | 'resize-end';
export type TimeBarEdge = 'start' | 'end' | 'move';

export interface Occupancy {
  startMinute: number;
  wallMinutes: number;
}

export interface ScheduleWindow {
  startMinutes: number;
  endMinutes: number;
}

export interface PlanLayout<T> {
  item: T;
  range: MinuteRange;
  startMs: number;
  endMs: number;
  lane: number;
  lanes: number;
  top: number;
  height: number;
}

export interface Box {
  top: number;
  height: number;
}

// Halves go up, so -7.5 snaps to -0 and is written as 0.
export const roundMinute = (m: number): number => Math.round(m / SNAP_MINUTES) * SNAP_MINUTES + 0;
export const floorMinute = (m: number): number => Math.floor(m / SNAP_MINUTES + SNAP_EPSILON) * SNAP_MINUTES + 0;
export const ceilMinute = (m: number): number => Math.ceil(m / SNAP_MINUTES - SNAP_EPSILON) * SNAP_MINUTES + 0;

const clamp = (v: number, lo: number, hi: number): number => Math.min(hi, Math.max(lo, v));
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

const frameStart = (frame: TimeFrame): number => frame.startHour * 60;
const frameEnd = (frame: TimeFrame): number => frame.endHour * 60;

/** Pixels a minute; 0 for a frame without height, so nothing divides by it. */
export function pixelsPerMinute(frame: TimeFrame): number {
  const ppm = frame.height / Math.max(1, frame.span);
  return finite(ppm) && ppm > 0 ? ppm : 0;
}

export function minuteAtY(y: number, frame: TimeFrame): number {
  const ppm = pixelsPerMinute(frame);
  if (ppm === 0) return frameStart(frame);
  return frameStart(frame) + clamp(finite(y) ? y : 0, 0, frame.height) / ppm;
}

export function rangeFromDrag(y0: number, y1: number, frame: TimeFrame): MinuteRange {
  const click = !(Math.abs(y1 - y0) >= CLICK_SLOP_PX);
  const a = minuteAtY(Math.min(y0, y1), frame);
  const b = minuteAtY(Math.max(y0, y1), frame);
  const lo = frameStart(frame);
  const hi = frameEnd(frame);
  let start = floorMinute(a);
  let end = click ? start + DEFAULT_PLAN_MINUTES : Math.max(ceilMinute(b), start + MIN_PLAN_MINUTES);
  if (end > hi) {
    const length = end - start;
    end = hi;
    start = click ? Math.max(lo, end - length) : Math.max(lo, Math.min(start, end - MIN_PLAN_MINUTES));
  }
  start = Math.max(lo, start);
  return { startMinute: start, endMinute: end };
}

export function moveRange(range: MinuteRange, deltaMinutes: number, frame: TimeFrame): MinuteRange {
  const length = range.endMinute - range.startMinute;
  const lo = frameStart(frame);
  const start = clamp(roundMinute(range.startMinute + deltaMinutes), lo, Math.max(lo, frameEnd(frame) - length));
  return { startMinute: start, endMinute: start + length };
}

export function resizeRangeEnd(range: MinuteRange, deltaMinutes: number, frame: TimeFrame): MinuteRange {
  const shortest = range.startMinute + MIN_PLAN_MINUTES;
  const end = clamp(roundMinute(range.endMinute + deltaMinutes), shortest, Math.max(shortest, frameEnd(frame)));
  return { startMinute: range.startMinute, endMinute: end };
}

export function resizeRangeStart(range: MinuteRange, deltaMinutes: number, frame: TimeFrame): MinuteRange {
  const latest = range.endMinute - MIN_PLAN_MINUTES;
  const start = clamp(roundMinute(range.startMinute + deltaMinutes), Math.min(frameStart(frame), latest), latest);
  return { startMinute: start, endMinute: range.endMinute };
}

/** Touching ranges do not overlap. */
const overlaps = (a: MinuteRange, b: MinuteRange): boolean => a.startMinute < b.endMinute && b.startMinute < a.endMinute;

const longEnough = (range: MinuteRange): MinuteRange | null =>
  range.endMinute - range.startMinute >= MIN_PLAN_MINUTES ? range : null;

function nearestGap(candidate: MinuteRange, sorted: readonly MinuteRange[]): MinuteRange | null {
  const length = candidate.endMinute - candidate.startMinute;
  const gaps: Array<[number, number]> = [];
  let reach = -Infinity;
  for (const other of sorted) {
    gaps.push([reach, other.startMinute]);
    reach = Math.max(reach, other.endMinute);
  }
  gaps.push([reach, Infinity]);
  let best: number | null = null;
  for (const [from, to] of gaps) {
    if (!(to - from >= length)) continue;
    const position = Math.min(Math.max(candidate.startMinute, from), to - length);
    // Strictly nearer only: on equal distance the earlier gap keeps its place.
    if (best === null || Math.abs(position - candidate.startMinute) < Math.abs(best - candidate.startMinute)) best = position;
  }
  return best === null ? null : { startMinute: best, endMinute: best + length };
}

export function resolvePlanOverlap(kind: OverlapKind, candidate: MinuteRange, others: readonly MinuteRange[]): MinuteRange | null {
  const sorted = [...others].sort((a, b) => a.startMinute - b.startMinute);
  if (!sorted.some((other) => overlaps(candidate, other))) return candidate;
  switch (kind) {
    case 'resize-end': {
      const next = sorted.find((other) => other.endMinute > candidate.startMinute);
      if (!next || next.startMinute < candidate.startMinute) return null;
      return longEnough({ startMinute: candidate.startMinute, endMinute: Math.min(candidate.endMinute, next.startMinute) });
    }
    case 'resize-start': {
      const previous = [...sorted].reverse().find((other) => other.startMinute < candidate.endMinute);
      if (!previous || previous.endMinute > candidate.endMinute) return null;
      return longEnough({ startMinute: Math.max(candidate.startMinute, previous.endMinute), endMinute: candidate.endMinute });
    }
    case 'create': {
      const holder = sorted.find((other) => other.startMinute <= candidate.startMinute && candidate.startMinute < other.endMinute);
      const start = holder ? holder.endMinute : candidate.startMinute;
      const next = sorted.find((other) => other.startMinute >= start);
      return longEnough({ startMinute: start, endMinute: next ? Math.min(candidate.endMinute, next.startMinute) : candidate.endMinute });
    }
    case 'move':
      return nearestGap(candidate, sorted);
  }
}

/** Wall-clock minutes: minute 600 is 10:00 local even on a day the clocks change. '' when the day or minute cannot be read. */
export function minuteToIso(dayKey: string, minute: number): string {
  const date = dateKeyToDate(dayKey);
  if (!finite(minute) || Number.isNaN(date.getTime())) return '';
  date.setMinutes(roundMinute(minute));
  return Number.isNaN(date.getTime()) ? '' : date.toISOString();
}

/** Elapsed minutes since the day's local midnight (NaN when either cannot be read). */
export function isoToMinute(iso: string, dayKey: string): number {
  return (Date.parse(iso) - dateKeyStartMs(dayKey)) / MINUTE_MS;
}

export function itemRange(item: PlanTimes, dayKey: string): MinuteRange {
  const midnight = dateKeyStartMs(dayKey);
  const { startMs, endMs } = instantsOf(item);
  return { startMinute: (startMs - midnight) / MINUTE_MS, endMinute: (endMs - midnight) / MINUTE_MS };
}

interface Instants {
  startTime: string;
  endTime: string;
  startMs: number;
  endMs: number;
}

// A week of a year's plan asks every item of the year for its instants seven times per change;
// parsing once per item (again when its times change) keeps that inside a frame.
const parsed = new WeakMap<PlanTimes, Instants>();

function instantsOf(item: PlanTimes): Instants {
  const held = parsed.get(item);
  if (held && held.startTime === item.startTime && held.endTime === item.endTime) return held;
  const fresh = { startTime: item.startTime, endTime: item.endTime, startMs: Date.parse(item.startTime), endMs: Date.parse(item.endTime) };
  parsed.set(item, fresh);
  return fresh;
}

/** The items touching the day, by the text of their start; an item whose times cannot be read is on no day. */
export function itemsOfDay<T extends PlanTimes>(items: readonly T[], dayKey: string): T[] {
  const from = dateKeyStartMs(dayKey);
  const to = dateKeyStartMs(addDaysToKey(dayKey, 1));
  return items
    .filter((item) => {
      const { startMs, endMs } = instantsOf(item);
      return startMs < to && endMs > from;
    })
    .sort((a, b) => (a.startTime < b.startTime ? -1 : a.startTime > b.startTime ? 1 : 0));
}

export function plannedMinutesOfDay(items: readonly PlanTimes[], dayKey: string): number {
  let total = 0;
  for (const item of itemsOfDay(items, dayKey)) {
    const range = itemRange(item, dayKey);
    total += Math.max(0, Math.min(DAY_MINUTES, range.endMinute) - Math.max(0, range.startMinute));
  }
  return total;
}

/** Pixels from the field's top to minute m, held inside the frame. */
function yOf(m: number, frame: TimeFrame): number {
  return clamp(finite(m) ? m - frameStart(frame) : 0, 0, Math.max(0, frame.span)) * pixelsPerMinute(frame);
}

export function layoutPlanItems<T extends PlanTimes>(items: readonly T[], dayKey: string, frame: TimeFrame): Array<PlanLayout<T>> {
  const ppm = pixelsPerMinute(frame);
  const entries = itemsOfDay(items, dayKey).map((item) => {
    const { startMs, endMs } = instantsOf(item);
    return { item, range: itemRange(item, dayKey), startMs, endMs };
  });
  // Items too short to be drawn apart still share lanes.
  const minDurationMs = ppm > 0 ? ((MIN_CARD_PX + CARD_GAP_PX) / ppm) * MINUTE_MS : 0;
  return assignLanes(entries, { minDurationMs }).map(({ item, range, startMs, endMs, lane, lanes }) => {
    const top = yOf(range.startMinute, frame);
    const height = Math.min(frame.height, Math.max(MIN_CARD_PX, yOf(range.endMinute, frame) - top - CARD_GAP_PX));
    return { item, range, startMs, endMs, lane, lanes, top: Math.max(0, Math.min(top, frame.height - height)), height };
  });
}

/** A draft or a dragged range: drawn where it is, uncapped. */
export function rangeBox(range: MinuteRange, frame: TimeFrame): Box {
  const top = yOf(range.startMinute, frame);
  return { top, height: Math.max(MIN_CARD_PX, yOf(range.endMinute, frame) - top - CARD_GAP_PX) };
}

export function findFreeSlot(items: readonly PlanTimes[], dayKey: string, frame: TimeFrame, nowMinute: number | null | undefined): MinuteRange {
  const ranges = itemsOfDay(items, dayKey).map((item) => itemRange(item, dayKey));
  const lo = frameStart(frame);
  const hi = frameEnd(frame);
  let r = finite(nowMinute) ? Math.max(lo, ceilMinute(nowMinute)) : lo;
  while (r + DEFAULT_PLAN_MINUTES <= hi && ranges.some((range) => range.startMinute < r + DEFAULT_PLAN_MINUTES && range.endMinute > r)) {
    r += SNAP_MINUTES;
  }
  // A full frame gives its last hour, overlapping what is there.
  if (r + DEFAULT_PLAN_MINUTES > hi) r = Math.max(lo, hi - DEFAULT_PLAN_MINUTES);
  return { startMinute: r, endMinute: r + DEFAULT_PLAN_MINUTES };
}

/** The visible hour window; occupancies or windows that cannot be read count as absent. */
export function timeFrame(occupancies: readonly Occupancy[], scheduleWindows: ReadonlyArray<ScheduleWindow | null | undefined>): TimeFrame {
  const windows = scheduleWindows.filter((w): w is ScheduleWindow => Boolean(w) && finite(w!.startMinutes) && finite(w!.endMinutes));
  let lo: number = windows.length ? Math.min(...windows.map((w) => w.startMinutes)) : DEFAULT_HOUR_WINDOW.startMinutes;
  let hi: number = windows.length ? Math.max(...windows.map((w) => w.endMinutes)) : DEFAULT_HOUR_WINDOW.endMinutes;
  for (const occupancy of occupancies) {
    if (!finite(occupancy.startMinute) || !finite(occupancy.wallMinutes)) continue;
    lo = Math.min(lo, occupancy.startMinute);
    hi = Math.max(hi, occupancy.startMinute + occupancy.wallMinutes);
  }
  let startHour = clamp(Math.floor(lo / 60), 0, 23);
  let endHour = Math.min(24, Math.max(startHour + 1, Math.ceil(hi / 60)));
  if (endHour - startHour < MIN_VISIBLE_HOURS) {
    endHour = Math.min(24, startHour + MIN_VISIBLE_HOURS);
    startHour = Math.max(0, endHour - MIN_VISIBLE_HOURS);
  }
  const hours = endHour - startHour;
  return { startHour, endHour, span: hours * 60, height: Math.round((FIELD_HEIGHT_PX * hours) / MIN_VISIBLE_HOURS) };
}

/** The editor's time bar: the range with two hours either side in whole hours, at least six hours long. */
export function timeBarWindow(range: MinuteRange): MinuteRange {
  const readable = finite(range.startMinute) && finite(range.endMinute);
  const from = readable ? range.startMinute : DEFAULT_HOUR_WINDOW.startMinutes;
  const to = readable ? range.endMinute : DEFAULT_HOUR_WINDOW.endMinutes;
  let start = Math.max(0, Math.floor((from - TIME_BAR_MARGIN_MINUTES) / 60) * 60);
  let end = Math.min(DAY_MINUTES, Math.ceil((to + TIME_BAR_MARGIN_MINUTES) / 60) * 60);
  while (end - start < TIME_BAR_MIN_MINUTES && (start > 0 || end < DAY_MINUTES)) {
    if (start > 0) start -= 60;
    if (end - start < TIME_BAR_MIN_MINUTES && end < DAY_MINUTES) end += 60;
  }
  return { startMinute: start, endMinute: end };
}

export function timeBarRange(range: MinuteRange, edge: TimeBarEdge, minute: number, window: MinuteRange): MinuteRange {
  if (!finite(minute)) return range;
  const m = roundMinute(minute);
  if (edge === 'start') {
    return { startMinute: Math.max(window.startMinute, Math.min(m, range.endMinute - MIN_PLAN_MINUTES)), endMinute: range.endMinute };
  }
  if (edge === 'end') {
    return { startMinute: range.startMinute, endMinute: Math.min(window.endMinute, Math.max(m, range.startMinute + MIN_PLAN_MINUTES)) };
  }
  const length = range.endMinute - range.startMinute;
  const start = Math.max(window.startMinute, Math.min(m, window.endMinute - length));
  return { startMinute: start, endMinute: start + length };
}
