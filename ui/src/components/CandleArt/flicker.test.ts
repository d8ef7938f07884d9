// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { flameFrame, flameTransform, swayTilt } from './flicker';

describe('flicker frames', () => {
  it('stay inside the amplitudes: lifts up to 5 px, tilts of ±4°, growth up to 4 %', () => {
    const frames = Array.from({ length: 640 }, (_, i) => flameFrame(i / 640));
    expect(Math.min(...frames.map((f) => f.lift))).toBeGreaterThanOrEqual(0);
    expect(Math.max(...frames.map((f) => f.lift))).toBeLessThanOrEqual(5);
    expect(Math.max(...frames.map((f) => Math.abs(f.tilt)))).toBeLessThanOrEqual(4);
    expect(Math.min(...frames.map((f) => f.grow))).toBeGreaterThanOrEqual(1);
    expect(Math.max(...frames.map((f) => f.grow))).toBeLessThanOrEqual(1.04);
    // It moves: the loop reaches most of each range.
    expect(Math.max(...frames.map((f) => f.lift))).toBeGreaterThan(4);
    expect(Math.max(...frames.map((f) => Math.abs(f.tilt)))).toBeGreaterThan(3);
  });

  it('loops: the frame at the end is the frame at the start, and phases wrap', () => {
    expect(flameFrame(1)).toEqual(flameFrame(0));
    expect(flameFrame(1.25)).toEqual(flameFrame(0.25));
    expect(flameFrame(-0.75)).toEqual(flameFrame(0.25));
    expect(Math.abs(swayTilt(0.25))).toBeCloseTo(2, 6);
    expect(swayTilt(1)).toBeCloseTo(swayTilt(0), 6);
  });

  it('lifts the flame upward as a transform', () => {
    expect(flameTransform({ lift: 5, tilt: -4, grow: 1.04 })).toBe('translateY(-5.00px) rotate(-4.00deg) scale(1.040)');
  });
});
