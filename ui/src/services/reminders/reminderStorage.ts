// What the reminders keep per device: the days last sent, the nudge ledger, the last start or
// stop of tracking and the application's start in this web view. A value that does not parse
// reads as absent; storage errors are ignored.

import { parseNudgeLedger, type NudgeLedger } from './reminderRules';

export interface StorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export const DAILY_SUMMARY_KEY = 'candle:notifications:last-daily-summary';
export const WEEKLY_REPORT_KEY = 'candle:notifications:last-weekly-report';
export const APP_STARTED_AT_KEY = 'zendaro:app-started-at';
export const reminderKey = (profileId: string, what: 'schedule' | 'pacing' | 'not-tracking' | 'tracking-change') =>
  `zendaro:smart-reminders:${profileId}:${what}`;

const DAY_KEY = /^(\d{4})-(\d{2})-(\d{2})$/;

/** "YYYY-MM-DD" naming a real day, else null. */
export function parseDayKey(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const match = DAY_KEY.exec(value);
  if (!match) return null;
  const [y, m, d] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(y, m - 1, d);
  return date.getFullYear() === y && date.getMonth() === m - 1 && date.getDate() === d ? value : null;
}

/** A positive whole epoch-ms stamp, else null. */
export function parseStamp(value: unknown): number | null {
  if (typeof value !== 'string' || !/^\d+$/.test(value.trim())) return null;
  const n = Number(value);
  return Number.isSafeInteger(n) && n > 0 ? n : null;
}

function read(store: StorageLike | null, key: string): string | null {
  try {
    return store?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function write(store: StorageLike | null, key: string, value: string): void {
  try {
    store?.setItem(key, value);
  } catch {
    // A full or missing storage only costs a repeat after a reload.
  }
}

export const readDay = (store: StorageLike | null, key: string) => parseDayKey(read(store, key));
export const writeDay = (store: StorageLike | null, key: string, day: string) => write(store, key, day);

export function readLedger(store: StorageLike | null, profileId: string): NudgeLedger | null {
  const text = read(store, reminderKey(profileId, 'not-tracking'));
  if (!text) return null;
  const ledger = parseNudgeLedger(text);
  return ledger && parseDayKey(ledger.dateKey) ? ledger : null;
}

export const writeLedger = (store: StorageLike | null, profileId: string, ledger: NudgeLedger) =>
  write(store, reminderKey(profileId, 'not-tracking'), JSON.stringify(ledger));

export const readTrackingChange = (store: StorageLike | null, profileId: string) => parseStamp(read(store, reminderKey(profileId, 'tracking-change')));
export const writeTrackingChange = (store: StorageLike | null, profileId: string, at: number) =>
  write(store, reminderKey(profileId, 'tracking-change'), String(Math.round(at)));

/** The application's start in this web view: the stored one when valid and not in the future, else now (stored). */
export function appStartedAt(session: StorageLike | null, now: number): number {
  const stored = parseStamp(read(session, APP_STARTED_AT_KEY));
  if (stored !== null && stored <= now) return stored;
  write(session, APP_STARTED_AT_KEY, String(now));
  return now;
}

export function browserStorage(kind: 'local' | 'session'): StorageLike | null {
  try {
    return kind === 'local' ? window.localStorage : window.sessionStorage;
  } catch {
    return null;
  }
}
