import { describe, expect, it } from 'vitest';
import {
  INITIAL_CLICK_THROUGH,
  bridgeRegion,
  candleClickCounts,
  hitRegions,
  stepClickThrough,
  type ClickThroughState,
  type MeasuredRegion,
  type RegionName,
} from './clickThrough';
import { INITIAL_WHEEL, moveGesture, releaseGesture, startGesture, wheelStep, type Gesture } from './sideSwipe';

const regions: MeasuredRegion[] = [
  { name: 'capsule', rect: { x: 86, y: 408, width: 168, height: 36 } },
  { name: 'candle', rect: { x: 144, y: 346, width: 52, height: 62 } },
];

describe('hit regions', () => {
  it('grows each region by 8 px times the ratio and names the hits in the fixed order', () => {
    expect(hitRegions(regions, { x: 170, y: 406 }, 1)).toEqual(['candle', 'capsule']);
    expect(hitRegions(regions, { x: 136.5, y: 350 }, 1)).toEqual(['candle']);
    expect(hitRegions(regions, { x: 135.5, y: 350 }, 1)).toEqual([]);
    // At ratio 2 the page rectangles double and the margin is 16 px.
    expect(hitRegions(regions, { x: 273, y: 700 }, 2)).toEqual(['candle']);
    expect(hitRegions(regions, { x: 271, y: 700 }, 2)).toEqual([]);
    expect(hitRegions(regions, { x: 170, y: 406 }, Number.NaN)).toEqual(['candle', 'capsule']);
  });

  it('bridges a layer that ends above the pill bar, not one that reaches it', () => {
    const bar = { x: 86, y: 408, width: 168, height: 36 };
    expect(bridgeRegion({ x: 20, y: 100, width: 300, height: 200 }, bar)).toEqual({ x: 20, y: 300, width: 300, height: 108 });
    expect(bridgeRegion({ x: 20, y: 300, width: 300, height: 108 }, bar)).toBeNull();
  });
});

describe('click-through state', () => {
  const run = (passes: Array<[number, RegionName[], boolean?]>, from: ClickThroughState = INITIAL_CLICK_THROUGH) => {
    let state = from;
    const seen: Array<{ inside: boolean | null; regions: string; flipped: boolean }> = [];
    for (const [at, hits, hold = false] of passes) {
      const step = stepClickThrough(state, hits, at, hold);
      state = step.state;
      seen.push({ inside: state.currentlyInside, regions: state.currentRegions.join(','), flipped: step.flipped });
    }
    return seen;
  };

  it('out for 100 ms and back stays solid; out for 150 ms leaves', () => {
    expect(run([[0, ['popover']], [90, []], [180, ['popover']]]).map((s) => s.inside)).toEqual([true, true, true]);
    const leaving = run([[0, ['popover']], [90, []], [180, []], [240, []]]);
    expect(leaving.map((s) => [s.inside, s.regions, s.flipped])).toEqual([
      [true, 'popover', true],
      [true, 'popover', false],
      [true, 'popover', false],
      [false, '', true],
    ]);
  });

  it('a press on the candle dragged off keeps the regions while it holds', () => {
    const held = run([[0, ['candle']], [90, [], true], [1000, [], true], [1900, [], true]]);
    expect(held.map((s) => s.regions)).toEqual(['candle', 'candle', 'candle', 'candle']);
    // Released: the debounce runs and the window lets the pointer through again.
    expect(run([[2000, []], [2160, []]], { currentlyInside: true, currentRegions: ['candle'], outsideSince: null }).map((s) => s.inside)).toEqual([true, false]);
  });

  it('the first pass flips from unknown; an unchanged pass changes nothing', () => {
    const first = stepClickThrough(INITIAL_CLICK_THROUGH, [], 0, false);
    expect(first).toMatchObject({ changed: true, flipped: true, state: { currentlyInside: false } });
    const again = stepClickThrough(first.state, [], 90, false);
    expect(again.changed).toBe(false);
    expect(again.state).toBe(first.state);
    expect(stepClickThrough(again.state, ['candle', 'capsule'], 180, false)).toMatchObject({ changed: true, flipped: true });
  });
});

describe('candle clicks', () => {
  const press = (at: number, onCandle: boolean) => ({ at, onCandle, onWidget: true, down: false });
  it.each([
    ['a click after a press on the candle', { now: 1000, detail: 1, lastPress: press(900, true), lastHonouredAt: null }, true],
    ['a drag from the pill ending on the candle', { now: 1000, detail: 1, lastPress: press(200, false), lastHonouredAt: null }, false],
    ['a press elsewhere long ago', { now: 3000, detail: 1, lastPress: press(200, false), lastHonouredAt: null }, true],
    ['within 600 ms of the last one', { now: 1500, detail: 1, lastPress: press(1450, true), lastHonouredAt: 1000 }, false],
    ['600 ms after the last one', { now: 1600, detail: 1, lastPress: press(1550, true), lastHonouredAt: 1000 }, true],
    ['a keyboard click after a press elsewhere', { now: 1000, detail: 0, lastPress: press(900, false), lastHonouredAt: null }, true],
  ])('%s', (_what, input, counts) => {
    expect(candleClickCounts(input)).toBe(counts);
  });
});

describe('side swipe', () => {
  // Moves from x 100 by the given steps, one every `ms`, from the left side.
  const swipe = (steps: Array<[number, number]>, ms: number): Gesture => {
    let g = startGesture(1, 100, 200, 0);
    let t = 0;
    for (const [dx, dy] of steps) {
      t += ms;
      g = moveGesture(g, 100 + dx, 200 + dy, t, 'left').gesture;
    }
    return g;
  };

  it('30 px released slowly settles back; 30 px at 0.6 px per ms commits; 48 px commits', () => {
    const slow = swipe([[10, 0], [20, 0], [30, 0], [30, 0]], 100);
    expect(slow.phase).toBe('swipe');
    expect(releaseGesture(slow, 'left')).toBe('settle');
    const quick = swipe([[6, 0], [12, 0], [18, 0], [24, 0], [30, 0]], 10);
    expect(releaseGesture(quick, 'left')).toBe('commit');
    expect(releaseGesture(swipe([[12, 0], [30, 0], [48, 0]], 200), 'left')).toBe('commit');
  });

  it('follows only towards the other side, at most 24 px; vertical cancels; a swipe away from the other side settles', () => {
    let g = startGesture(1, 100, 200, 0);
    const steps = [[12, 0], [40, 2], [-20, 0]].map(([dx, dy], i) => {
      const step = moveGesture(g, 100 + dx!, 200 + dy!, (i + 1) * 16, 'left');
      g = step.gesture;
      return step.offset;
    });
    expect(steps).toEqual([12, 24, 0]);
    const vertical = swipe([[2, 12]], 16);
    expect(vertical.phase).toBe('cancel');
    expect(releaseGesture(vertical, 'left')).toBe('settle');
    expect(releaseGesture(swipe([[-60, 0]], 16), 'left')).toBe('settle');
    // From the right side the other side lies to the left.
    expect(releaseGesture(swipe([[-60, 0]], 16), 'right')).toBe('commit');
    expect(releaseGesture(startGesture(1, 0, 0, 0), 'left')).toBe('none');
  });
});

describe('wheel', () => {
  const burst = (state = INITIAL_WHEEL, at: number, parts: number[]) => {
    let s = state;
    let commit = false;
    parts.forEach((dx, i) => {
      const step = wheelStep(s, dx, 0, at + i * 10);
      s = step.state;
      commit ||= step.commit;
    });
    return { state: s, commit };
  };

  it('two 50 px bursts 500 ms apart do not swap; 90 px swaps and the next 900 ms are ignored', () => {
    const first = burst(INITIAL_WHEEL, 0, [25, 25]);
    expect(first.commit).toBe(false);
    expect(burst(first.state, 500, [25, 25]).commit).toBe(false);
    const swap = burst(INITIAL_WHEEL, 0, [30, 30, 30]);
    expect(swap.commit).toBe(true);
    expect(burst(swap.state, 100, [-90]).commit).toBe(false);
    expect(burst(swap.state, 920, [-90]).commit).toBe(true);
  });

  it('a mostly vertical turn does not swap', () => {
    let s = INITIAL_WHEEL;
    const a = wheelStep(s, 60, 50, 0);
    s = a.state;
    expect(wheelStep(s, 30, 0, 10).commit).toBe(false);
  });
});
