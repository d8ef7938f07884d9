// How a session's counted seconds become the parts a saved entry carries: fitted to the whole
// seconds since its start, idle discards taken off, and the rule for an entry found open in the store.
import type { TimeEntry } from '../localDb';

export interface Parts {
  productive: number;
  idle: number;
  break: number;
}

export interface FittedParts extends Parts {
  duration: number;
}

const whole = (value: number) => (Number.isFinite(value) ? Math.max(0, Math.floor(value)) : 0);

export function isBreakEntry(entry: Pick<TimeEntry, 'entry_type'> | null | undefined): boolean {
  return entry?.entry_type === 'break';
}

/** Whole seconds from the entry's start to end; the start is the end when it does not parse. */
export function elapsedWholeSeconds(startIso: string, endMs: number): number {
  const start = Date.parse(startIso);
  const from = Number.isFinite(start) ? start : endMs;
  return Math.max(0, Math.floor((endMs - from) / 1000));
}

/** The parts always sum to l: missing seconds are idle, excess comes off idle first, then productive. */
export function fitPartsToLength(parts: Parts, length: number, breakEntry: boolean): FittedParts {
  const l = whole(length);
  if (breakEntry) return { productive: 0, idle: 0, break: l, duration: l };
  let { productive, idle, break: brk } = parts;
  const sum = productive + idle + brk;
  if (l > 0 && sum <= 0) {
    productive = 0;
    brk = 0;
    idle = l;
  } else if (sum < l) {
    idle += l - sum;
  } else if (sum > l) {
    brk = Math.min(brk, l);
    const rest = Math.max(0, l - brk);
    productive = Math.min(productive, rest);
    idle = Math.max(0, rest - productive);
  }
  return { productive: whole(productive), idle: whole(idle), break: whole(brk), duration: l };
}

export function fitPartsToEnd(parts: Parts, startIso: string, endMs: number, breakEntry: boolean): FittedParts {
  return fitPartsToLength(parts, elapsedWholeSeconds(startIso, endMs), breakEntry);
}

export interface DiscardOutcome {
  parts: FittedParts;
  /** Idle seconds taken off; the end moves back by them. */
  discarded: number;
  endIso: string;
}

/**
 * A stop that throws away idle time: g = min(k, idle) leaves the entry, and its end becomes
 * start + the remaining duration. Only for work entries stopped now (not as of an earlier instant).
 */
export function discardIdle(fitted: FittedParts, startIso: string, endMs: number, seconds: number | undefined, breakEntry: boolean, finalizeAtGiven: boolean): DiscardOutcome {
  const endIso = new Date(endMs).toISOString();
  const k = whole(seconds ?? 0);
  if (k <= 0 || breakEntry || finalizeAtGiven) return { parts: fitted, discarded: 0, endIso };
  const g = Math.min(k, fitted.idle);
  if (g <= 0) return { parts: fitted, discarded: 0, endIso };
  const idle = fitted.idle - g;
  const duration = fitted.productive + idle + fitted.break;
  const start = Date.parse(startIso);
  const end = Number.isFinite(start) ? new Date(start + duration * 1000).toISOString() : endIso;
  return { parts: { ...fitted, idle, duration }, discarded: g, endIso: end };
}

export interface StoredEntryClose {
  end_time: string;
  duration: number;
  productive_time: number;
  idle_time: number;
  break_time: number;
  is_active: false;
}

/**
 * An open entry read from the store closes at start + its checkpointed seconds: whatever ran after
 * the last checkpoint is unknown, and counting the whole gap up to now would invent time.
 */
export function storedEntryClose(entry: TimeEntry): StoredEntryClose {
  const r = whole(entry.duration ?? 0);
  const start = Date.parse(entry.start_time);
  const end = Number.isFinite(start) ? new Date(start + r * 1000).toISOString() : new Date(r * 1000).toISOString();
  const fitted = fitPartsToLength(
    { productive: whole(entry.productive_time), idle: whole(entry.idle_time), break: whole(entry.break_time) },
    r,
    isBreakEntry(entry),
  );
  return {
    end_time: end,
    duration: r,
    productive_time: fitted.productive,
    idle_time: fitted.idle,
    break_time: fitted.break,
    is_active: false,
  };
}

/** A closed entry's seconds by kind, as the day's totals count them. */
export function closedEntryTotals(entry: TimeEntry): FittedParts {
  let duration: number;
  if (typeof entry.duration === 'number' && Number.isFinite(entry.duration)) duration = whole(entry.duration);
  else {
    const start = Date.parse(entry.start_time);
    const end = entry.end_time ? Date.parse(entry.end_time) : NaN;
    duration = Number.isFinite(start) && Number.isFinite(end) ? whole((end - start) / 1000) : 0;
  }
  const productive = whole(entry.productive_time);
  let idle = whole(entry.idle_time);
  const brk = isBreakEntry(entry) && !entry.break_time ? duration : whole(entry.break_time);
  const rest = duration - productive - idle - brk;
  if (rest > 0) idle += rest;
  return { productive, idle, break: brk, duration };
}

export const PLAUSIBLE_DAY_SECONDS = 129_600;

export interface DayTotals {
  productive: number;
  idle: number;
  breakTime: number;
}

/** Today's closed entries summed; open ones are left out and counted for the caller's warning. */
export function sumClosedEntries(entries: readonly TimeEntry[]): { totals: DayTotals; openCount: number } {
  const totals = { productive: 0, idle: 0, breakTime: 0 };
  let openCount = 0;
  for (const entry of entries) {
    if (entry.is_active || !entry.end_time) {
      openCount += 1;
      continue;
    }
    const parts = closedEntryTotals(entry);
    totals.productive += parts.productive;
    totals.idle += parts.idle;
    totals.breakTime += parts.break;
  }
  return { totals, openCount };
}

export function isPlausibleDay(totals: DayTotals): boolean {
  const sum = totals.productive + totals.idle + totals.breakTime;
  return Number.isFinite(sum) && sum <= PLAUSIBLE_DAY_SECONDS;
}
