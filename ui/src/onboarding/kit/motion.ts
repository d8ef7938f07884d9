// The kit's easing curve and the animated number behind NumberDisplay, free of React and of the
// page's clock so a test can drive them frame by frame.

/** A cubic Bézier easing through (0,0), (x1,y1), (x2,y2), (1,1), solved for time at a progress x. */
export function cubicBezier(x1: number, y1: number, x2: number, y2: number): (x: number) => number {
  const cx = 3 * x1, bx = 3 * (x2 - x1) - cx, ax = 1 - cx - bx;
  const cy = 3 * y1, by = 3 * (y2 - y1) - cy, ay = 1 - cy - by;
  const sampleX = (t: number) => ((ax * t + bx) * t + cx) * t;
  const sampleY = (t: number) => ((ay * t + by) * t + cy) * t;
  const slopeX = (t: number) => (3 * ax * t + 2 * bx) * t + cx;
  const EPSILON = 1e-6;
  const solve = (x: number): number => {
    let t = x;
    for (let round = 0; round < 8; round += 1) {
      const error = sampleX(t) - x;
      if (Math.abs(error) < EPSILON) return t;
      const slope = slopeX(t);
      if (Math.abs(slope) < EPSILON) break;
      t -= error / slope;
    }
    let low = 0, high = 1;
    t = x;
    for (let round = 0; round < 40; round += 1) {
      const value = sampleX(t);
      if (Math.abs(value - x) < EPSILON) return t;
      if (value < x) low = t;
      else high = t;
      t = (low + high) / 2;
    }
    return t;
  };
  return (x: number) => {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    return sampleY(solve(x));
  };
}

/** The kit's one easing, (0, 0, 0.2, 1). */
export const easeOut = cubicBezier(0, 0, 0.2, 1);
export const NUMBER_ANIMATION_MS = 400;

export interface NumberAnimatorHooks {
  frame: (run: (time: number) => void) => number;
  cancel: (id: number) => void;
  now: () => number;
  reducedMotion: () => boolean;
  draw: (value: number) => void;
  durationMs?: number;
}

export interface NumberAnimator {
  set: (target: number) => void;
  value: () => number;
  stop: () => void;
}

export function numberAnimator(start: number, hooks: NumberAnimatorHooks): NumberAnimator {
  const duration = hooks.durationMs ?? NUMBER_ANIMATION_MS;
  let shown = Number.isFinite(start) ? start : 0;
  let target = shown;
  let pending: number | null = null;
  const stop = () => {
    if (pending !== null) hooks.cancel(pending);
    pending = null;
  };
  const jump = (value: number) => {
    shown = value;
    hooks.draw(value);
  };
  return {
    value: () => shown,
    stop,
    set(next) {
      if (Object.is(next, target)) return;
      stop();
      target = next;
      if (hooks.reducedMotion() || !Number.isFinite(next) || !Number.isFinite(shown) || !(duration > 0)) {
        jump(next);
        return;
      }
      const from = shown;
      const began = hooks.now();
      const step = () => {
        const elapsed = hooks.now() - began;
        if (elapsed >= duration) {
          pending = null;
          jump(next);
          return;
        }
        jump(from + (next - from) * easeOut(Math.max(0, elapsed) / duration));
        pending = hooks.frame(step);
      };
      pending = hooks.frame(step);
    },
  };
}
