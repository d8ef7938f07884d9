import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeTrackerStore } from '../../test/fakeTrackerStore';
import { ManualClock, settle } from '../../test/manualClock';
import { TimeTracker, type TimeTrackerConfig } from './timeTracker';

let clock: ManualClock;
let store: FakeTrackerStore;

const make = (config: Partial<TimeTrackerConfig> = {}) => new TimeTracker({ clock, store, config });
const storedOpen = () => store.entries.find((e) => e.is_active);

beforeEach(() => {
  clock = new ManualClock();
  store = new FakeTrackerStore();
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => vi.restoreAllMocks());

describe('threshold and booking by kind', () => {
  it('defaults to the profile threshold of 120 s, not a few seconds', () => {
    expect(make().getIdleBoundarySeconds()).toBe(120);
  });

  it('books 119 s productive, then idle from 120 s, and away (still idle) from 180 s', async () => {
    const tracker = make();
    const statuses: string[] = [];
    tracker.onActivity((s) => statuses.push(s));
    await tracker.startTracking('p1');
    await clock.advance(119_000);
    expect([tracker.getProductiveTime(), tracker.getIdleTime()]).toEqual([119, 0]);
    await clock.advance(1000);
    expect([tracker.getProductiveTime(), tracker.getIdleTime()]).toEqual([119, 1]);
    await clock.advance(61_000);
    expect(tracker.getActivityStatus()).toBe('away');
    expect([tracker.getProductiveTime(), tracker.getIdleTime()]).toEqual([119, 62]);
    expect(statuses).toEqual(['idle', 'away']);
  });

  it('counts the seconds since the last tick as active when input comes back after idle', async () => {
    const tracker = make({ idleThresholdSeconds: 3 });
    await tracker.startTracking('p1');
    await clock.advance(5000);
    expect([tracker.getProductiveTime(), tracker.getIdleTime()]).toEqual([2, 3]);
    await clock.advance(700);
    tracker.registerActivity(clock.now());
    await clock.advance(300);
    expect(tracker.getActivityStatus()).toBe('active');
    expect([tracker.getProductiveTime(), tracker.getIdleTime()]).toEqual([3, 3]);
  });

  it('books every second of a break entry, and of a focus break, as break', async () => {
    const tracker = make({ idleThresholdSeconds: 3 });
    await tracker.startBreak('p1');
    await clock.advance(10_000);
    expect([tracker.getProductiveTime(), tracker.getIdleTime(), tracker.getBreakTime()]).toEqual([0, 0, 10]);
    await tracker.stopTracking();
    await tracker.startTracking('p1');
    await clock.advance(2000);
    tracker.setTemplateBreakActive(true);
    await clock.advance(5000);
    tracker.registerActivity();
    await clock.advance(5000);
    expect(tracker.getBreakTime()).toBe(20);
    expect(tracker.getCurrentEntry()).toMatchObject({ productive_time: 2, break_time: 10, entry_type: 'work' });
  });
});

describe('ticks', () => {
  it('counts 1,400 ms ticks as 1, 1, 2, 1, 2 seconds', async () => {
    const tracker = make({ activityCheckIntervalMs: 1400 });
    await tracker.startTracking('p1');
    const seen: number[] = [];
    for (let i = 0; i < 5; i++) {
      const before = tracker.getProductiveTime();
      await clock.advance(1400);
      seen.push(tracker.getProductiveTime() - before);
    }
    expect(seen).toEqual([1, 1, 2, 1, 2]);
  });

  it('counts a 15,000 ms stall and closes the session at the previous tick after 15,001 ms', async () => {
    const tracker = make();
    const suspended: string[] = [];
    tracker.onSuspendStop((at) => suspended.push(at));
    await tracker.startTracking('p1');
    await clock.advance(3000);
    clock.jump(15_000);
    await clock.advance(0);
    expect(tracker.getProductiveTime()).toBe(18);
    const lastTick = clock.now();
    clock.jump(15_001);
    await clock.advance(0);
    await settle();
    expect(tracker.isTracking()).toBe(false);
    expect(suspended).toEqual([new Date(lastTick).toISOString()]);
    const row = store.entries[0]!;
    expect(row).toMatchObject({ is_active: false, duration: 18, productive_time: 18, end_time: new Date(lastTick).toISOString() });
  });
});

describe('stop', () => {
  it('books a stop at 90.7 s with nothing counted as 90 idle seconds', async () => {
    const tracker = make();
    await tracker.startTracking('p1');
    // No tick ran (a throttled page): the stop fits the elapsed time as idle.
    clock.jump(90_700);
    const closed = await tracker.stopTracking();
    expect(closed).toMatchObject({ duration: 90, idle_time: 90, productive_time: 0, is_active: false });
  });

  it('books 100 counted productive seconds in 90.7 s as 90 productive', async () => {
    const tracker = make();
    await tracker.startTracking('p1');
    tracker.setTimeAcceleration(2);
    await clock.advance(50_000);
    tracker.setTimeAcceleration(1);
    expect(tracker.getProductiveTime()).toBe(100);
    await clock.advance(40_700);
    const closed = await tracker.stopTracking();
    expect(closed).toMatchObject({ duration: 90, productive_time: 90, idle_time: 0 });
    expect(store.entries[0]).toMatchObject({ duration: 90, productive_time: 90, idle_time: 0, is_active: false });
  });

  it('discards 300 s of which 200 are idle: idle 0, end = start + the rest, day idle down 200, segments trimmed', async () => {
    store.frontmost = { app_name: 'editor', window_title: 'notes', exe_path: '/usr/bin/editor' };
    const tracker = make({ idleThresholdSeconds: 101, appTrackingAllowed: true });
    tracker.initializeDailyTime(0, 500, 0);
    await tracker.startTracking('p1');
    await clock.advance(300_000);
    expect([tracker.getProductiveTime(), tracker.getIdleTime()]).toEqual([100, 700]);
    const closed = await tracker.stopTracking({ discardIdleSeconds: 300 });
    expect(closed).toMatchObject({ productive_time: 100, idle_time: 0, duration: 100 });
    expect(closed!.end_time).toBe(new Date(Date.parse(closed!.start_time) + 100_000).toISOString());
    expect(tracker.getIdleTime()).toBe(500);
    const idleSaved = store.appRows.reduce((sum, row) => sum + row.idle_time, 0);
    expect(idleSaved).toBe(0);
    expect(store.appRows.reduce((sum, row) => sum + row.productive_time, 0)).toBe(100);
  });

  it('closes an entry the store holds open when memory has none', async () => {
    const open = store.seedEntry({ productive_time: 30, idle_time: 10, duration: 40 });
    const closed = await make().stopTracking();
    expect(closed).toMatchObject({ id: open.id, is_active: false, duration: 40, end_time: '2026-03-10T08:00:40.000Z' });
    expect(await make().stopTracking()).toBeNull();
  });

  it('keeps tracking when the final save fails, and saves again on the cadence', async () => {
    const tracker = make();
    await tracker.startTracking('p1');
    await clock.advance(5000);
    store.beforeCheckpoint = (c) => {
      if (c.fields.is_active === false) throw new Error('disk I/O error');
    };
    await expect(tracker.stopTracking()).rejects.toThrow('disk I/O error');
    expect(tracker.isTracking()).toBe(true);
    store.beforeCheckpoint = null;
    const before = store.checkpoints.length;
    await clock.advance(1100);
    expect(store.checkpoints.length).toBeGreaterThan(before);
    expect(store.checkpoints.at(-1)!.fields).toMatchObject({ is_active: true, duration: 6 });
    const closed = await tracker.stopTracking();
    expect(closed).toMatchObject({ is_active: false, duration: 6 });
    expect(store.entries[0]).toMatchObject({ is_active: false, duration: 6 });
  });
});

describe('checkpoint cadence', () => {
  it('checkpoints at the first tick, at 1,100 ms, then every 25,002 ms', async () => {
    const tracker = make();
    const t0 = clock.now();
    await tracker.startTracking('p1');
    await clock.advance(80_000);
    const at = checkpointTimes.map((t) => t - t0);
    expect(at).toEqual([1000, 1100, 27_000, 53_000, 79_000]);
  });

  it('skips a checkpoint while a recent one holds the lock and clears a lock older than 10 s', async () => {
    const tracker = make({ syncIntervalMinutes: 0 });
    await tracker.startTracking('p1');
    await clock.advance(1100);
    let release: () => void = () => undefined;
    store.beforeCheckpoint = () => new Promise<void>((resolve) => (release = resolve));
    void tracker.syncCurrentEntry();
    await settle();
    const landed = store.checkpoints.length;
    await clock.advance(5000);
    await tracker.syncCurrentEntry();
    expect(store.checkpoints.length).toBe(landed);
    store.beforeCheckpoint = null;
    await clock.advance(5001);
    const stale = tracker.syncCurrentEntry();
    await stale;
    expect(store.checkpoints.length).toBe(landed + 1);
    release();
  });

  it('fails a hung checkpoint after 8,000 ms and keeps counting', async () => {
    const tracker = make({ syncIntervalMinutes: 0 });
    await tracker.startTracking('p1');
    store.beforeCheckpoint = () => new Promise<void>(() => undefined);
    const run = tracker.syncCurrentEntry();
    await settle();
    await clock.advance(8000);
    await run;
    expect(console.warn).toHaveBeenCalledWith('[TIME_TRACKER]', 'Checkpoint failed:', 'checkpointTracking timed out after 8000ms');
    expect(tracker.getProductiveTime()).toBe(8);
  });

  it('lets a stop wait at most 2,000 ms for a running checkpoint', async () => {
    const tracker = make({ syncIntervalMinutes: 0 });
    await tracker.startTracking('p1');
    await clock.advance(1100);
    let holding = true;
    store.beforeCheckpoint = (c) => (c.fields.is_active ? new Promise<void>(() => undefined) : undefined);
    void tracker.syncCurrentEntry().finally(() => (holding = false));
    await settle();
    const stopStarted = clock.now();
    let stoppedAt = 0;
    const stop = tracker.stopTracking().then((closed) => {
      stoppedAt = clock.now();
      return closed;
    });
    await clock.advance(1900);
    expect(stoppedAt).toBe(0);
    await clock.advance(200);
    const closed = await stop;
    expect(holding).toBe(true);
    expect(stoppedAt - stopStarted).toBeLessThanOrEqual(2025);
    expect(closed).toMatchObject({ is_active: false });
  });
});

const checkpointTimes: number[] = [];
beforeEach(() => {
  checkpointTimes.length = 0;
  const original = store.checkpointTracking.bind(store);
  store.checkpointTracking = async (...args) => {
    checkpointTimes.push(clock.now());
    return original(...args);
  };
});

describe('start', () => {
  it('answers the running entry to a second start and creates nothing', async () => {
    const tracker = make();
    const first = await tracker.startTracking('p1');
    const second = await tracker.startTracking('p2');
    expect(second.id).toBe(first.id);
    expect(store.entries).toHaveLength(1);
  });

  it('closes a leftover open entry on "UNIQUE constraint failed" and retries once', async () => {
    const leftover = store.seedEntry({ productive_time: 20, duration: 20 });
    const tracker = make();
    const entry = await tracker.startTracking('p1');
    expect(entry.id).not.toBe(leftover.id);
    expect(store.entries.find((e) => e.id === leftover.id)).toMatchObject({ is_active: false, end_time: '2026-03-10T08:00:20.000Z' });
    expect(storedOpen()?.id).toBe(entry.id);
  });

  it('propagates a second failure and any other error, leaving the clock idle', async () => {
    store.beforeCreate = () => {
      throw new Error('UNIQUE constraint failed: time_entries.user_id');
    };
    await expect(make().startTracking('p1')).rejects.toThrow('UNIQUE constraint failed');
    store.beforeCreate = () => {
      throw new Error('Validation error: project not found');
    };
    const tracker = make();
    await expect(tracker.startTracking('p1')).rejects.toThrow('project not found');
    expect(tracker.isTracking()).toBe(false);
    expect(clock.pendingTimers()).toBe(0);
  });
});
