// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { runWithMinimumTime } from './minimumTime';
import { isSetupStalled, nextSetupProgress, setupStatusLine, setupTitle } from './setupScreenModel';

describe('the set-up title', () => {
  it.each([
    [{ kind: 'returning', name: '  Ana ' }, 'Welcome back,', 'Ana.'],
    [{ kind: 'returning', name: '' }, 'Welcome', 'back.'],
    [{ kind: 'returning' }, 'Welcome', 'back.'],
    [{ kind: 'new', name: 'Ana' }, 'Setting up', 'Zendaro.'],
  ] as const)('%j reads "%s" "%s"', (setup, title, emphasis) => {
    expect(setupTitle(setup)).toEqual({ title, emphasis });
  });
});

describe('the set-up status line', () => {
  const STALLED = 'This is taking too long. Check your connection, then try again.';
  const SLOW = 'This is taking longer than usual. Still working on it.';
  const restore = { progress: 40, detail: '  Bringing your projects and history from the cloud. ' };
  const bare = { progress: 40, detail: '  ' };
  it.each([
    ['new', 0, null, false, 'Making your space'],
    ['new', 1299, null, false, 'Making your space'],
    ['new', 1300, null, false, 'Lighting your candle'],
    ['returning', 0, null, true, 'Bringing back your hours'],
    ['returning', 1300, null, true, 'Opening your day'],
    ['returning', 15000, null, true, SLOW],
    ['returning', 45000, null, true, STALLED],
    ['returning', 45000, null, false, SLOW],
    ['new', 0, restore, true, 'Bringing your projects and history from the cloud.'],
    ['new', 45000, restore, true, 'Bringing your projects and history from the cloud.'],
    ['returning', 1300, bare, true, 'Opening your day'],
    ['returning', 15000, bare, true, SLOW],
    ['returning', 45000, bare, true, SLOW],
  ] as const)('%s at %i ms, restore %j, retry %s: "%s"', (kind, elapsed, info, retry, line) => {
    expect(setupStatusLine({ kind }, elapsed, info, retry)).toBe(line);
  });

  it('stalls only without a restore and with a retry handler', () => {
    expect(isSetupStalled(45000, null, true)).toBe(true);
    expect(isSetupStalled(44999, null, true)).toBe(false);
    expect(isSetupStalled(90000, null, false)).toBe(false);
    expect(isSetupStalled(90000, { progress: null }, true)).toBe(false);
  });
});

describe('the set-up bar', () => {
  it('measures a reported progress, keeps the last one, and fills once the restore is gone', () => {
    const reports = [null, { progress: 18 }, { progress: 140 }, { detail: 'Almost ready.' }, { progress: -5 }, null, null];
    const shown: Array<number | null> = [];
    let last: number | null = null;
    for (const report of reports) shown.push((last = nextSetupProgress(last, report)));
    expect(shown).toEqual([null, 18, 100, 100, 0, 100, 100]);
  });
  it('stays working for a restore that never reports progress', () => {
    expect(nextSetupProgress(null, { detail: 'Working' })).toBeNull();
    expect(nextSetupProgress(null, null)).toBeNull();
  });
});

describe('runWithMinimumTime', () => {
  afterEach(() => vi.useRealTimers());

  async function settleTime(run: Promise<unknown>): Promise<number> {
    let settledAt = -1;
    void run.then(() => (settledAt = Date.now()));
    for (let i = 0; i < 100 && settledAt < 0; i += 1) await vi.advanceTimersByTimeAsync(100);
    return settledAt;
  }

  it('holds a fast task until 2600 ms', async () => {
    vi.useFakeTimers({ now: 0 });
    const run = runWithMinimumTime(async () => 'done');
    expect(await settleTime(run)).toBe(2600);
    expect(await run).toBe('done');
  });

  it('waits for a slow task as long as it takes', async () => {
    vi.useFakeTimers({ now: 0 });
    const run = runWithMinimumTime(() => new Promise((resolve) => setTimeout(() => resolve(7), 4000)));
    expect(await settleTime(run)).toBe(4000);
    expect(await run).toBe(7);
  });

  it('hands an error to the handler, still after the minimum, and never throws', async () => {
    vi.useFakeTimers({ now: 0 });
    const onError = vi.fn();
    const failure = new Error('routing failed');
    const run = runWithMinimumTime(async () => { throw failure; }, 2600, onError);
    expect(await settleTime(run)).toBe(2600);
    await expect(run).resolves.toBeUndefined();
    expect(onError).toHaveBeenCalledWith(failure);
  });
});
