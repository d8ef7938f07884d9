import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createCloudPush } from './push';
import { createCloudPull, type CloudPullSummary } from './pull';
import { changedKinds, createSyncLoop, SYNC_LOOP_INTERVAL_MS, type SyncLoop } from './loop';
import { FakeCloud, FakeNative, event } from '../../test/fakeCloud';
import { FakePullCloud, FakePullNative } from '../../test/fakePull';

const T = '2026-04-01T10:00:00Z';
const quiet = { info: () => undefined, error: () => undefined };

// One engine over two fakes: the push's tables and the pull's functions, with a gate on each side.
let pushCloud: FakeCloud;
let pushNative: FakeNative;
let pullCloud: FakePullCloud;
let pullNative: FakePullNative;
let broadcasts: string[];
let loop: SyncLoop;
let pullEngine: ReturnType<typeof createCloudPull>;
let pushGate: Promise<void> | null;

beforeEach(() => {
  vi.useFakeTimers();
  pushCloud = new FakeCloud();
  pushNative = new FakeNative();
  pullCloud = new FakePullCloud();
  pullNative = new FakePullNative();
  broadcasts = [];
  pushGate = null;
  const client = pushCloud.client();
  const gatedClient = async () => {
    if (pushGate) await pushGate;
    return client;
  };
  const push = createCloudPush({ native: pushNative, client: gatedClient, available: () => true, now: () => Date.now(), log: quiet });
  pullEngine = createCloudPull({ native: pullNative, client: async () => pullCloud.client(), available: () => true, log: quiet });
  loop = createSyncLoop({
    push: (reason) => push.pushLocalChanges(reason),
    pushNow: (reason) => push.pushNow(reason),
    pull: (reason) => pullEngine.pullRemoteChanges(reason),
    available: () => true,
    broadcast: (kind) => broadcasts.push(kind),
  });
});

afterEach(() => {
  loop.stopCloudSync();
  vi.useRealTimers();
});

const pulls = () => pullCloud.calls.filter((c) => c.fn === 'pull_profiles').length;

describe('the loop', () => {
  it('starts once, steps at once and every 45 s, and stops', async () => {
    loop.startCloudSync();
    loop.startCloudSync();
    await vi.advanceTimersByTimeAsync(0);
    expect(pulls()).toBe(1);
    await vi.advanceTimersByTimeAsync(SYNC_LOOP_INTERVAL_MS);
    expect(pulls()).toBe(2);
    loop.stopCloudSync();
    await vi.advanceTimersByTimeAsync(SYNC_LOOP_INTERVAL_MS * 3);
    expect(pulls()).toBe(2);
  });

  it('does nothing when the engine is not available here', async () => {
    const off = createSyncLoop({ push: vi.fn(), pushNow: vi.fn(), pull: vi.fn(), available: () => false, broadcast: vi.fn() });
    off.startCloudSync();
    expect(off.running()).toBe(false);
  });

  it('a tick during a slow step finds the push running and joins the pull', async () => {
    pushNative.events = [event('time_entry', 't1')];
    pushNative.snapshotTables = { time_entry: [{ id: 't1', start_time: T, updated_at: T }] };
    let release!: () => void;
    pushGate = new Promise((resolve) => (release = resolve));
    let pullRelease!: () => void;
    const pullGate = new Promise<void>((resolve) => (pullRelease = resolve));
    pullCloud.answer = (call) => (call.fn === 'pull_profiles' ? { wait: pullGate } : undefined);
    loop.startCloudSync();
    await vi.advanceTimersByTimeAsync(0);
    expect(pulls()).toBe(0);
    // The start step's push is still out: the tick's push returns at once and its pull starts.
    await vi.advanceTimersByTimeAsync(SYNC_LOOP_INTERVAL_MS);
    expect(pulls()).toBe(1);
    release();
    await vi.advanceTimersByTimeAsync(0);
    // The start step's push is done; its pull joins the tick's.
    pullRelease();
    await vi.advanceTimersByTimeAsync(0);
    expect(pulls()).toBe(1);
    expect(pushNative.snapshotReads).toBe(1);
  });

  it('syncNow during a push: the forced push returns at once and the pull still runs', async () => {
    pushNative.events = [event('time_entry', 't1')];
    pushNative.snapshotTables = { time_entry: [{ id: 't1', start_time: T, updated_at: T }] };
    let release!: () => void;
    pushGate = new Promise((resolve) => (release = resolve));
    loop.startCloudSync();
    await vi.advanceTimersByTimeAsync(0);
    const summary = await loop.syncNow('debug-overlay');
    expect(summary?.reason).toBe('debug-overlay');
    expect(pulls()).toBe(1);
    release();
    await vi.advanceTimersByTimeAsync(0);
  });

  it('a restore during the loop\'s pull gets that pull\'s summary', async () => {
    let pullRelease!: () => void;
    pullCloud.answer = (call) => (call.fn === 'pull_profiles' ? { wait: new Promise<void>((r) => (pullRelease = r)) } : undefined);
    loop.startCloudSync();
    await vi.advanceTimersByTimeAsync(0);
    const restore = pullEngine.restoreFromCloud('startup-restore-background');
    pullRelease();
    expect((await restore)?.reason).toBe('startup');
  });
});

describe('screens follow a loop pull', () => {
  const batch = (entity_type: string, applied_count: number, deleted_count = 0) =>
    ({ entity_type, applied_count, deleted_count, skipped_count: 0, cursor_updated_at: null, cursor_id: null, cursor_xid: null, cursor_seq: null });
  const summary = (...batches: ReturnType<typeof batch>[]) => ({ batches }) as unknown as CloudPullSummary;

  it.each([
    ['profile', 'profile'],
    ['onboarding_response', null],
    ['client', 'clients'],
    ['project', 'projects'],
    ['focus_template', null],
    ['autostart_rule', 'app-rules'],
    ['time_entry', 'time-entries'],
    ['activity_entry', 'time-entries'],
    ['app_icon', 'time-entries'],
    ['app_entry', 'time-entries'],
    ['app_category', 'time-entries'],
  ])('%s -> %s', (type, kind) => {
    expect(changedKinds(summary(batch(type, 1)))).toEqual(kind ? [kind] : []);
  });

  it('each kind once; a batch of skips only, an empty pull and a failed one tell nothing', () => {
    expect(changedKinds(summary(batch('time_entry', 2), batch('app_entry', 0, 1), batch('project', 1)))).toEqual(['time-entries', 'projects']);
    expect(changedKinds(summary(batch('project', 0)))).toEqual([]);
    expect(changedKinds(summary())).toEqual([]);
    expect(changedKinds(null)).toEqual([]);
  });

  it('a loop step and syncNow broadcast what their pull applied; a second pull with nothing new tells nothing', async () => {
    pullCloud.put('projects', [{ id: 'p1', updated_at: T }]);
    pullCloud.put('time_entries', [{ id: 't1', updated_at: T }]);
    loop.startCloudSync();
    await vi.advanceTimersByTimeAsync(0);
    expect(broadcasts).toEqual(['projects', 'time-entries']);
    await vi.advanceTimersByTimeAsync(SYNC_LOOP_INTERVAL_MS);
    expect(broadcasts).toHaveLength(2);
    pullCloud.put('clients', [{ id: 'c1', updated_at: T }]);
    await loop.syncNow();
    expect(broadcasts).toEqual(['projects', 'time-entries', 'clients']);
  });
});
