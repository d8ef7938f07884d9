// Today's totals kept per device, so a window shows them before the store answers.
import type { DayTotals } from './booking';

export const TOTALS_CACHE_KEY = 'candle:totals-cache';

export interface CachedTotals extends DayTotals {
  date: string;
}

const part = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0);

export function readTotalsCache(todayKey: string, storage: Storage | null = safeStorage()): DayTotals | null {
  try {
    const raw = storage?.getItem(TOTALS_CACHE_KEY);
    if (!raw) return null;
    const parsed = JSON.parse(raw) as Partial<CachedTotals> | null;
    if (!parsed || parsed.date !== todayKey) return null;
    return { productive: part(parsed.productive), idle: part(parsed.idle), breakTime: part(parsed.breakTime) };
  } catch {
    return null;
  }
}

export function totalsCacheText(date: string, totals: DayTotals): string {
  return JSON.stringify({ date, productive: totals.productive, idle: totals.idle, breakTime: totals.breakTime });
}

export function writeTotalsCache(text: string, storage: Storage | null = safeStorage()): void {
  try {
    storage?.setItem(TOTALS_CACHE_KEY, text);
  } catch {
    // A full or missing storage only costs the early display.
  }
}

function safeStorage(): Storage | null {
  try {
    return typeof window !== 'undefined' ? window.localStorage : null;
  } catch {
    return null;
  }
}
