// The project check-in interval in whole minutes, as every reader of the profile setting takes it.
export const DEFAULT_CHECK_IN_INTERVAL_MIN = 15;
const MIN_INTERVAL = 5;
const MAX_INTERVAL = 240;

export function clampCheckInInterval(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  if (!Number.isFinite(n) || n === 0) return DEFAULT_CHECK_IN_INTERVAL_MIN;
  return Math.min(MAX_INTERVAL, Math.max(MIN_INTERVAL, Math.round(n)));
}
