// Two small time rules the workbook and the invoice preview share.

export interface EntryTimeParts {
  productive: number;
  idle: number;
  breakTime: number;
  total: number;
}

export interface EntryTimeFields {
  productive_time?: number | null;
  idle_time?: number | null;
  break_time?: number | null;
}

const seconds = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0);

/** Missing, broken or negative parts count as 0. */
export function entryTimeParts(entry: EntryTimeFields): EntryTimeParts {
  const productive = seconds(entry.productive_time);
  const idle = seconds(entry.idle_time);
  const breakTime = seconds(entry.break_time);
  return { productive, idle, breakTime, total: productive + idle + breakTime };
}

export type RoundingRule = 'none' | 'nearest-6' | 'nearest-15' | 'up-6' | 'up-15';

const STEPS: Record<string, { step: number; up: boolean }> = {
  'nearest-6': { step: 360, up: false },
  'nearest-15': { step: 900, up: false },
  'up-6': { step: 360, up: true },
  'up-15': { step: 900, up: true },
};

/** The profile's rounding rule applied to billable seconds; an unknown rule leaves them as they are. */
export function roundBillableSeconds(value: number, rule: string | null | undefined): number {
  const base = seconds(value);
  const rounding = rule ? STEPS[rule] : undefined;
  if (!rounding) return base;
  const steps = base / rounding.step;
  // Halves go up.
  return (rounding.up ? Math.ceil(steps) : Math.floor(steps + 0.5)) * rounding.step;
}
