// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { activityStatusAt, normalizeIdleThreshold } from './activityStatus';
import { closedEntryTotals, discardIdle, fitPartsToEnd, fitPartsToLength, storedEntryClose, sumClosedEntries } from './booking';
import { reconcileTrackerDailyBaseline, type BaselineClock } from './dailyBaseline';
import { countTick, kindOfSeconds, type TickState } from './tickCounting';
import type { TimeEntry } from '../localDb';

const entry = (fields: Partial<TimeEntry>): TimeEntry => ({
  id: 'e1',
  user_id: 'u',
  entry_type: 'work',
  date_local: '2026-03-10',
  start_time: '2026-03-10T09:00:00.000Z',
  is_active: false,
  productive_time: 0,
  idle_time: 0,
  break_time: 0,
  context_switches_count: 0,
  created_at: '',
  updated_at: '',
  synced: 0,
  sync_version: 1,
  ...fields,
});

describe('status', () => {
  it.each([
    // idle seconds since the anchor, threshold, expected
    [119, 120, 'active'],
    [120, 120, 'idle'],
    [179, 120, 'idle'],
    [180, 120, 'away'],
    [44, 45, 'active'],
    [45, 45, 'idle'],
  ] as const)('%i s without input at threshold %i is %s', (idle, threshold, expected) => {
    expect(activityStatusAt({ nowMs: 1_000_000 + idle * 1000, anchorMs: 1_000_000, hasEntry: true, idleThresholdSeconds: threshold })).toBe(expected);
  });

  it('is away without a running entry whatever the input', () => {
    expect(activityStatusAt({ nowMs: 5, anchorMs: 5, hasEntry: false, idleThresholdSeconds: 120 })).toBe('away');
  });

  it.each([
    [45, 45],
    [undefined, 120],
    [null, 120],
    ['90', 120],
    [Number.NaN, 120],
    [0.2, 1],
    [44.6, 45],
  ])('the profile threshold %s reads as %i s', (value, seconds) => {
    expect(normalizeIdleThreshold(value)).toBe(seconds);
  });

  it('books break on a break whatever the status, else productive only when active', () => {
    expect(kindOfSeconds(true, 'active')).toBe('break');
    expect(kindOfSeconds(true, 'away')).toBe('break');
    expect(kindOfSeconds(false, 'active')).toBe('productive');
    expect(kindOfSeconds(false, 'idle')).toBe('idle');
    expect(kindOfSeconds(false, 'away')).toBe('idle');
  });
});

describe('tick counting', () => {
  const run = (gaps: number[], acceleration = 1) => {
    let state: TickState = { lastTickMs: 0, remainderMs: 0 };
    let now = 0;
    return gaps.map((gap) => {
      now += gap;
      const outcome = countTick(state, now, acceleration);
      state = outcome.state;
      return outcome.kind === 'count' ? outcome.seconds : outcome.kind;
    });
  };

  it('carries the remainder: 1,400 ms ticks count 1, 1, 2, 1, 2', () => {
    expect(run([1400, 1400, 1400, 1400, 1400])).toEqual([1, 1, 2, 1, 2]);
  });

  it('counts a 15,000 ms gap and closes at 15,001 ms without counting it', () => {
    expect(run([15_000])).toEqual([15]);
    expect(run([1000, 15_001, 1000])).toEqual([1, 'gap', 1]);
  });

  it('starts without counting and drops the remainder after a gap', () => {
    expect(countTick({ lastTickMs: null, remainderMs: 0 }, 50).kind).toBe('first');
    expect(run([1500, 16_000, 600])).toEqual([1, 'gap', 0]);
  });

  it('multiplies whole seconds by the timer speed, 1 for unusable factors', () => {
    expect(run([1000, 1000], 3)).toEqual([3, 3]);
    expect(run([1000], Number.NaN)).toEqual([1]);
    expect(run([1000], -2)).toEqual([1]);
  });

  it('never counts backwards when the clock is set back', () => {
    expect(run([1000, -5000, 1000])).toEqual([1, 0, 1]);
  });
});

describe('fitting parts to the elapsed seconds', () => {
  it.each([
    // parts, length, break entry, expected
    [{ productive: 0, idle: 0, break: 0 }, 90, false, { productive: 0, idle: 90, break: 0, duration: 90 }],
    [{ productive: 100, idle: 0, break: 0 }, 90, false, { productive: 90, idle: 0, break: 0, duration: 90 }],
    [{ productive: 50, idle: 10, break: 0 }, 70, false, { productive: 50, idle: 20, break: 0, duration: 70 }],
    [{ productive: 50, idle: 40, break: 20 }, 80, false, { productive: 50, idle: 10, break: 20, duration: 80 }],
    [{ productive: 10, idle: 5, break: 100 }, 30, false, { productive: 0, idle: 0, break: 30, duration: 30 }],
    [{ productive: 12, idle: 3, break: 0 }, 40, true, { productive: 0, idle: 0, break: 40, duration: 40 }],
    [{ productive: 0, idle: 0, break: 0 }, 0, false, { productive: 0, idle: 0, break: 0, duration: 0 }],
  ])('%o fitted to %i s (break entry %s)', (parts, length, breakEntry, expected) => {
    const fitted = fitPartsToLength(parts, length, breakEntry);
    expect(fitted).toEqual(expected);
    expect(fitted.productive + fitted.idle + fitted.break).toBe(fitted.duration);
  });

  it('floors the seconds since the start, and takes the end as the start when it does not parse', () => {
    const start = '2026-03-10T09:00:00.000Z';
    expect(fitPartsToEnd({ productive: 0, idle: 0, break: 0 }, start, Date.parse(start) + 90_700, false).duration).toBe(90);
    expect(fitPartsToEnd({ productive: 5, idle: 0, break: 0 }, 'garbage', 1_000_000, false).duration).toBe(0);
  });
});

describe('discarding idle time at a stop', () => {
  const start = '2026-03-10T09:00:00.000Z';
  const end = Date.parse(start) + 300_000;
  const fitted = { productive: 100, idle: 200, break: 0, duration: 300 };

  it('takes at most the idle seconds off and moves the end back by them', () => {
    const out = discardIdle(fitted, start, end, 300, false, false);
    expect(out.discarded).toBe(200);
    expect(out.parts).toEqual({ productive: 100, idle: 0, break: 0, duration: 100 });
    expect(out.endIso).toBe('2026-03-10T09:01:40.000Z');
  });

  it.each([
    ['a break entry', 300, true, false],
    ['a close as of an earlier instant', 300, false, true],
    ['no seconds', 0, false, false],
    ['negative seconds', -5, false, false],
  ])('discards nothing for %s', (_label, seconds, breakEntry, finalizeAt) => {
    const out = discardIdle(fitted, start, end, seconds, breakEntry, finalizeAt);
    expect(out.discarded).toBe(0);
    expect(out.parts).toBe(fitted);
    expect(out.endIso).toBe(new Date(end).toISOString());
  });
});

describe('the stored-entry rule', () => {
  it('closes an open entry at start + its checkpointed seconds, never at now', () => {
    const close = storedEntryClose(entry({ is_active: true, productive_time: 50, idle_time: 20, duration: 70 }));
    expect(close).toEqual({
      end_time: '2026-03-10T09:01:10.000Z',
      duration: 70,
      productive_time: 50,
      idle_time: 20,
      break_time: 0,
      is_active: false,
    });
  });

  it('books a break entry as break and an entry never checkpointed as zero length', () => {
    expect(storedEntryClose(entry({ entry_type: 'break', productive_time: 4, duration: 4 }))).toMatchObject({ duration: 4, break_time: 4, productive_time: 0 });
    expect(storedEntryClose(entry({ duration: undefined }))).toMatchObject({ end_time: '2026-03-10T09:00:00.000Z', duration: 0 });
  });
});

describe('day totals from closed entries', () => {
  it('sums closed entries, skips open ones and books an unexplained rest as idle', () => {
    const { totals, openCount } = sumClosedEntries([
      entry({ end_time: '2026-03-10T10:00:00.000Z', productive_time: 100, idle_time: 10, duration: 150 }),
      entry({ end_time: '2026-03-10T11:00:00.000Z', entry_type: 'break', duration: 60 }),
      entry({ is_active: true, productive_time: 999, duration: 999 }),
    ]);
    expect(totals).toEqual({ productive: 100, idle: 50, breakTime: 60 });
    expect(openCount).toBe(1);
  });

  it('measures an entry without a duration from its times', () => {
    expect(closedEntryTotals(entry({ end_time: '2026-03-10T09:02:00.000Z', duration: undefined }))).toMatchObject({ duration: 120, idle: 120 });
  });
});

describe('reconcileTrackerDailyBaseline', () => {
  const clock = (tracking = false, totals = [0, 0, 0]) => {
    const calls: number[][] = [];
    const c: BaselineClock & { calls: number[][] } = {
      calls,
      isTracking: () => tracking,
      getProductiveTime: () => totals[0]!,
      getIdleTime: () => totals[1]!,
      getBreakTime: () => totals[2]!,
      initializeDailyTime: (p, i, b) => calls.push([p, i, b]),
    };
    return c;
  };

  it.each([
    ['applies a new sum, floored', false, [0, 0, 0], { productive: 10.7, idle: 5, breakTime: 1 }, true, [[10, 5, 1]]],
    ['does nothing while tracking', true, [0, 0, 0], { productive: 10, idle: 0, breakTime: 0 }, false, []],
    ['refuses 129,601 s', false, [0, 0, 0], { productive: 129_601, idle: 0, breakTime: 0 }, false, []],
    ['accepts 129,600 s', false, [0, 0, 0], { productive: 129_000, idle: 600, breakTime: 0 }, true, [[129_000, 600, 0]]],
    ['skips equal totals', false, [4, 5, 6], { productive: 4, idle: 5, breakTime: 6 }, false, []],
    ['reads non-numbers and negatives as 0', false, [1, 1, 1], { productive: Number.NaN, idle: -3, breakTime: 2 }, true, [[0, 0, 2]]],
  ] as const)('%s', (_label, tracking, current, totals, answer, calls) => {
    const c = clock(tracking, [...current]);
    expect(reconcileTrackerDailyBaseline(c, totals)).toBe(answer);
    expect(c.calls).toEqual(calls);
  });
});
