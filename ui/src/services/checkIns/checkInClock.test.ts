// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { advanceCheckInClock, parseCheckInClock, type CheckInClock } from './checkInClock';

const DAY = '2026-03-10';
const MORNING = new Date(2026, 2, 10, 9, 0, 0).getTime();

/** Observes the clock every `step` work seconds from `from` to `to`; the work seconds of each ask. */
function run(interval: number, from: number, to: number, options: { sessionStartMs?: number; step?: number } = {}) {
  const step = options.step ?? 10;
  let clock: CheckInClock | null = null;
  let last: number | null = null;
  const asks: { at: number; sinceMs: number }[] = [];
  for (let w = from; w <= to; w += step) {
    const { next, fire } = advanceCheckInClock(clock, {
      dateKey: DAY,
      intervalSeconds: interval,
      nowMs: MORNING + w * 1000,
      workSeconds: w,
      sessionStartMs: options.sessionStartMs,
      lastWorkSeconds: last,
    });
    clock = next;
    last = w;
    if (fire) asks.push({ at: w, sinceMs: fire.sinceMs });
  }
  return asks;
}

describe('advanceCheckInClock', () => {
  it('asks at each interval of work, since the start of the session that began today', () => {
    const start = MORNING - 5000;
    const asks = run(900, 0, 1800, { sessionStartMs: start });
    expect(asks.map((a) => a.at)).toEqual([900, 1800]);
    expect(asks[0].sinceMs).toBe(start);
    expect(asks[1].sinceMs).toBe(MORNING + 900 * 1000);
    expect(run(900, 0, 899, { step: 1 })).toEqual([]);
  });

  it.each([
    ['47 minutes already tracked: the next whole interval', 47 * 60, 60 * 60],
    ['44 min 30 s: 120 work seconds later, not at 45', 44 * 60 + 30, 46 * 60 + 30],
  ])('a first run of the day with %s', (_what, from, firstAsk) => {
    expect(run(900, from, from + 1000)[0].at).toBe(firstAsk);
  });

  it('defers an ask after a jump in work by 120 work seconds', () => {
    let clock = advanceCheckInClock(null, { dateKey: DAY, intervalSeconds: 900, nowMs: MORNING, workSeconds: 0 }).next;
    let result = advanceCheckInClock(clock, { dateKey: DAY, intervalSeconds: 900, nowMs: MORNING, workSeconds: 1200, lastWorkSeconds: 0 });
    expect(result.fire).toBeNull();
    expect(result.next.askedAtWorkSeconds).toBe(1200 + 120 - 900);
    clock = result.next;
    result = advanceCheckInClock(clock, { dateKey: DAY, intervalSeconds: 900, nowMs: MORNING, workSeconds: 1310, lastWorkSeconds: 1300 });
    expect(result.fire).toBeNull();
    result = advanceCheckInClock(clock, { dateKey: DAY, intervalSeconds: 900, nowMs: MORNING, workSeconds: 1320, lastWorkSeconds: 1310 });
    expect(result.fire).not.toBeNull();
  });

  it('no ask before 31 minutes after the interval goes from 30 to 5 at 29', () => {
    let clock: CheckInClock | null = null;
    let last: number | null = null;
    let firstAsk: number | null = null;
    for (let w = 0; w <= 40 * 60 && firstAsk === null; w += 10) {
      const interval = w < 29 * 60 ? 1800 : 300;
      const r = advanceCheckInClock(clock, { dateKey: DAY, intervalSeconds: interval, nowMs: MORNING + w * 1000, workSeconds: w, lastWorkSeconds: last });
      clock = r.next;
      last = w;
      if (r.fire) firstAsk = w;
    }
    expect(firstAsk).toBe(31 * 60);
  });

  it('moves the due mark back when the day loses work', () => {
    const clock: CheckInClock = { dateKey: DAY, askedAtWorkSeconds: 3600, intervalSeconds: 900, lastAskAtMs: MORNING, startedAtMs: MORNING };
    const r = advanceCheckInClock(clock, { dateKey: DAY, intervalSeconds: 900, nowMs: MORNING, workSeconds: 3300, lastWorkSeconds: 3900 });
    expect(r.next.askedAtWorkSeconds).toBe(3000);
  });

  it('reads only well-formed stored clocks', () => {
    expect(parseCheckInClock('{"dateKey":"2026-3-1","askedAtWorkSeconds":1,"intervalSeconds":900}')).toBeNull();
    expect(parseCheckInClock('nope')).toBeNull();
    expect(parseCheckInClock('{"dateKey":"2026-03-01","askedAtWorkSeconds":-5,"intervalSeconds":900,"lastAskAtMs":"x"}')).toEqual({
      dateKey: '2026-03-01',
      askedAtWorkSeconds: 0,
      intervalSeconds: 900,
      lastAskAtMs: null,
      startedAtMs: null,
    });
  });
});
