// The last 28 days measured: starts and wrap-ups, stretches and pauses, day shares, weekdays,
// projects, openers, the peak hours and the notes. Pure: today and every input come in.
import { addDaysToKey, dateKeyList, weekdayIndexMondayFirst } from '../dateKeys';
import { UNASSIGNED_PROJECT_ID, type SessionRecord } from '../timeline/sessionAdapter';
import { hourTotals, hourlyMinutesByDay, mergeAppMinutes, peakWindow } from '../../newlook/data/rangeAggregates';
import { dayFacts, type DayFacts, type DayOpener } from './dayFacts';
import {
  BUSIEST_MIN_DAYS,
  BUSIEST_MIN_WEEKDAYS,
  DAY_MINUTES,
  DEEP_STRETCH_MINUTES,
  OPENER_MIN_DAYS,
  PACED_STRETCH_MINUTES,
  PAUSE_MEDIAN_MAX_MINUTES,
  PEAK_MIN_DAYS,
  ROUNDING,
  STEADY_WEEKDAY_MINUTES,
  STRETCH_MEDIAN_MINUTES,
  TRACKED_DAY_MINUTES,
  WINDOW_DAYS,
} from './rhythmConstants';
import { median, minutesOf, percent, share, spread } from './rhythmMath';
import { WEEKDAY_LONG, rhythmWindowText } from './rhythmDates';

/** What the facts read of a note: its local day and its time. */
export interface RhythmNote {
  date: string;
  /** RFC 3339 instant of the note. */
  noteTime?: string | null;
}

export interface RhythmInput {
  records: readonly SessionRecord[];
  today: string;
  /** All-time tracked days, ascending; null or absent while unknown. */
  trackedDays?: readonly string[] | null;
  notes?: readonly RhythmNote[];
  projectName: (id: string) => string;
}

export interface RhythmApp {
  id: string;
  name: string;
  minutes: number;
  iconKey?: string;
  /** Of all apps' active minutes in the window. */
  share: number;
  percent: number;
}

export type Ritual =
  | { kind: 'app'; id: string; name: string; iconKey: string | null; count: number; days: number }
  | { kind: 'project'; id: string; name: string; count: number; days: number };

export interface RhythmPeak {
  hour: number;
  minutes: number;
  average: number;
  days: number;
  hoursAverage: number[];
  app: { id: string; name: string; iconKey?: string } | null;
}

export interface BusiestWeekday {
  weekday: number;
  name: string;
  count: number;
  mean: number;
}

export interface RhythmFacts {
  window: { start: string; end: string; text: string; days: number };
  days: DayFacts[];
  hours: number[];
  totalActive: number;
  totalTracked: number;
  apps: RhythmApp[];
  medianStart: number | null;
  medianEnd: number | null;
  startSpread: number | null;
  medianStretch: number | null;
  longest: { active: number; date: string; start: number } | null;
  deepDays: number;
  stretchesPerDay: number | null;
  pacedDays: number;
  medianPause: number | null;
  breaksPerDay: number | null;
  nightShare: number;
  morningShare: number;
  afternoonShare: number;
  weekdaysTracked: number;
  weekdaysPossible: number;
  steadyWeekdays: number;
  medianWeekdayTotal: number | null;
  projectsPerDay: number;
  projectChangesPerDay: number | null;
  topProject: { id: string; name: string; minutes: number; share: number } | null;
  projectsTouched: number;
  splitDays: number;
  ritual: Ritual | null;
  lastOpener: DayOpener | null;
  peak: RhythmPeak | null;
  busiestWeekday: BusiestWeekday | null;
  notes: { days: number; total: number; hour: number | null };
  daysPerWeek: number;
}

const isWeekday = (key: string) => weekdayIndexMondayFirst(key) < 5;
const isTracked = (active: number) => active >= TRACKED_DAY_MINUTES - ROUNDING;

function byDate(records: readonly SessionRecord[]): Map<string, SessionRecord[]> {
  const days = new Map<string, SessionRecord[]>();
  for (const record of records) {
    const list = days.get(record.date);
    if (list) list.push(record);
    else days.set(record.date, [record]);
  }
  return days;
}

function activeByDay(records: readonly SessionRecord[]): Map<string, number> {
  const days = new Map<string, number>();
  for (const record of records) days.set(record.date, (days.get(record.date) ?? 0) + minutesOf(record.active));
  return days;
}

function hoursWithin(records: readonly SessionRecord[], start: string, end: string): number[] {
  const rows: number[][] = [];
  for (const [date, buckets] of hourlyMinutesByDay(records)) if (date >= start && date <= end) rows.push(buckets);
  return hourTotals(rows);
}

const sumHours = (hours: readonly number[], list: readonly number[]) => list.reduce((sum, h) => sum + hours[h]!, 0);
const NIGHT = [20, 21, 22, 23, 0, 1, 2, 3];
const MORNING = [4, 5, 6, 7, 8, 9, 10, 11];
const AFTERNOON = [14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 0, 1, 2, 3];

/** Active minutes of a record inside the two clock hours from `hour`, around the clock. */
function activeInsideHours(record: SessionRecord, hour: number): number {
  let inside = 0;
  const from = hour * 60;
  for (const segment of record.segments) {
    const minutes = minutesOf(segment.minutes);
    if (segment.type !== 'active' || minutes === 0 || !Number.isFinite(segment.start)) continue;
    const start = segment.start;
    const end = start + minutes;
    for (let day = Math.floor(start / DAY_MINUTES) - 1; day <= Math.floor(end / DAY_MINUTES); day++) {
      const lo = day * DAY_MINUTES + from;
      inside += Math.max(0, Math.min(end, lo + 120) - Math.max(start, lo));
    }
  }
  return inside;
}

function peakOf(records: readonly SessionRecord[], start: string, end: string): RhythmPeak | null {
  const hours = hoursWithin(records, start, end);
  const dates = new Set(records.filter((r) => r.date >= start && r.date <= end && minutesOf(r.duration) > 0).map((r) => r.date)).size;
  const found = peakWindow(hours, dates, PEAK_MIN_DAYS);
  if (!found) return null;
  const apps = new Map<string, { id: string; name: string; iconKey?: string; minutes: number }>();
  for (const record of records) {
    if (record.date < start || record.date > end) continue;
    const active = minutesOf(record.active);
    if (active === 0) continue;
    const inside = activeInsideHours(record, found.hour);
    if (inside === 0) continue;
    for (const app of record.apps) {
      const part = (minutesOf(app.minutes) / active) * inside;
      if (part === 0) continue;
      const held = apps.get(app.id);
      if (held) held.minutes += part;
      else apps.set(app.id, app.iconKey ? { id: app.id, name: app.name, iconKey: app.iconKey, minutes: part } : { id: app.id, name: app.name, minutes: part });
    }
  }
  let app: { id: string; name: string; iconKey?: string; minutes: number } | null = null;
  for (const held of apps.values()) if (!app || held.minutes > app.minutes) app = held;
  return {
    hour: found.hour,
    minutes: found.minutes,
    average: found.minutes / dates,
    days: dates,
    hoursAverage: hours.map((value) => value / dates),
    app: app ? (app.iconKey ? { id: app.id, name: app.name, iconKey: app.iconKey } : { id: app.id, name: app.name }) : null,
  };
}

/** The most frequent key, the first met on a tie. */
function mostFrequent(keys: readonly string[]): { key: string; count: number } | null {
  const counts = new Map<string, number>();
  let best: { key: string; count: number } | null = null;
  for (const key of keys) {
    const count = (counts.get(key) ?? 0) + 1;
    counts.set(key, count);
  }
  for (const key of keys) {
    const count = counts.get(key)!;
    if (!best || count > best.count) best = { key, count };
  }
  return best;
}

function ritualOf(days: readonly DayFacts[], projectName: (id: string) => string): Ritual | null {
  const openers = days.map((day) => day.opener).filter((opener): opener is DayOpener => opener !== null);
  const needed = Math.max(OPENER_MIN_DAYS, Math.ceil(days.length / 2));
  const app = mostFrequent(openers.filter((o) => o.appId !== null).map((o) => o.appId!));
  if (app && app.count >= needed) {
    const opener = openers.find((o) => o.appId === app.key)!;
    const iconKey = openers.find((o) => o.appId === app.key && o.iconKey)?.iconKey ?? null;
    return { kind: 'app', id: app.key, name: opener.appName ?? app.key, iconKey, count: app.count, days: days.length };
  }
  const project = mostFrequent(openers.map((o) => o.projectId).filter((id) => id !== UNASSIGNED_PROJECT_ID));
  if (project && project.count >= needed) {
    return { kind: 'project', id: project.key, name: projectName(project.key), count: project.count, days: days.length };
  }
  return null;
}

function busiestOf(days: readonly DayFacts[]): BusiestWeekday | null {
  const seen = Array.from({ length: 7 }, () => [] as DayFacts[]);
  for (const day of days) seen[weekdayIndexMondayFirst(day.date)]!.push(day);
  const kept = seen
    .map((list, weekday) => ({ weekday, count: list.length, mean: list.reduce((sum, d) => sum + d.active, 0) / (list.length || 1) }))
    .filter((entry) => entry.count >= BUSIEST_MIN_DAYS);
  if (kept.length < BUSIEST_MIN_WEEKDAYS) return null;
  let best = kept[0]!;
  for (const entry of kept) if (entry.mean > best.mean) best = entry;
  return { ...best, name: WEEKDAY_LONG[best.weekday]! };
}

function noteHour(note: RhythmNote): number | null {
  const at = note.noteTime ? Date.parse(note.noteTime) : NaN;
  return Number.isFinite(at) ? new Date(at).getHours() : null;
}

function notesOf(notes: readonly RhythmNote[], start: string, end: string) {
  const inside = notes
    .filter((note) => typeof note.date === 'string' && note.date >= start && note.date <= end)
    .map((note) => ({ note, at: note.noteTime ? Date.parse(note.noteTime) : NaN }))
    // Newest first, so a tie between hours goes to the more recent habit.
    .sort((a, b) => (Number.isFinite(b.at) ? b.at : -Infinity) - (Number.isFinite(a.at) ? a.at : -Infinity));
  const hours = inside.map(({ note }) => noteHour(note)).filter((hour): hour is number => hour !== null);
  const top = mostFrequent(hours.map(String));
  return { days: new Set(inside.map(({ note }) => note.date)).size, total: inside.length, hour: top ? Number(top.key) : null };
}

/** The first tracked day among the records, for when no all-time list is known. */
function firstTrackedIn(records: readonly SessionRecord[]): string | null {
  const tracked = [...activeByDay(records).entries()].filter(([, active]) => isTracked(active)).map(([date]) => date).sort();
  return tracked[0] ?? null;
}

export function rhythmFacts({ records, today, trackedDays, notes = [], projectName }: RhythmInput): RhythmFacts {
  // 1. The window: the last 28 days, shortened to the first tracked day of all time.
  const fullStart = addDaysToKey(today, -(WINDOW_DAYS - 1));
  const first = trackedDays && trackedDays.length > 0 ? trackedDays[0]! : firstTrackedIn(records);
  const start = first !== null && first > fullStart && first <= today ? first : fullStart;
  const windowDays = dateKeyList(start, today);

  // 2. The window's records and its tracked days.
  const inWindow = records.filter((record) => record.date >= start && record.date <= today);
  const grouped = byDate(inWindow);
  const days: DayFacts[] = [];
  for (const date of windowDays) {
    const list = grouped.get(date);
    if (!list) continue;
    const active = list.reduce((sum, record) => sum + minutesOf(record.active), 0);
    if (isTracked(active)) days.push(dayFacts(date, list));
  }

  // 3-4. Hours, totals and apps.
  const hours = hoursWithin(inWindow, start, today);
  const totalActive = hours.reduce((sum, value) => sum + value, 0);
  const totalTracked = inWindow.reduce((sum, record) => sum + minutesOf(record.duration), 0);
  const appTotals = mergeAppMinutes(inWindow).filter((app) => minutesOf(app.minutes) > 0);
  const appMinutes = appTotals.reduce((sum, app) => sum + app.minutes, 0);
  const apps = appTotals.map((app) => {
    const part = share(app.minutes, appMinutes);
    return { ...app, share: part, percent: percent(part) };
  });

  // 5. Starts and wrap-ups.
  const starts = days.map((day) => day.firstStart);
  const medianStart = median(starts);
  const medianEnd = median(days.map((day) => day.lastEnd));
  const startSpread = days.length >= 7 ? spread(starts) : null;

  // 6. Stretches and pauses.
  let longest: RhythmFacts['longest'] = null;
  const counted: number[] = [];
  const perDay: number[] = [];
  const pauses: number[] = [];
  let deepDays = 0;
  let pacedDays = 0;
  for (const day of days) {
    let kept = 0;
    for (const stretch of day.stretches) {
      if (!longest || stretch.active > longest.active) longest = { active: stretch.active, date: day.date, start: stretch.start };
      if (stretch.active >= STRETCH_MEDIAN_MINUTES) {
        counted.push(stretch.active);
        kept += 1;
      }
    }
    perDay.push(kept);
    if (day.stretches.some((s) => s.active >= DEEP_STRETCH_MINUTES)) deepDays += 1;
    if (day.stretches.length > 0 && day.stretches.every((s) => s.active <= PACED_STRETCH_MINUTES)) pacedDays += 1;
    for (const pause of day.pauses) if (pause <= PAUSE_MEDIAN_MAX_MINUTES) pauses.push(pause);
  }

  // 8. Weekdays.
  const weekdayDays = days.filter((day) => isWeekday(day.date));
  const medianWeekdayTotal = median(weekdayDays.map((day) => day.tracked));
  const steadyWeekdays =
    medianWeekdayTotal === null ? 0 : weekdayDays.filter((day) => Math.abs(day.tracked - medianWeekdayTotal) <= STEADY_WEEKDAY_MINUTES).length;

  // 9. Projects.
  const projectMinutes = new Map<string, number>();
  let workMinutes = 0;
  for (const record of inWindow) {
    if (record.entryType === 'break') continue;
    const minutes = minutesOf(record.duration);
    workMinutes += minutes;
    projectMinutes.set(record.projectId, (projectMinutes.get(record.projectId) ?? 0) + minutes);
  }
  let topProject: RhythmFacts['topProject'] = null;
  let projectsTouched = 0;
  for (const [id, minutes] of projectMinutes) {
    if (id === UNASSIGNED_PROJECT_ID || !(minutes > 0)) continue;
    projectsTouched += 1;
    if (!topProject || minutes > topProject.minutes) topProject = { id, name: '', minutes, share: 0 };
  }
  if (topProject) topProject = { ...topProject, name: projectName(topProject.id), share: share(topProject.minutes, workMinutes) };

  return {
    window: { start, end: today, text: rhythmWindowText(start, today), days: windowDays.length },
    days,
    hours,
    totalActive,
    totalTracked,
    apps,
    medianStart,
    medianEnd,
    startSpread,
    medianStretch: median(counted),
    longest,
    deepDays,
    stretchesPerDay: median(perDay),
    pacedDays,
    medianPause: median(pauses),
    breaksPerDay: median(days.map((day) => day.breakEntries)),
    nightShare: share(sumHours(hours, NIGHT), totalActive),
    morningShare: share(sumHours(hours, MORNING), totalActive),
    afternoonShare: share(sumHours(hours, AFTERNOON), totalActive),
    weekdaysTracked: weekdayDays.length,
    weekdaysPossible: windowDays.filter(isWeekday).length,
    steadyWeekdays,
    medianWeekdayTotal,
    projectsPerDay: days.length === 0 ? 0 : days.reduce((sum, day) => sum + day.projects.length, 0) / days.length,
    projectChangesPerDay: median(days.map((day) => day.projectChanges)),
    topProject,
    projectsTouched,
    splitDays: days.filter((day) => day.split).length,
    ritual: ritualOf(days, projectName),
    lastOpener: days.length > 0 ? days[days.length - 1]!.opener : null,
    // 12. Over the full 28 days, even while the window is shorter.
    peak: peakOf(records, fullStart, today),
    busiestWeekday: busiestOf(days),
    notes: notesOf(notes, start, today),
    daysPerWeek: windowDays.length === 0 ? 0 : (days.length / windowDays.length) * 7,
  };
}
