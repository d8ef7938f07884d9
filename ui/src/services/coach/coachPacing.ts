// How sparingly the candle speaks on its own: at most six ambient lines an hour, five minutes
// apart (the break-almost-over line excepted from the gap), and the chime's spacing.

export const coachPacing = {
  ambientMinGapMs: 300_000,
  ambientMaxPerHour: 6,
  breakLeftFireAtSeconds: 120,
  breakLeftMinRemainingSeconds: 45,
  breakLeftMinBlockSeconds: 240,
  sessionHourThrottleMs: 3_300_000,
  chimeMinGapMs: 1500,
} as const;

export const BUDGET_WINDOW_MS = 3_600_000;

export interface AmbientBudget {
  deliveredAt: number[];
  lastAt: number | null;
}

export interface HourMarkState {
  entryId: string | null;
  lastHours: number;
}

export interface BreakLeftState {
  blockKey: string | null;
  fired: boolean;
}

export const emptyBudget = (): AmbientBudget => ({ deliveredAt: [], lastAt: null });

export function budgetAllows(budget: AmbientBudget, now: number, moment: string): boolean {
  const inHour = budget.deliveredAt.filter((t) => now - t < BUDGET_WINDOW_MS).length;
  if (inHour >= coachPacing.ambientMaxPerHour) return false;
  if (moment === 'break-left' || budget.lastAt === null) return true;
  return now - budget.lastAt >= coachPacing.ambientMinGapMs;
}

export function recordDelivery(budget: AmbientBudget, now: number): AmbientBudget {
  return { deliveredAt: [...budget.deliveredAt.filter((t) => now - t < BUDGET_WINDOW_MS), now], lastAt: now };
}
