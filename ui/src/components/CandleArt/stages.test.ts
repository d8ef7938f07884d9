// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { candlePlacement, DEFAULT_TUNING } from './placement';
import { candleStage, candleStages, stageForTotal, widgetStage } from './stages';

const H = 3600;

describe('candle stages', () => {
  it.each([
    ['0 s', 0, 1],
    ['39:59', 39 * 60 + 59, 1],
    ['40:00', 40 * 60, 2],
    ['5 h 20', 5 * H + 20 * 60, 9],
    ['12 h', 12 * H, 9],
    ['a negative total', -50, 1],
    ['a total that is not a number', Number.NaN, 1],
    ['an endless total', Number.POSITIVE_INFINITY, 1],
  ])('widget at an 8 h goal, %s: stage %i', (_name, seconds, stage) => {
    expect(widgetStage(seconds, 8)).toBe(stage);
  });

  it('widget: a goal of 0 hours counts as 8 hours', () => {
    expect(widgetStage(40 * 60, 0)).toBe(2);
    expect(widgetStage(39 * 60, 0)).toBe(1);
    expect(widgetStage(40 * 60, Number.NaN)).toBe(2);
  });

  it.each([
    [0, 8 * H, 12, 1],
    [40 * 60, 8 * H, 12, 2],
    [12 * H, 8 * H, 12, 12],
    [11 * 40 * 60, 8 * H, 12, 12],
    [12 * H, 8 * H, 9, 9],
    [-1, 8 * H, 12, 1],
    [Number.NaN, 8 * H, 12, 1],
    // goal 0 means one second: the maximum as soon as a second is tracked
    [0, 0, 12, 1],
    [1, 0, 12, 12],
    [1, 0, 9, 9],
  ])('stageForTotal(%s, %s, %s) = %i', (tracked, goal, max, stage) => {
    expect(stageForTotal(tracked, goal, max)).toBe(stage);
  });

  it.each([
    [0, 1],
    [-3, 1],
    [15, 12],
    [7.6, 8],
    [Number.NaN, 1],
  ])('lookup of %s gives stage %i', (asked, stage) => {
    expect(candleStage(asked).stage).toBe(stage);
  });

  it('every picture ends at the canvas bottom', () => {
    expect(candleStages).toHaveLength(12);
    for (const s of candleStages) expect(s.imageY + s.imageHeight).toBe(966);
  });
});

describe('candle placement', () => {
  it('at width 52 with the default offsets (stage 8)', () => {
    const p = candlePlacement(52, 8, DEFAULT_TUNING);
    const k = 52 / 863;
    expect(p.height).toBe(58);
    expect(p.wick.width).toBeCloseTo(3.12, 6);
    expect(p.wick.height).toBeCloseTo((3.12 * 248.32) / 48.62, 6);
    // wick: (388 + 80 - 315 + 53) canvas units down
    expect(p.wick.top).toBeCloseTo(206 * k, 6);
    expect(p.wick.top).toBeCloseTo(12.413, 3);
    // flame: 468 - flame height / k + 22 - 315 + 200
    const flameHeight = (10.4 * 354.64) / 233.64;
    expect(p.flame.height).toBeCloseTo(flameHeight, 6);
    expect(p.flame.top).toBeCloseTo((468 - flameHeight / k + 22 - 115) * k, 6);
    expect(p.flame.top).toBeCloseTo(6.8095, 3);
    // both centred on the candle
    expect(p.wick.left + p.wick.width / 2).toBeCloseTo(26, 6);
    expect(p.flame.left + p.flame.width / 2).toBeCloseTo(26, 6);
  });

  it('follows the stage and the offsets', () => {
    const k = 52 / 863;
    const fresh = candlePlacement(52, 1);
    const stub = candlePlacement(52, 9);
    expect(stub.wick.top - fresh.wick.top).toBeCloseTo(543 * k, 6);
    const lower = candlePlacement(52, 8, { combined: -315, wick: 63, flame: 200 });
    expect(lower.wick.top - candlePlacement(52, 8).wick.top).toBeCloseTo(10 * k, 6);
    expect(lower.flame.top).toBeCloseTo(candlePlacement(52, 8).flame.top, 6);
  });
});
