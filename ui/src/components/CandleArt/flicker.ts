// The flame's flicker and the wick's sway, as frames a timer steps through. A CSS animation makes
// the web view paint every frame: over the see-through widget that cost a fifth of a core. Each
// step is a whole frame of the 400 x 556 window, about 0.7-0.9 % of one core a step a second
// (bench/widget-idle); a layer of its own for the flame cost more, not less. Two steps a second
// keep the lit widget within its 2 %.

export const FLICKER_LOOP_S = 3.2;
/** While the widget shows a message or chip. */
export const HURRIED_LOOP_S = 1.6;
export const SWAY_LOOP_S = 7;
export const FLICKER_STEPS_PER_S = 2;

export interface FlameFrame {
  /** Upward, in px (0 to 5). */
  lift: number;
  /** Degrees, -4 to 4. */
  tilt: number;
  /** Scale, 1 to 1.04. */
  grow: number;
}

const TAU = Math.PI * 2;
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The flame at `phase` (0..1) of its loop: a few unequal waves, so it never looks like a pendulum. */
export function flameFrame(phase: number): FlameFrame {
  const p = ((phase % 1) + 1) % 1;
  const lift = 2.5 + 1.6 * Math.sin(TAU * p * 2 + 0.4) + 0.9 * Math.sin(TAU * p * 5 + 1.1);
  const tilt = 3 * Math.sin(TAU * p * 3) + 1 * Math.sin(TAU * p * 7 + 0.6);
  const grow = 1.02 + 0.012 * Math.sin(TAU * p * 4 + 0.2) + 0.008 * Math.sin(TAU * p * 9);
  return { lift: clamp(lift, 0, 5), tilt: clamp(tilt, -4, 4), grow: clamp(grow, 1, 1.04) };
}

/** The wick's tilt at `phase` (0..1) of its loop, -2 to 2 degrees. */
export function swayTilt(phase: number): number {
  return 2 * Math.sin(TAU * phase);
}

export const flameTransform = ({ lift, tilt, grow }: FlameFrame) =>
  `translateY(${(-lift).toFixed(2)}px) rotate(${tilt.toFixed(2)}deg) scale(${grow.toFixed(3)})`;
