// What the provider's parts share.
import type { DayTotals } from '../booking';
import type { ManualAdjustments } from './shared';

export const ZERO_TOTALS: DayTotals = { productive: 0, idle: 0, breakTime: 0 };
export const ZERO_MANUAL: ManualAdjustments = { productive: 0, idle: 0, break: 0 };
export const whole = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? Math.max(0, Math.floor(v)) : 0);
export const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

export interface ContextSwitches {
  raw: number;
  effective: number;
  at?: string;
  app?: string;
}

export const sameTotals = (a: DayTotals, b: DayTotals) => a.productive === b.productive && a.idle === b.idle && a.breakTime === b.breakTime;
/** Keeps the state it has when the next value says the same, so an unchanged update renders nothing. */
export const keepSameTotals = (next: DayTotals) => (shown: DayTotals) => (sameTotals(shown, next) ? shown : next);
export const keepSameJson = <T,>(next: T) => (shown: T) => (JSON.stringify(shown) === JSON.stringify(next) ? shown : next);
