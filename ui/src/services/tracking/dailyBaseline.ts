// Re-bases the clock's day totals on the store's sum of today's closed entries, unless a session
// runs (its seconds are not in the store yet) or the sum is impossible.
import { PLAUSIBLE_DAY_SECONDS, type DayTotals } from './booking';

export interface BaselineClock {
  isTracking(): boolean;
  getProductiveTime(): number;
  getIdleTime(): number;
  getBreakTime(): number;
  initializeDailyTime(productive: number, idle: number, breakTime: number): void;
}

const whole = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? Math.max(0, Math.floor(value)) : 0);

export function reconcileTrackerDailyBaseline(clock: BaselineClock, totals: Partial<DayTotals>): boolean {
  if (clock.isTracking()) return false;
  const productive = whole(totals.productive);
  const idle = whole(totals.idle);
  const breakTime = whole(totals.breakTime);
  if (productive + idle + breakTime > PLAUSIBLE_DAY_SECONDS) return false;
  if (productive === clock.getProductiveTime() && idle === clock.getIdleTime() && breakTime === clock.getBreakTime()) return false;
  clock.initializeDailyTime(productive, idle, breakTime);
  return true;
}
