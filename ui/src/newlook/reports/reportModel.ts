// What the Time reports page derives from a range's records: the figures, the metric tiles, the
// day whose timeline shows, and the export's file name and outcome text. Pure.
import { dateKeyStartMs } from '../../services/dateKeys';
import type { SessionRecord } from '../../services/timeline/sessionAdapter';
import type { SessionsCsvResult } from '../../services/sessionsCsv';
import { focusSessionCounts, trendPoints } from '../home/homeModel';
import { dailySeries, formatMinutesShort, sumRecords, type Range } from '../data/rangeAggregates';
import type { MetricTone } from '../kit/controls';

export const DASH = '\u2014';
const DAY_KEY = /^\d{4}-\d{2}-\d{2}$/;
const LAST_SECOND_MS = (24 * 60 * 60 - 1) * 1000;

export interface ReportFigures {
  total: number;
  active: number;
  idle: number;
  break: number;
  billable: number;
  earnings: number;
  sessions: number;
  blockMinutes: number;
  /** Null without a daily goal. */
  goalDays: number | null;
  days: number;
  trends: { active: number[]; idle: number[]; break: number[] };
}

const finite = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const FIGURE_FIELDS = ['duration', 'active', 'idle', 'break'] as const;

// A record with a broken figure counts that figure as 0; sound records are passed as they are.
function soundRecords(records: readonly SessionRecord[]): readonly SessionRecord[] {
  let copy: SessionRecord[] | null = null;
  records.forEach((record, i) => {
    if (FIGURE_FIELDS.every((field) => Number.isFinite(record[field]))) return;
    copy ??= records.slice();
    const fixed = { ...record };
    for (const field of FIGURE_FIELDS) fixed[field] = finite(record[field]);
    copy[i] = fixed;
  });
  return copy ?? records;
}

/** The daily goal in minutes when the profile sets one above 0; this page has no default day. */
export function reportGoalMinutes(goalHours: unknown): number | null {
  const hours = finite(goalHours);
  return hours > 0 ? hours * 60 : null;
}

export function reportFigures(records: readonly SessionRecord[], range: Range, goalMinutes: number | null): ReportFigures {
  const sound = soundRecords(records.filter((record) => record.date >= range.start && record.date <= range.end));
  const totals = sumRecords(sound);
  const series = dailySeries(sound, range);
  const { count, blockMinutes } = focusSessionCounts(sound);
  return {
    total: totals.total,
    active: totals.active,
    idle: totals.idle,
    break: totals.break,
    billable: totals.billable,
    earnings: finite(totals.earnings),
    sessions: count,
    blockMinutes,
    goalDays: goalMinutes !== null && goalMinutes > 0 ? series.filter((day) => day.total >= goalMinutes).length : null,
    days: series.length,
    trends: { active: series.map((day) => day.active), idle: series.map((day) => day.idle), break: series.map((day) => day.break) },
  };
}

export interface ReportMetric {
  tone: MetricTone;
  label: string;
  value: string;
  caption: string;
  trend?: string;
  trendLabel?: string;
}

/** "8h", "7.5h": one decimal at most. */
export const goalHoursText = (goalMinutes: number): string => `${Math.round((goalMinutes / 60) * 10) / 10}h`;

const shareCaption = (part: number, total: number): string =>
  total > 0 ? `${Math.round((part / total) * 100)}% of tracked time` : 'Nothing tracked in this period';

function sessionsCaption(figures: ReportFigures): string {
  if (figures.blockMinutes > 0) return `${formatMinutesShort(figures.blockMinutes)} in sessions of 45m or more`;
  return figures.sessions > 0 ? 'No session reached 45m active yet' : 'No sessions in this period';
}

/** The tiles; null figures (records not ready yet) read as dashes with blank captions. */
export function reportMetrics(figures: ReportFigures | null, rangeLabel: string, goalMinutes: number | null): ReportMetric[] {
  const hasGoal = goalMinutes !== null && goalMinutes > 0;
  if (!figures) {
    const labels: Array<[MetricTone, string]> = [['productive', 'Active'], ['idle', 'Idle'], ['break', 'Break'], ['focus', 'Sessions']];
    if (hasGoal) labels.push(['goal', 'Goal days']);
    return labels.map(([tone, label]) => ({ tone, label, value: DASH, caption: '' }));
  }
  const trendLabel = `Daily trend, ${rangeLabel.toLowerCase()}`;
  const timed = (tone: MetricTone, label: string, minutes: number, values: number[]): ReportMetric => {
    const metric: ReportMetric = { tone, label, value: formatMinutesShort(minutes), caption: shareCaption(minutes, figures.total) };
    if (figures.days > 1) {
      metric.trend = trendPoints(values);
      metric.trendLabel = trendLabel;
    }
    return metric;
  };
  const items: ReportMetric[] = [
    timed('productive', 'Active', figures.active, figures.trends.active),
    timed('idle', 'Idle', figures.idle, figures.trends.idle),
    timed('break', 'Break', figures.break, figures.trends.break),
    { tone: 'focus', label: 'Sessions', value: String(figures.sessions), caption: sessionsCaption(figures) },
  ];
  if (hasGoal) {
    items.push({
      tone: 'goal',
      label: 'Goal days',
      value: `${figures.goalDays ?? 0} of ${figures.days}`,
      caption: `days reached your ${goalHoursText(goalMinutes)} goal`,
    });
  }
  return items;
}

/** The selected day when it lies in the range, else the range's latest day with tracked time, else none. */
export function dayToShow(selected: string | null | undefined, range: Range, records: readonly SessionRecord[]): string | null {
  if (selected && selected >= range.start && selected <= range.end) return selected;
  let latest: string | null = null;
  for (const record of records) {
    if (record.date < range.start || record.date > range.end || !(finite(record.duration) > 0)) continue;
    if (latest === null || record.date > latest) latest = record.date;
  }
  return latest;
}

/** A past day's fixed "now": the latest end of its records, else its last second. */
export function pastDayNowMs(day: string, records: readonly SessionRecord[]): number {
  let latest = -Infinity;
  for (const record of records) if (record.date === day && Number.isFinite(record.endMs) && record.endMs > latest) latest = record.endMs;
  return Number.isFinite(latest) ? latest : dateKeyStartMs(day) + LAST_SECOND_MS;
}

/** "zendaro-2026-01-05-2026-01-11.csv"; only well-formed day keys make it into the name. */
export function reportFileName(range: Range): string {
  if (!DAY_KEY.test(range.start) || !DAY_KEY.test(range.end)) return 'zendaro-report.csv';
  return `zendaro-${range.start}-${range.end}.csv`;
}

/** The toast after an export; null when the person cancelled. */
export function exportOutcomeText(result: Pick<SessionsCsvResult, 'ok' | 'cancelled' | 'rows'>): string | null {
  if (result.ok) return `Exported ${result.rows} ${result.rows === 1 ? 'session' : 'sessions'}`;
  return result.cancelled ? null : 'Could not export the report';
}
