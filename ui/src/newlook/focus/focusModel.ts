// What the Focus & productivity page draws from a period's concept score: the trend's geometry,
// the hour bars, the heatmap's averages and the context timeline's last visits. Pure.
import { dateKeyList, weekdayIndexMondayFirst } from '../../services/dateKeys';
import type { AppVisit, DayScore } from '../../services/insights';
import { formatDayLabel, type Range } from '../data/rangeAggregates';

export const RING_RADIUS = 64;
export const RING_CIRCUMFERENCE = 402.13;
export const TREND_WIDTH = 500;
export const TREND_HEIGHT = 102;
export const TREND_GRID = [4, 49, 94] as const;
export const TRACE_SHOWN = 7;
const EN_DASH = '\u2013';

export interface TrendPoint {
  date: string;
  x: number;
  /** Null for a day without tracked time. */
  y: number | null;
  score: number | null;
}

export const trendX = (i: number, n: number): number => (n <= 1 ? 10 + 480 / 2 : 10 + (i / (n - 1)) * 480);
export const trendY = (score: number): number => 4 + ((100 - score) / 100) * 90;

export function trendPoints(days: readonly Pick<DayScore, 'date' | 'score'>[]): TrendPoint[] {
  return days.map((day, i) => ({
    date: day.date,
    x: trendX(i, days.length),
    y: day.score === null ? null : trendY(day.score),
    score: day.score,
  }));
}

/** The line's "x,y" pairs through the scored days only. */
export const trendLine = (points: readonly TrendPoint[]): string =>
  points.filter((point) => point.y !== null).map((point) => `${round1(point.x)},${round1(point.y!)}`).join(' ');

const round1 = (n: number) => Math.round(n * 10) / 10;

export const trackedDaysText = (n: number): string => `${n} ${n === 1 ? 'tracked day' : 'tracked days'}`;

/** "5 Jan – 11 Jan 2026", or "11 Jan 2026" for one day. */
export function focusRangeText(range: Range): string {
  const end = formatDayLabel(range.end, { day: 'numeric', month: 'short', year: 'numeric' });
  return range.start === range.end ? end : `${formatDayLabel(range.start)} ${EN_DASH} ${end}`;
}

/** "8-hour", "7.5-hour". */
export const goalHourWord = (goalMinutes: number): string => `${Math.round((goalMinutes / 60) * 10) / 10}-hour`;

/** Per hour, the period's active minutes summed over the weekdays. */
export const hourColumns = (buckets: readonly (readonly number[])[]): number[] =>
  Array.from({ length: 24 }, (_, hour) => buckets.reduce((sum, day) => sum + (day[hour] ?? 0), 0));

/** A bar's height in percent: at least 4, else its share of the largest. */
export function barHeights(values: readonly number[]): number[] {
  const top = Math.max(0, ...values);
  return values.map((value) => Math.max(4, top > 0 ? (value / top) * 100 : 0));
}

/** Per weekday (Monday first) and hour: the bucket minutes over that weekday's days in the range, rounded. */
export function focusHeatValues(buckets: readonly (readonly number[])[], range: Range): number[][] {
  const days = new Array<number>(7).fill(0);
  for (const key of dateKeyList(range.start, range.end)) days[weekdayIndexMondayFirst(key)]! += 1;
  return Array.from({ length: 7 }, (_, weekday) =>
    Array.from({ length: 24 }, (_, hour) => (days[weekday]! > 0 ? Math.round((buckets[weekday]?.[hour] ?? 0) / days[weekday]!) : 0)),
  );
}

export interface ContextTrace {
  shown: AppVisit[];
  /** "5 earlier visits that day", or null with 7 visits or fewer. */
  earlier: string | null;
}

export function contextTrace(visits: readonly AppVisit[]): ContextTrace {
  const hidden = Math.max(0, visits.length - TRACE_SHOWN);
  return {
    shown: visits.slice(hidden),
    earlier: hidden > 0 ? `${hidden} earlier ${hidden === 1 ? 'visit' : 'visits'} that day` : null,
  };
}

export const visitKindText = (kind: AppVisit['kind']): string =>
  kind === 'context' ? 'New context' : kind === 'supporting' ? 'Supporting handoff' : 'Session begins';
