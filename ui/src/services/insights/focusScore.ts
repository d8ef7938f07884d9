// The concept productivity score: each tracked day rated 0..100 by how much of the daily goal was
// tracked, how much active time came in long sessions and how much went to work apps (browsers
// count half), and the period's figures made from those days. Pure: nothing is stored.
import { dateKeyList } from '../dateKeys';
import type { SessionRecord } from '../timeline/sessionAdapter';
import { hourTotals, peakWindow, sumRecords, weekdayHourMatrix, type RecordTotals } from '../../newlook/data/rangeAggregates';
import { appVisits, topHandoff, type AppVisit, type Handoff, type VisitRow } from './appVisits';

export const DEFAULT_GOAL_MINUTES = 480;
export const SUSTAINED_MINUTES = 45;
export const WEIGHTS = { goal: 0.4, sustained: 0.35, work: 0.25 } as const;
export const BROWSER_WEIGHT = 0.5;
const BROWSER_WORDS = /\b(chrome|chromium|msedge|edge|firefox|safari|brave|opera|vivaldi|arc)\b/i;

export interface ScoreRange {
  start: string;
  end: string;
  days?: readonly string[];
}

export interface DayScore extends RecordTotals {
  date: string;
  goal: number;
  sustained: number;
  work: number;
  score: number | null;
}

export interface ConceptScore {
  records: SessionRecord[];
  days: DayScore[];
  score: number;
  goal: number;
  sustained: number;
  work: number;
  buckets: number[][];
  peak: { hour: number; minutes: number } | null;
  observedDays: number;
  contextChanges: number;
  appHandoffs: number;
  latestTrace: AppVisit[];
  handoff: Handoff | null;
  hasVisits: boolean;
}

export interface HomeDay {
  date: string;
  total: number;
  active: number;
  goal: number;
  sustained: number;
  work: number;
  score: number | null;
}

export interface HomeInsights {
  days: HomeDay[];
  today: number;
  scored: boolean;
  hours: number[];
  peak: { hour: number; minutes: number } | null;
  observedDays: number;
}

const finite = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

/** A goal that is not a positive number reads as the default day. */
export function goalMinutesOf(goal: unknown): number {
  const minutes = finite(goal);
  return minutes > 0 ? minutes : DEFAULT_GOAL_MINUTES;
}

/** Whole words of the app id (dashes read as spaces) or name, so "Archive Utility" is not Arc. */
export function isBrowser(app: { id?: string | null; name?: string | null }): boolean {
  return BROWSER_WORDS.test(String(app.id ?? '').replace(/-/g, ' ')) || BROWSER_WORDS.test(String(app.name ?? ''));
}

export const appWeight = (app: { id?: string | null; name?: string | null }): number => (isBrowser(app) ? BROWSER_WEIGHT : 1);

function dayTotals(records: readonly SessionRecord[]): RecordTotals {
  const totals = sumRecords(records);
  // Non-finite minutes count as nothing rather than poisoning the day.
  totals.total = 0;
  totals.active = 0;
  totals.idle = 0;
  totals.break = 0;
  for (const record of records) {
    totals.total += finite(record.duration);
    totals.active += finite(record.active);
    totals.idle += finite(record.idle);
    totals.break += finite(record.break);
  }
  totals.activePercent = totals.total > 0 ? Math.round((totals.active / totals.total) * 100) : 0;
  return totals;
}

export function dayScore(date: string, records: readonly SessionRecord[], goalMinutes: unknown = DEFAULT_GOAL_MINUTES): DayScore {
  const goalOf = goalMinutesOf(goalMinutes);
  const t = dayTotals(records);
  const goal = Math.min(100, (t.total / goalOf) * 100);
  let sustainedActive = 0;
  let weighted = 0;
  for (const record of records) {
    const active = finite(record.active);
    if (active >= SUSTAINED_MINUTES) sustainedActive += active;
    for (const app of record.apps ?? []) weighted += finite(app.minutes) * appWeight(app);
  }
  const sustained = t.active > 0 ? (sustainedActive / t.active) * 100 : 0;
  const work = t.active > 0 ? Math.min(100, (weighted / t.active) * 100) : 0;
  const score = t.total > 0 ? Math.round(goal * WEIGHTS.goal + sustained * WEIGHTS.sustained + work * WEIGHTS.work) : null;
  return { ...t, date, goal, sustained, work, score };
}

const daysOf = (range: ScoreRange): readonly string[] => range.days ?? dateKeyList(range.start, range.end);
const inRange = (records: readonly SessionRecord[], range: ScoreRange) =>
  records.filter((record) => record.date >= range.start && record.date <= range.end);

function dayScores(records: readonly SessionRecord[], range: ScoreRange, goalMinutes: unknown): DayScore[] {
  const byDate = new Map<string, SessionRecord[]>();
  for (const record of records) {
    const list = byDate.get(record.date);
    if (list) list.push(record);
    else byDate.set(record.date, [record]);
  }
  return daysOf(range).map((date) => dayScore(date, byDate.get(date) ?? [], goalMinutes));
}

// Days without tracked time do not pull the period down.
function trackedMean(days: readonly DayScore[], pick: (day: DayScore) => number): number {
  const tracked = days.filter((day) => day.total > 0);
  if (tracked.length === 0) return 0;
  return Math.round(tracked.reduce((sum, day) => sum + pick(day), 0) / tracked.length);
}

export function conceptScore(
  range: ScoreRange,
  records: readonly SessionRecord[],
  options: { goalMinutes?: unknown; appRows?: readonly VisitRow[] | null } = {},
): ConceptScore {
  const kept = inRange(records, range);
  const days = dayScores(kept, range, options.goalMinutes ?? DEFAULT_GOAL_MINUTES);
  const observedDays = days.filter((day) => day.total > 0).length;
  const buckets = weekdayHourMatrix(kept);
  const rows = options.appRows ?? null;
  const visits = rows ? appVisits(rows, range, kept) : [];
  const lastDate = visits.length > 0 ? visits[visits.length - 1]!.date : null;
  return {
    records: kept,
    days,
    score: trackedMean(days, (day) => day.score ?? 0),
    goal: trackedMean(days, (day) => day.goal),
    sustained: trackedMean(days, (day) => day.sustained),
    work: trackedMean(days, (day) => day.work),
    buckets,
    peak: peakWindow(hourTotals(buckets), observedDays),
    observedDays,
    contextChanges: visits.filter((visit) => visit.kind === 'context').length,
    appHandoffs: visits.filter((visit) => visit.kind === 'supporting').length,
    latestTrace: lastDate === null ? [] : visits.filter((visit) => visit.date === lastDate),
    handoff: topHandoff(visits),
    hasVisits: rows !== null,
  };
}

export function homeInsights(records: readonly SessionRecord[], range: ScoreRange, goalMinutes: unknown = DEFAULT_GOAL_MINUTES): HomeInsights {
  const kept = inRange(records, range);
  const scored = dayScores(kept, range, goalMinutes);
  const days = scored.map(({ date, total, active, goal, sustained, work, score }) => ({ date, total, active, goal, sustained, work, score }));
  const hours = hourTotals(weekdayHourMatrix(kept));
  const observedDays = days.filter((day) => day.total > 0).length;
  const last = days[days.length - 1];
  return {
    days,
    today: last?.score ?? 0,
    scored: last !== undefined && last.score !== null,
    hours,
    peak: peakWindow(hours, observedDays),
    observedDays,
  };
}
