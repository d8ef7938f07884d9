import { describe, expect, it, vi } from 'vitest';
import type { WindowPointer } from '../../platform';
import { PointerPoll, type PointerPollDeps } from './pointerPoll';

const candle = [{ name: 'candle' as const, rect: { x: 144, y: 346, width: 52, height: 62 } }];

function setup() {
  let now = 10_000;
  let win: WindowPointer = { visible: true, x: 0, y: 324, width: 400, height: 556, scaleFactor: 1, pointer: { x: 900, y: 100 } };
  const timers: Array<() => void> = [];
  const log = { ignore: [] as boolean[], published: [] as string[], cursor: [] as Array<{ inside: boolean; movedAt: number }>, reads: 0 };
  const deps: PointerPollDeps = {
    now: () => now,
    setInterval: (run) => {
      timers.push(run);
      return timers.length;
    },
    clearInterval: (handle) => {
      timers[(handle as number) - 1] = () => undefined;
    },
    readWindow: async () => {
      log.reads += 1;
      return win;
    },
    measure: () => candle,
    ratio: () => 1,
    setIgnore: async (ignore) => void log.ignore.push(ignore),
    publish: (names) => log.published.push(names.join(',')),
    sendCursor: (report) => log.cursor.push(report),
    hold: () => false,
  };
  const poll = new PointerPoll(deps);
  const tick = async (ms: number) => {
    now += ms;
    for (const run of [...timers]) run();
    await vi.waitFor(() => undefined);
    await Promise.resolve();
    await Promise.resolve();
  };
  return {
    poll,
    log,
    tick,
    point: (x: number, y: number) => (win = { ...win, pointer: { x, y } }),
    hide: () => (win = { ...win, visible: false }),
    nopointer: () => (win = { ...win, pointer: null }),
  };
}

describe('pointer poll', () => {
  it('solid over the candle, click-through again 150 ms after it left, with one report at each flip', async () => {
    const t = setup();
    t.poll.start(true);
    await t.tick(0);
    expect(t.log.ignore).toEqual([true]);
    t.point(170, 324 + 380);
    await t.tick(90);
    expect(t.log.ignore).toEqual([true, false]);
    expect(t.log.published.at(-1)).toBe('candle');
    t.point(170, 324 + 280);
    await t.tick(90);
    await t.tick(90);
    expect(t.log.ignore.at(-1)).toBe(false);
    await t.tick(90);
    expect(t.log.ignore.at(-1)).toBe(true);
    expect(t.log.cursor.map((c) => c.inside)).toEqual([false, true, false]);
  });

  it('while the pointer is out of reach nothing is read; within reach the passes run', async () => {
    const t = setup();
    t.poll.start(false);
    await t.tick(0);
    const reads = t.log.reads;
    for (let i = 0; i < 5; i += 1) await t.tick(90);
    expect(t.log.reads).toBe(reads);
    t.poll.setNear(true);
    for (let i = 0; i < 3; i += 1) await t.tick(90);
    expect(t.log.reads).toBeGreaterThan(reads + 2);
  });

  it('with the pointer sent, a resting pointer costs no question; the window is read again each second', async () => {
    const t = setup();
    t.poll.start(false);
    await t.tick(0);
    t.point(170, 324 + 380);
    t.poll.setNear(true, { x: 170, y: 324 + 380 });
    await t.tick(0);
    expect(t.log.ignore.at(-1)).toBe(false);
    const reads = t.log.reads;
    for (let i = 0; i < 12; i += 1) await t.tick(90);
    expect(t.log.reads - reads).toBe(1);
    // Sent off the candle: click-through again without a question.
    t.poll.setNear(true, { x: 170, y: 324 + 200 });
    for (let i = 0; i < 3; i += 1) await t.tick(90);
    expect(t.log.ignore.at(-1)).toBe(true);
    expect(t.log.reads - reads).toBe(1);
  });

  it('with no pointer known the window is click-through and, out of reach, the passes stop', async () => {
    const t = setup();
    t.nopointer();
    t.poll.start(false);
    await t.tick(0);
    expect(t.log.ignore).toEqual([true]);
    const reads = t.log.reads;
    for (let i = 0; i < 3; i += 1) await t.tick(90);
    expect(t.log.reads).toBe(reads);
  });

  it('a hidden window drops its regions and says the pointer is out', async () => {
    const t = setup();
    t.point(170, 324 + 380);
    t.poll.start(true);
    await t.tick(0);
    t.hide();
    await t.tick(90);
    expect(t.log.published.at(-1)).toBe('');
    expect(t.log.cursor.at(-1)?.inside).toBe(false);
    expect(t.poll.state.currentlyInside).toBeNull();
  });
});
