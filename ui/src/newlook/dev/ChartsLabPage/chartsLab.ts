// The charts lab's figures, pure: day buckets, the weekly score, the allocation by project and app,
// the proof card's day, timeline and peak buckets, the audit rows, heatmap levels and the texts.
import { addDaysToKey, dateKeyNoon, dateKeyStartMs, toDateKey } from '../../../services/dateKeys';

export const RANGE_CHOICES = [7, 14, 30] as const;
export type RangeDays = (typeof RANGE_CHOICES)[number];
export const FIRST_RANGE: RangeDays = 14;

export interface LabEntry {
  id?: string;
  project_id?: string | null;
  date_local?: string | null;
  start_time?: string | null;
  end_time?: string | null;
  duration?: number | null;
  productive_time?: number | null;
  idle_time?: number | null;
  break_time?: number | null;
  context_switches_count?: number | null;
}

export interface LabAppRow {
  project_id?: string | null;
  app_name: string;
  duration: number;
}

export interface LabProject {
  id: string;
  name?: string | null;
  color?: string | null;
}

export interface DayBucket {
  total: number;
  productive: number;
  idle: number;
  breakTime: number;
  switches: number;
}

const HOUR = 3600;
const part = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0);
const parseMs = (value: string | null | undefined) => {
  if (!value) return null;
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? null : ms;
};

/** The range's day keys, oldest first, ending today. */
export function rangeKeys(days: number, today: string): string[] {
  return Array.from({ length: days }, (_, n) => addDaysToKey(today, n - (days - 1)));
}

export function entryDay(entry: LabEntry): string | null {
  if (entry.date_local) return entry.date_local;
  const start = parseMs(entry.start_time);
  return start === null ? null : toDateKey(new Date(start));
}

/** `duration` when a number of at least 0; else start to end when ended; else the parts' sum. */
export function entryDuration(entry: LabEntry): number {
  if (typeof entry.duration === 'number' && Number.isFinite(entry.duration) && entry.duration >= 0) return entry.duration;
  const start = parseMs(entry.start_time);
  const end = parseMs(entry.end_time);
  if (end !== null && start !== null) return Math.max(0, Math.floor((end - start) / 1000));
  return part(entry.productive_time) + part(entry.idle_time) + part(entry.break_time);
}

const emptyBucket = (): DayBucket => ({ total: 0, productive: 0, idle: 0, breakTime: 0, switches: 0 });

export function dayBuckets(entries: readonly LabEntry[], keys: readonly string[]): Map<string, DayBucket> {
  const buckets = new Map(keys.map((key) => [key, emptyBucket()]));
  for (const entry of entries) {
    const day = entryDay(entry);
    const bucket = day === null ? undefined : buckets.get(day);
    if (!bucket) continue;
    bucket.total += entryDuration(entry);
    bucket.productive += part(entry.productive_time);
    bucket.idle += part(entry.idle_time);
    bucket.breakTime += part(entry.break_time);
    bucket.switches += part(entry.context_switches_count);
  }
  return buckets;
}

/** "2h 5m", or minutes alone under an hour ("5m"). */
export function durationText(seconds: number): string {
  const s = Math.max(0, Math.floor(Number.isFinite(seconds) ? seconds : 0));
  const hours = Math.floor(s / HOUR);
  const minutes = Math.floor((s % HOUR) / 60);
  return hours > 0 ? `${hours}h ${minutes}m` : `${minutes}m`;
}

const percentOf = (b: DayBucket) => {
  const all = b.productive + b.idle + b.breakTime;
  return all > 0 ? Math.round((b.productive / all) * 100) : 0;
};

export function weekdayShort(key: string): string {
  return dateKeyNoon(key).toLocaleDateString('en-GB', { weekday: 'short' });
}

export interface WeeklyFocus {
  days: Array<{ key: string; name: string; deep: number; lost: number }>;
  /** The largest day's deep + lost, for the bars' scale; 0 when none. */
  scale: number;
  score: number;
  delta: number;
  deltaText: string;
  deep: number;
  lost: number;
}

/** Over the last seven days of the range. */
export function weeklyFocus(buckets: Map<string, DayBucket>, keys: readonly string[]): WeeklyFocus {
  const week = keys.slice(-7);
  const days = week.map((key) => {
    const b = buckets.get(key) ?? emptyBucket();
    return { key, name: weekdayShort(key), deep: b.productive, lost: b.idle + b.breakTime };
  });
  const deep = days.reduce((sum, d) => sum + d.deep, 0);
  const lost = days.reduce((sum, d) => sum + d.lost, 0);
  const score = deep + lost > 0 ? Math.round((deep / (deep + lost)) * 100) : 0;
  const first = buckets.get(week[0]) ?? emptyBucket();
  const last = buckets.get(week[week.length - 1]) ?? emptyBucket();
  const delta = percentOf(last) - percentOf(first);
  return {
    days,
    scale: Math.max(0, ...days.map((d) => d.deep + d.lost)),
    score,
    delta,
    deltaText: `${delta >= 0 ? '+' : ''}${delta}% vs last week`,
    deep,
    lost,
  };
}

export const ALLOCATION_COLORS = ['var(--chart-1)', 'var(--chart-2)', 'var(--chart-3)', 'var(--chart-4)'] as const;

export interface AllocationProject {
  key: string;
  name: string;
  duration: number;
  apps: Array<{ label: string; duration: number; color: string }>;
}

export interface Allocation {
  projects: AllocationProject[];
  legend: string[];
  totalApps: number;
  topProject: string;
  topShare: number;
  total: number;
  /** The largest project's largest app, the hover's default. */
  focus: { project: string; app: string; duration: number; share: number } | null;
}

const UNASSIGNED = 'Unassigned';

export function allocation(rows: readonly LabAppRow[], projects: readonly LabProject[]): Allocation {
  const known = new Map(projects.map((p) => [p.id, p]));
  const groups = new Map<string, { name: string; duration: number; apps: Map<string, number> }>();
  for (const row of rows) {
    const project = row.project_id ? known.get(row.project_id) : undefined;
    const key = project ? project.id : UNASSIGNED;
    const name = project ? project.name || 'Project' : UNASSIGNED;
    const group = groups.get(key) ?? { name, duration: 0, apps: new Map<string, number>() };
    const seconds = part(row.duration);
    group.duration += seconds;
    group.apps.set(row.app_name, (group.apps.get(row.app_name) ?? 0) + seconds);
    groups.set(key, group);
  }
  const total = [...groups.values()].reduce((sum, g) => sum + g.duration, 0);
  const top = [...groups.entries()].sort((a, b) => b[1].duration - a[1].duration).slice(0, 4);
  const shaped = top.map(([key, group]) => {
    const apps = [...group.apps.entries()].sort((a, b) => b[1] - a[1]);
    const shown = apps.slice(0, 3).map(([label, duration], n) => ({ label, duration, color: ALLOCATION_COLORS[n] }));
    const rest = apps.slice(3).reduce((sum, [, seconds]) => sum + seconds, 0);
    if (rest > 0) shown.push({ label: 'Other', duration: rest, color: ALLOCATION_COLORS[3] });
    return { key, name: group.name, duration: group.duration, apps: shown };
  });
  const legend: string[] = [];
  for (const project of shaped) {
    for (const app of project.apps) if (!legend.includes(app.label) && legend.length < 4) legend.push(app.label);
  }
  const largest = shaped[0];
  const firstApp = largest?.apps[0];
  return {
    projects: shaped,
    legend,
    totalApps: new Set(rows.map((r) => r.app_name)).size,
    topProject: largest ? largest.name : UNASSIGNED,
    topShare: largest && total > 0 ? Math.round((largest.duration / total) * 100) : 0,
    total,
    focus:
      largest && firstApp
        ? { project: largest.name, app: firstApp.label, duration: firstApp.duration, share: largest.duration > 0 ? Math.round((firstApp.duration / largest.duration) * 100) : 0 }
        : null,
  };
}

/** An hour of the day in 12-hour form: "8 AM", "12 PM", "12 AM"; a part hour as "9:30 AM". */
export function hourLabel(hour: number): string {
  const minutes = ((Math.round(hour * 60) % 1440) + 1440) % 1440;
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  const twelve = h % 12 === 0 ? 12 : h % 12;
  return `${twelve}${m ? `:${String(m).padStart(2, '0')}` : ''} ${h < 12 ? 'AM' : 'PM'}`;
}

/** The latest day of the range with entries, else the range's last day. */
export function proofDay(entries: readonly LabEntry[], keys: readonly string[]): string {
  const days = new Set(entries.map(entryDay));
  for (let n = keys.length - 1; n >= 0; n -= 1) if (days.has(keys[n])) return keys[n];
  return keys[keys.length - 1];
}

interface Span {
  entry: LabEntry;
  startMs: number;
  endMs: number;
  duration: number;
}

function spanOf(entry: LabEntry): Span | null {
  const startMs = parseMs(entry.start_time);
  if (startMs === null) return null;
  const duration = entryDuration(entry);
  const ended = parseMs(entry.end_time);
  const endMs = ended !== null && ended >= startMs ? ended : startMs + duration * 1000;
  return { entry, startMs, endMs, duration };
}

export interface ProofBlock {
  key: string;
  label: string;
  color: string;
  startMs: number;
  endMs: number;
  left: number;
  width: number;
}

export interface ProofCard {
  day: string;
  totalFocus: number;
  appsUsed: number;
  activityScore: number;
  startHour: number;
  endHour: number;
  labels: string[];
  blocks: ProofBlock[];
  peaks: number[];
  peakIndex: number;
  peakLabel: string;
  peakSeconds: number;
}

const PEAK_BUCKETS = 12;

export function proofCard(
  entries: readonly LabEntry[],
  buckets: Map<string, DayBucket>,
  keys: readonly string[],
  rows: readonly LabAppRow[],
  projects: readonly LabProject[],
  accent = 'var(--chart-1)',
): ProofCard {
  const day = proofDay(entries, keys);
  const dayStart = dateKeyStartMs(day);
  const spans = entries
    .filter((e) => entryDay(e) === day)
    .map(spanOf)
    .filter((s): s is Span => s !== null)
    .sort((a, b) => a.startMs - b.startMs);
  const hourOf = (ms: number) => (ms - dayStart) / 3_600_000;
  let startHour = 8;
  let endHour = 18;
  if (spans.length) {
    startHour = Math.max(6, Math.floor(Math.min(...spans.map((s) => hourOf(s.startMs)))));
    endHour = Math.min(22, Math.floor(Math.max(...spans.map((s) => hourOf(s.endMs)))) + 1);
    if (endHour <= startHour) endHour = Math.min(24, startHour + 1);
  }
  const spanMs = (endHour - startHour) * 3_600_000;
  const labels = Array.from({ length: 7 }, (_, n) => hourLabel(startHour + ((endHour - startHour) * n) / 6));
  const known = new Map(projects.map((p) => [p.id, p]));
  const blocks = spans.slice(0, 4).map((s, n) => {
    const project = s.entry.project_id ? known.get(s.entry.project_id) : undefined;
    const from = Math.max(0, s.startMs - (dayStart + startHour * 3_600_000));
    return {
      key: s.entry.id ?? `block-${n}`,
      label: project?.name || 'Focus',
      color: project?.color || accent,
      startMs: s.startMs,
      endMs: s.endMs,
      left: Math.min(100, (from / spanMs) * 100),
      width: Math.max(4, ((s.endMs - s.startMs) / spanMs) * 100),
    };
  });
  // A session adds to each two-hour bucket of its own day its overlap times its productive share.
  const peaks = new Array<number>(PEAK_BUCKETS).fill(0);
  for (const s of spans) {
    const share = s.duration > 0 ? Math.min(1, part(s.entry.productive_time) / s.duration) : 0;
    if (share <= 0) continue;
    for (let b = 0; b < PEAK_BUCKETS; b += 1) {
      const from = dayStart + b * 2 * 3_600_000;
      const to = from + 2 * 3_600_000;
      const overlap = Math.max(0, Math.min(to, s.endMs) - Math.max(from, s.startMs)) / 1000;
      peaks[b] += overlap * share;
    }
  }
  let peakIndex = 0;
  for (let b = 1; b < PEAK_BUCKETS; b += 1) if (peaks[b] > peaks[peakIndex]) peakIndex = b;
  let rangeProductive = 0;
  let rangeTotal = 0;
  for (const bucket of buckets.values()) {
    rangeProductive += bucket.productive;
    rangeTotal += bucket.total;
  }
  return {
    day,
    totalFocus: buckets.get(day)?.productive ?? 0,
    appsUsed: new Set(rows.map((r) => r.app_name)).size,
    activityScore: rangeTotal > 0 ? Math.min(100, Math.max(0, Math.round((rangeProductive / rangeTotal) * 100))) : 0,
    startHour,
    endHour,
    labels,
    blocks,
    peaks,
    peakIndex,
    peakLabel: hourLabel(peakIndex * 2),
    peakSeconds: peaks[peakIndex],
  };
}

export interface AuditRow {
  label: 'Deep Work Session' | 'No Input Detected' | 'Extended Break';
  seconds: number;
  startMs: number | null;
}

/** The day's most productive, most idle and longest-break sessions; a "0m" row is dropped. */
export function auditRows(entries: readonly LabEntry[], day: string): { rows: AuditRow[]; totalIdle: number } {
  const own = entries.filter((e) => entryDay(e) === day);
  const most = (pick: (e: LabEntry) => number) => own.reduce<LabEntry | null>((best, e) => (best === null || pick(e) > pick(best) ? e : best), null);
  const rows: AuditRow[] = [];
  const add = (label: AuditRow['label'], pick: (e: LabEntry) => number) => {
    const entry = most(pick);
    if (!entry) return;
    const seconds = pick(entry);
    if (durationText(seconds) === '0m') return;
    rows.push({ label, seconds, startMs: parseMs(entry.start_time) });
  };
  add('Deep Work Session', (e) => part(e.productive_time));
  add('No Input Detected', (e) => part(e.idle_time));
  add('Extended Break', (e) => part(e.break_time));
  return { rows, totalIdle: own.reduce((sum, e) => sum + part(e.idle_time), 0) };
}

/** A heatmap cell's level from its share of the largest value. */
export function heatLevel(share: number): 0 | 1 | 2 | 3 | 4 {
  if (share > 0.75) return 4;
  if (share > 0.55) return 3;
  if (share > 0.35) return 2;
  if (share > 0.15) return 1;
  return 0;
}
