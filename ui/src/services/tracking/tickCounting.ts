// Whole seconds from tick to tick, carrying the part of a second that did not fill one.

/** Beyond this gap between two ticks the session is closed as of the earlier tick. */
export const MAX_TICK_GAP_MS = 15_000;

export interface TickState {
  lastTickMs: number | null;
  remainderMs: number;
}

export type TickOutcome =
  | { kind: 'first'; state: TickState }
  | { kind: 'gap'; state: TickState; previousTickMs: number }
  | { kind: 'count'; state: TickState; seconds: number };

export function accelerationFactor(value: number): number {
  return Number.isFinite(value) && value > 0 ? value : 1;
}

export function countTick(state: TickState, nowMs: number, acceleration = 1): TickOutcome {
  if (state.lastTickMs === null) return { kind: 'first', state: { lastTickMs: nowMs, remainderMs: 0 } };
  const previousTickMs = state.lastTickMs;
  let elapsed = nowMs - previousTickMs;
  if (elapsed > MAX_TICK_GAP_MS) return { kind: 'gap', previousTickMs, state: { lastTickMs: nowMs, remainderMs: 0 } };
  elapsed += state.remainderMs;
  const whole = Math.floor(elapsed / 1000);
  // A clock set back gives a negative elapsed; it must not eat later seconds.
  const remainderMs = whole > 0 ? elapsed - whole * 1000 : Math.max(0, elapsed);
  const next = { lastTickMs: nowMs, remainderMs };
  if (whole <= 0) return { kind: 'count', state: next, seconds: 0 };
  return { kind: 'count', state: next, seconds: Math.max(0, Math.floor(whole * accelerationFactor(acceleration))) };
}

export type SecondKind = 'productive' | 'idle' | 'break';

/** Break entries and focus breaks book break whatever the input; otherwise the status decides. */
export function kindOfSeconds(onBreak: boolean, status: 'active' | 'idle' | 'away'): SecondKind {
  if (onBreak) return 'break';
  return status === 'active' ? 'productive' : 'idle';
}
