// Pure sums over the session records of a date range: totals and earnings, app minutes, daily and
// hourly series, the weekday-by-hour matrix and its peak, and the short texts the pages print.
import {
  addDaysToKey,
  dateKeyList,
  dateKeyNoon,
  todayKey,
  weekdayIndexMondayFirst,
} from '../../services/dateKeys';
import { appDisplayName } from '../../services/timeline/apps';
import type { SessionRecord } from '../../services/timeline/sessionAdapter';
import { UNASSIGNED_PROJECT_ID } from '../../services/timeline/sessionAdapter';
import { billableMinutes, getAllProjects, projectById } from './projectModel';

export interface Range {
  start: string;
  end: string;
}

export interface RangePreset extends Range {
  key: string;
  label: string;
  days: string[];
}

export const RANGE_PRESETS = [
  { key: 'last7', label: 'Last 7 days' },
  { key: 'last28', label: 'Last 28 days' },
  { key: 'week', label: 'This week' },
  { key: 'month', label: 'This month' },
  { key: 'today', label: 'Today' },
] as const;

export type RangePresetKey = (typeof RANGE_PRESETS)[number]['key'];

export const currentDayKey = (): string => todayKey();

export function resolveRangePreset(key: string = 'last7', today: string = currentDayKey()): RangePreset {
  const preset = RANGE_PRESETS.find((p) => p.key === key) ?? RANGE_PRESETS[0];
  let start: string;
  switch (preset.key) {
    case 'today':
      start = today;
      break;
    case 'week':
      start = addDaysToKey(today, -weekdayIndexMondayFirst(today));
      break;
    case 'month':
      start = `${today.slice(0, 8)}01`;
      break;
    case 'last28':
      start = addDaysToKey(today, -27);
      break;
    default:
      start = addDaysToKey(today, -6);
  }
  return { key: preset.key, label: preset.label, start, end: today, days: dateKeyList(start, today) };
}

export function formatMinutesShort(minutes: number): string {
  const whole = Math.round(Number.isFinite(minutes) ? minutes : 0);
  if (whole < 60) return `${whole}m`;
  const hours = Math.floor(whole / 60);
  const rest = whole % 60;
  return rest === 0 ? `${hours}h` : `${hours}h ${rest}m`;
}

export function formatDayLabel(key: string, options: Intl.DateTimeFormatOptions = { day: 'numeric', month: 'short' }): string {
  return dateKeyNoon(key).toLocaleDateString('en-GB', options).replace('Sept', 'Sep');
}

export function filterRecords(records: readonly SessionRecord[], range: Range, projectId?: string | null): SessionRecord[] {
  return records.filter(
    (record) => record.date >= range.start && record.date <= range.end && (!projectId || record.projectId === projectId),
  );
}

export interface RecordTotals {
  total: number;
  active: number;
  idle: number;
  break: number;
  billable: number;
  earnings: number;
  sessions: number;
  activePercent: number;
}

const percent = (part: number, whole: number) => (whole > 0 ? Math.round((part / whole) * 100) : 0);

/**
 * Adds one record's time and billable value to `totals`. A fixed fee is not added: it goes into
 * `fees` under `feeKey` (the project's id unless given), for the caller to earn once per project.
 */
export function addRecordToTotals(totals: RecordTotals, record: SessionRecord, fees: Map<string, number>, feeKey?: string): void {
  totals.total += record.duration;
  totals.active += record.active;
  totals.idle += record.idle;
  totals.break += record.break;
  const project = projectById(record.projectId);
  if (project.billing === 'hourly' && project.rate > 0) {
    const minutes = billableMinutes(record);
    totals.billable += minutes;
    totals.earnings += (minutes / 60) * project.rate;
  } else if (project.billing === 'fixed' && project.fee > 0) {
    totals.billable += billableMinutes(record);
    if (record.duration > 0) fees.set(feeKey ?? project.id, project.fee);
  }
}

export function sumRecords(records: readonly SessionRecord[]): RecordTotals {
  const totals: RecordTotals = { total: 0, active: 0, idle: 0, break: 0, billable: 0, earnings: 0, sessions: records.length, activePercent: 0 };
  // A fixed fee is earned once per project, however many records it has.
  const fees = new Map<string, number>();
  for (const record of records) addRecordToTotals(totals, record, fees);
  for (const fee of fees.values()) totals.earnings += fee;
  totals.activePercent = percent(totals.active, totals.total);
  return totals;
}

export interface AppTotal {
  id: string;
  name: string;
  minutes: number;
  iconKey?: string;
}

export function mergeAppMinutes(records: readonly SessionRecord[]): AppTotal[] {
  const byId = new Map<string, AppTotal>();
  for (const record of records) {
    for (const app of record.apps) {
      const held = byId.get(app.id);
      if (!held) {
        const name = appDisplayName(app.id, app.name);
        byId.set(app.id, app.iconKey ? { id: app.id, name, minutes: app.minutes, iconKey: app.iconKey } : { id: app.id, name, minutes: app.minutes });
      } else {
        held.minutes += app.minutes;
        if (!held.iconKey && app.iconKey) held.iconKey = app.iconKey;
      }
    }
  }
  return [...byId.values()].filter((app) => app.minutes !== 0).sort((a, b) => b.minutes - a.minutes);
}

export interface DailyRow extends RecordTotals {
  date: string;
  projects: Record<string, number>;
}

function byDate(records: readonly SessionRecord[]): Map<string, SessionRecord[]> {
  const days = new Map<string, SessionRecord[]>();
  for (const record of records) {
    const list = days.get(record.date);
    if (list) list.push(record);
    else days.set(record.date, [record]);
  }
  return days;
}

export function dailySeries(records: readonly SessionRecord[], range: Range): DailyRow[] {
  const projectIds = new Set<string>(getAllProjects().map((project) => project.id));
  projectIds.add(UNASSIGNED_PROJECT_ID);
  for (const record of records) projectIds.add(record.projectId);
  const days = byDate(records);
  return dateKeyList(range.start, range.end).map((date) => {
    const dayRecords = days.get(date) ?? [];
    const projects: Record<string, number> = {};
    for (const id of projectIds) projects[id] = 0;
    for (const record of dayRecords) projects[record.projectId] = (projects[record.projectId] ?? 0) + record.duration;
    return { ...sumRecords(dayRecords), date, projects };
  });
}

const EPSILON = 1e-9;
const emptyHours = () => new Array<number>(24).fill(0);

export function hourlyMinutesByDay(records: readonly SessionRecord[]): Map<string, number[]> {
  const days = new Map<string, number[]>();
  const bucketsOf = (date: string) => {
    let buckets = days.get(date);
    if (!buckets) {
      buckets = emptyHours();
      days.set(date, buckets);
    }
    return buckets;
  };
  for (const record of records) {
    for (const segment of record.segments) {
      // A non-finite start or length would spin the walk below without end: it counts as nothing.
      if (segment.type !== 'active' || !Number.isFinite(segment.start) || !Number.isFinite(segment.minutes)) continue;
      let start = Math.max(0, segment.start);
      let left = segment.minutes;
      while (left > EPSILON) {
        const offset = Math.floor(start / 1440);
        const minuteOfDay = start - offset * 1440;
        const bucket = Math.min(23, Math.floor(minuteOfDay / 60));
        const amount = Math.min(left, (bucket + 1) * 60 - minuteOfDay);
        bucketsOf(offset === 0 ? record.date : addDaysToKey(record.date, offset))[bucket]! += amount;
        left -= amount;
        start += amount;
      }
    }
  }
  return days;
}

export function weekdayHourMatrix(records: readonly SessionRecord[]): number[][] {
  const matrix = Array.from({ length: 7 }, emptyHours);
  for (const [date, buckets] of hourlyMinutesByDay(records)) {
    const row = matrix[weekdayIndexMondayFirst(date)]!;
    for (let h = 0; h < 24; h++) row[h]! += buckets[h]!;
  }
  return matrix;
}

export function hourTotals(matrix: readonly (readonly number[])[]): number[] {
  const totals = emptyHours();
  for (const row of matrix) for (let h = 0; h < 24; h++) totals[h]! += row[h] ?? 0;
  return totals;
}

export function peakWindow(buckets: readonly number[], days: number, minimumDays = 3): { hour: number; minutes: number } | null {
  if (days < minimumDays || buckets.length !== 24) return null;
  let hour = -1;
  let best = 0;
  for (let h = 0; h < 24; h++) {
    const sum = buckets[h]! + buckets[(h + 1) % 24]!;
    if (hour < 0 ? sum > EPSILON : sum > best + EPSILON) {
      hour = h;
      best = sum;
    }
  }
  return hour < 0 || best === 0 ? null : { hour, minutes: best };
}

export interface ActiveShareRow {
  date: string;
  total: number;
  active: number;
  percent: number;
}

export function activePercentSeries(records: readonly SessionRecord[], range: Range): Array<DailyRow & { percent: number }> | ActiveShareRow[] {
  const daily = dailySeries(records, range);
  if (daily.length <= 7) return daily.map((row) => ({ ...row, percent: percent(row.active, row.total) }));
  const weeks = new Map<string, ActiveShareRow>();
  for (const row of daily) {
    const monday = addDaysToKey(row.date, -weekdayIndexMondayFirst(row.date));
    const week = weeks.get(monday) ?? { date: monday, total: 0, active: 0, percent: 0 };
    week.total += row.total;
    week.active += row.active;
    weeks.set(monday, week);
  }
  return [...weeks.values()].map((week) => ({ ...week, percent: percent(week.active, week.total) }));
}
