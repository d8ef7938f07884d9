// The side swap gestures as pure machines: a sideways swipe on the candle or the pill, and a
// horizontal wheel turn over them.

export type Side = 'left' | 'right';

export const LOCK_PX = 8;
export const LOCK_RATIO = 1.5;
export const FOLLOW_MAX_PX = 24;
export const COMMIT_PX = 48;
export const COMMIT_VELOCITY = 0.5;
export const VELOCITY_WINDOW_MS = 80;
export const SAMPLES_KEPT = 9;
export const SWALLOW_CLICKS_MS = 400;
export const SETTLE_MS = 200;

export const WHEEL_COMMIT_PX = 80;
export const WHEEL_RATIO = 2;
export const WHEEL_GAP_MS = 300;
export const WHEEL_LOCK_MS = 900;

export const otherSide = (side: Side): Side => (side === 'left' ? 'right' : 'left');
/** +1 when the other side lies to the right. */
export const towardsOther = (side: Side): 1 | -1 => (side === 'left' ? 1 : -1);

export interface Gesture {
  pointerId: number;
  startX: number;
  startY: number;
  startAt: number;
  phase: 'pending' | 'swipe' | 'cancel';
  samples: { x: number; t: number }[];
  dx: number;
}

export function startGesture(pointerId: number, x: number, y: number, t: number): Gesture {
  return { pointerId, startX: x, startY: y, startAt: t, phase: 'pending', samples: [{ x, t }], dx: 0 };
}

/** A move: the gesture locks to a swipe or cancels; `offset` is how far the column follows. */
export function moveGesture(g: Gesture, x: number, y: number, t: number, side: Side): { gesture: Gesture; offset: number; locked: boolean } {
  const dx = x - g.startX;
  const dy = y - g.startY;
  let phase = g.phase;
  let locked = false;
  if (phase === 'pending') {
    if (Math.abs(dx) > LOCK_PX && Math.abs(dx) > LOCK_RATIO * Math.abs(dy)) {
      phase = 'swipe';
      locked = true;
    } else if (Math.abs(dy) > LOCK_PX && LOCK_RATIO * Math.abs(dy) >= Math.abs(dx)) {
      phase = 'cancel';
    }
  }
  const samples = [...g.samples, { x, t }].slice(-SAMPLES_KEPT);
  const gesture = { ...g, phase, samples, dx };
  const toward = dx * towardsOther(side);
  return { gesture, offset: phase === 'swipe' ? Math.max(0, Math.min(FOLLOW_MAX_PX, toward)) : 0, locked };
}

/** Horizontal px per ms from the oldest sample within the last 80 ms to the newest. */
export function releaseVelocity(samples: readonly { x: number; t: number }[]): number {
  if (samples.length < 2) return 0;
  const newest = samples[samples.length - 1]!;
  const oldest = samples.find((s) => newest.t - s.t <= VELOCITY_WINDOW_MS) ?? newest;
  const span = newest.t - oldest.t;
  return span > 0 ? (newest.x - oldest.x) / span : 0;
}

/** On release: commit to the other side, settle back, or nothing (no swipe was under way). */
export function releaseGesture(g: Gesture, side: Side): 'commit' | 'settle' | 'none' {
  if (g.phase === 'cancel') return 'settle';
  if (g.phase !== 'swipe') return 'none';
  const sign = towardsOther(side);
  const toward = g.dx * sign;
  const velocity = releaseVelocity(g.samples) * sign;
  return toward >= COMMIT_PX || (velocity >= COMMIT_VELOCITY && toward > 0) ? 'commit' : 'settle';
}

export interface WheelState {
  sumX: number;
  sumY: number;
  since: number | null;
  lockedUntil: number;
}

export const INITIAL_WHEEL: WheelState = { sumX: 0, sumY: 0, since: null, lockedUntil: 0 };

/** One wheel event: commits (to the other side, whichever way it turns) once enough sideways turn adds up. */
export function wheelStep(state: WheelState, deltaX: number, deltaY: number, now: number): { state: WheelState; commit: boolean } {
  if (now < state.lockedUntil) return { state, commit: false };
  const fresh = state.since === null || now - state.since > WHEEL_GAP_MS;
  const sumX = (fresh ? 0 : state.sumX) + (Number.isFinite(deltaX) ? deltaX : 0);
  const sumY = (fresh ? 0 : state.sumY) + (Number.isFinite(deltaY) ? deltaY : 0);
  const since = fresh ? now : state.since;
  if (Math.abs(sumX) >= WHEEL_COMMIT_PX && Math.abs(sumX) > WHEEL_RATIO * Math.abs(sumY)) {
    return { state: { sumX: 0, sumY: 0, since: null, lockedUntil: now + WHEEL_LOCK_MS }, commit: true };
  }
  return { state: { sumX, sumY, since, lockedUntil: state.lockedUntil }, commit: false };
}
