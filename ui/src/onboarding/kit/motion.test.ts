// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { cubicBezier, easeOut, numberAnimator } from './motion';

/** A reference solve by plain bisection to 1e-12, independent of the Newton path. */
function referenceEase(x: number): number {
  const bx = (t: number) => 3 * (1 - t) * t * t * 0.2 + t ** 3;
  const by = (t: number) => 3 * (1 - t) * t * t * 1 + t ** 3;
  let low = 0, high = 1;
  for (let i = 0; i < 200; i += 1) {
    const mid = (low + high) / 2;
    if (bx(mid) < x) low = mid;
    else high = mid;
  }
  return by((low + high) / 2);
}

describe('the (0, 0, 0.2, 1) easing', () => {
  it.each([0.05, 0.25, 0.5, 0.75, 0.95])('matches a reference at %f within 1e-6', (x) => {
    expect(Math.abs(easeOut(x) - referenceEase(x))).toBeLessThan(1e-6);
  });
  it('holds its ends and climbs', () => {
    expect(easeOut(0)).toBe(0);
    expect(easeOut(1)).toBe(1);
    expect(easeOut(-1)).toBe(0);
    expect(easeOut(2)).toBe(1);
    expect(easeOut(0.5)).toBeGreaterThan(0.5);
    // The linear curve solves to itself.
    expect(cubicBezier(1 / 3, 1 / 3, 2 / 3, 2 / 3)(0.3)).toBeCloseTo(0.3, 6);
  });
});

/** Frames run only when the test says so, at the clock the test sets. */
function fakeFrames(reduced = false) {
  let now = 0;
  let queue: Array<(time: number) => void> = [];
  const drawn: number[] = [];
  const animator = (start: number) =>
    numberAnimator(start, {
      frame: (run) => (queue.push(run), queue.length),
      cancel: () => (queue = []),
      now: () => now,
      reducedMotion: () => reduced,
      draw: (value) => drawn.push(value),
    });
  const frameAt = (ms: number) => {
    now = ms;
    const due = queue;
    queue = [];
    due.forEach((run) => run(ms));
  };
  return { animator, frameAt, drawn, pending: () => queue.length };
}

describe('numberAnimator', () => {
  it('goes from 0 to 7.5 through middle values for 400 ms and ends on 7.5', () => {
    const frames = fakeFrames();
    const number = frames.animator(0);
    number.set(7.5);
    for (let ms = 16; ms <= 432; ms += 16) frames.frameAt(ms);
    const middle = frames.drawn.filter((value) => value > 0 && value < 7.5);
    expect(middle.length).toBeGreaterThan(10);
    expect([...frames.drawn].sort((a, b) => a - b)).toEqual(frames.drawn);
    expect(frames.drawn.at(-1)).toBe(7.5);
    expect(number.value()).toBe(7.5);
    expect(frames.pending()).toBe(0);
  });

  it.each([
    ['under reduced motion', true, 7.5],
    ['for a value that is not a number', false, Number.NaN],
    ['for an infinite value', false, Number.POSITIVE_INFINITY],
  ])('jumps at once %s', (_, reduced, target) => {
    const frames = fakeFrames(reduced);
    const number = frames.animator(0);
    number.set(target);
    expect(frames.drawn).toEqual([target]);
    expect(frames.pending()).toBe(0);
  });

  it('does nothing for an equal target, and a new target starts from the shown value', () => {
    const frames = fakeFrames();
    const number = frames.animator(2);
    number.set(2);
    expect(frames.drawn).toEqual([]);
    number.set(10);
    frames.frameAt(200);
    const halfway = number.value();
    expect(halfway).toBeGreaterThan(2);
    number.set(0);
    frames.frameAt(200);
    expect(number.value()).toBe(halfway);
    frames.frameAt(700);
    expect(number.value()).toBe(0);
  });
});
