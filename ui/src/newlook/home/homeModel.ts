// What the dashboard home derives from the live stores and today's records: whole-minute totals
// and project slices (compared as snapshots, so a second's tick re-renders only the hero), focus
// session counts, the recent sessions with their headlines, app captions and trend lines.
import { useRef, useSyncExternalStore } from 'react';
import { todayKey } from '../../services/dateKeys';
import { SUSTAINED_MINUTES } from '../../services/insights/focusScore';
import type { CheckInSpan, SpanNote } from '../../services/timeline/checkInSpans';
import { itemDetail } from '../../services/timeline/itemDetail';
import { splitVisibleSessions, visibleSessions } from '../../services/timeline/sessionGroups';
import { UNASSIGNED_PROJECT_ID, type SessionRecord } from '../../services/timeline/sessionAdapter';
import { clockStore, type ClockState, type LiveStore } from '../data/liveStores';
import { projectById } from '../data/projectModel';


const finite = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const wholeMinutes = (seconds: unknown): number => Math.max(0, Math.floor(finite(seconds) / 60));

export interface LiveTotals {
  total: number;
  active: number;
  idle: number;
  break: number;
}

export function liveTotals(clock: Pick<ClockState, 'totalSeconds' | 'activeToday' | 'idleToday' | 'breakToday'>): LiveTotals {
  return {
    total: wholeMinutes(clock.totalSeconds),
    active: wholeMinutes(clock.activeToday),
    idle: wholeMinutes(clock.idleToday),
    break: wholeMinutes(clock.breakToday),
  };
}

export const sameTotals = (a: LiveTotals, b: LiveTotals): boolean =>
  a.total === b.total && a.active === b.active && a.idle === b.idle && a.break === b.break;

export interface ProjectSlice {
  id: string;
  minutes: number;
}

export interface ProjectSlices {
  slices: ProjectSlice[];
  /** Slices other than Unassigned. */
  count: number;
  /** Pairs of id and minutes sorted by id: what a whole-minute change is compared by. */
  key: string;
}

export function projectSlices(projectTotals: Record<string, number> | null | undefined): ProjectSlices {
  const minutes = new Map<string, number>();
  for (const [id, seconds] of Object.entries(projectTotals ?? {})) {
    // A project that is gone (or never was) reads as Unassigned.
    const into = id === UNASSIGNED_PROJECT_ID || !projectById(id).real ? UNASSIGNED_PROJECT_ID : id;
    minutes.set(into, (minutes.get(into) ?? 0) + Math.max(0, finite(seconds)));
  }
  const slices: ProjectSlice[] = [];
  for (const [id, seconds] of minutes) {
    const whole = wholeMinutes(seconds);
    if (whole >= 1) slices.push({ id, minutes: whole });
  }
  const key = [...slices]
    .sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0))
    .map((slice) => `${slice.id}=${slice.minutes}`)
    .join(',');
  slices.sort((a, b) => b.minutes - a.minutes);
  return { slices, count: slices.filter((slice) => slice.id !== UNASSIGNED_PROJECT_ID).length, key };
}

/** A store's value through `select`, re-rendering only when `equal` says it changed. */
export function useSnapshot<T extends object, S>(store: LiveStore<T>, select: (value: T) => S, equal: (a: S, b: S) => boolean): S {
  const held = useRef<{ value: S } | null>(null);
  const read = () => {
    const next = select(store.get());
    if (held.current && equal(held.current.value, next)) return held.current.value;
    held.current = { value: next };
    return next;
  };
  return useSyncExternalStore(store.subscribe, read);
}

export const useLiveTotals = (): LiveTotals => useSnapshot(clockStore, liveTotals, sameTotals);
export const useProjectSlices = (): ProjectSlices =>
  useSnapshot(clockStore, (clock) => projectSlices(clock.projectTotals), (a, b) => a.key === b.key);

/** Today's key, looked at again on every clock change so the page turns over at midnight. */
export const useTodayKey = (): string => useSyncExternalStore(clockStore.subscribe, () => todayKey());
export const useClockText = (): string => useSyncExternalStore(clockStore.subscribe, () => clockStore.get().clock);

export interface FocusCounts {
  count: number;
  blockMinutes: number;
}

export function focusSessionCounts(records: readonly SessionRecord[]): FocusCounts {
  let count = 0;
  let blockMinutes = 0;
  for (const record of visibleSessions(records)) {
    if (record.entryType === 'break' || !(finite(record.duration) > 0) || !(finite(record.active) > 0)) continue;
    count += 1;
    if (record.active >= SUSTAINED_MINUTES) blockMinutes += record.active;
  }
  return { count, blockMinutes };
}

export interface RecentSessions {
  rows: SessionRecord[];
  shown: number;
  visible: number;
  hidden: number;
  footer: string;
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

export function recentFooter(shown: number, visible: number, hidden: number): string {
  if (visible + hidden === 0) return 'No sessions yet today';
  let text: string;
  if (visible === 0) text = 'No sessions of a minute yet';
  else if (shown < visible) text = `${shown} of ${visible} sessions`;
  else text = plural(visible, 'session');
  return hidden > 0 ? `${text} · ${hidden} under a minute not shown` : text;
}

export function recentSessions(records: readonly SessionRecord[], n = 3): RecentSessions {
  const { visible, hidden } = splitVisibleSessions(records);
  const rows = [...visible].sort((a, b) => b.startMs - a.startMs).slice(0, Math.max(0, n));
  return { rows, shown: rows.length, visible: visible.length, hidden: hidden.length, footer: recentFooter(rows.length, visible.length, hidden.length) };
}

export interface HeadlineNote extends SpanNote {
  text?: string;
}

export interface SessionHeadline {
  title: string;
  description?: string;
  fromNote: boolean;
}

/** The session's latest check-in with text, else its own title. */
export function sessionHeadline<N extends HeadlineNote>(record: SessionRecord, spans: ReadonlyArray<CheckInSpan<N>>, nowMs?: number): SessionHeadline {
  const notes = itemDetail(record, null, spans, nowMs === undefined ? {} : { nowMs }).notes;
  const checkIns = notes.filter((span) => span.kind === 'check_in' && String(span.note.text ?? '').trim() !== '');
  const last = checkIns[checkIns.length - 1];
  if (!last) return { title: record.title, fromNote: false };
  const text = String(last.note.text).trim();
  return { title: text, description: text, fromNote: true };
}

export interface CaptionApp {
  minutes: number;
  category?: string | null;
}

export function appCaption(app: CaptionApp, totalMinutes: number): string {
  const category = (app.category ?? '').trim();
  if (category && category !== 'Uncategorized') return category;
  if (finite(totalMinutes) > 0) return `${Math.round((finite(app.minutes) / totalMinutes) * 100)}% of today's active time`;
  return 'Opened today';
}

const round2 = (n: number) => Math.round(n * 100) / 100;

/** "x,y" points of a trend line in a 72-wide box, y from 4 (highest) to 29 (lowest); flat at 16. */
export function trendPoints(values: readonly number[]): string {
  const list = values.map(finite);
  if (list.length === 0) return '';
  const min = Math.min(...list);
  const max = Math.max(...list);
  const step = list.length > 1 ? 72 / (list.length - 1) : 0;
  return list
    .map((v, i) => `${round2(i * step)},${round2(max === min ? 16 : 29 - ((v - min) / (max - min)) * 25)}`)
    .join(' ');
}

/** "2h 5m", "2h 0m", "45m". */
export function hoursMinutes(minutes: number): string {
  const whole = Math.max(0, Math.floor(finite(minutes)));
  return whole >= 60 ? `${Math.floor(whole / 60)}h ${whole % 60}m` : `${whole}m`;
}

export function timeLeftText(goalSeconds: number, totalSeconds: number): string {
  const left = finite(goalSeconds) - finite(totalSeconds);
  return left > 0 ? `${hoursMinutes(left / 60)} left today` : 'Goal reached. Well burned.';
}

/** "8h", "7h 30m", or under an hour whole minutes of at least 1. */
export function goalText(goalSeconds: number): string {
  const minutes = Math.round(finite(goalSeconds) / 60);
  if (minutes < 60) return `${Math.max(1, minutes)}m`;
  return minutes % 60 === 0 ? `${minutes / 60}h` : `${Math.floor(minutes / 60)}h ${minutes % 60}m`;
}

/** Hours, minutes and seconds of the hero's total. */
export function totalParts(seconds: number): { hours: number; minutes: number; seconds: number } {
  const whole = Math.max(0, Math.floor(finite(seconds)));
  return { hours: Math.floor(whole / 3600), minutes: Math.floor((whole % 3600) / 60), seconds: whole % 60 };
}
