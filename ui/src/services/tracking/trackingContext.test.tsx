import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeTrackerStore } from '../../test/fakeTrackerStore';
import { ManualClock, settle } from '../../test/manualClock';
import { mountTracking } from '../../test/trackingHarness';
import { liveEntryFromSnapshot } from './liveSnapshot';
import { nextLiveTickDelay, useTimeTracking } from './TimeTrackingProvider';
import { TOTALS_CACHE_KEY } from './totalsCache';

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  window.localStorage.clear();
});
afterEach(() => vi.restoreAllMocks());

describe('settings from the profile', () => {
  it.each([
    [{ id: 'owner', idle_threshold_minutes: 45 }, 45],
    [{ id: 'owner' }, 120],
    [{ id: 'owner', idle_threshold_minutes: null }, 120],
  ])('%o gives an idle threshold of %i s in the context and the clock', async (profile, seconds) => {
    const h = await mountTracking({ profile });
    expect(h.value().idleThresholdSeconds).toBe(seconds);
    expect(h.tracker.getIdleBoundarySeconds()).toBe(seconds);
  });

  it('passes both privacy switches to the clock, off unless the profile turns them on', async () => {
    const off = await mountTracking({ profile: { id: 'owner' } });
    expect(off.tracker.getConfig()).toMatchObject({ appTrackingAllowed: false, windowTitlesAllowed: false });
    off.unmount();
    const on = await mountTracking({ profile: { id: 'owner', app_tracking_allowed: true, screen_monitoring_allowed: true } });
    expect(on.tracker.getConfig()).toMatchObject({ appTrackingAllowed: true, windowTitlesAllowed: true });
  });
});

describe('starting and stopping', () => {
  it('makes one entry of a double start; the second call resolves with nothing', async () => {
    const h = await mountTracking();
    const [first, second] = await h.act(() => Promise.all([h.value().startTracking('p1'), h.value().startTracking('p1')]));
    expect(first?.project_id).toBe('p1');
    expect(second).toBeUndefined();
    expect(h.store.entries).toHaveLength(1);
    expect(h.value().isTracking).toBe(true);
    expect(console.log).toHaveBeenCalledWith('[TIME_TRACKING_CONTEXT]', 'startTracking ignored \u2014 mutation already in flight.');
  });

  it('refuses to start without a profile', async () => {
    const h = await mountTracking({ profile: null });
    await expect(h.act(() => h.value().startTracking('p1'))).rejects.toThrow('Tracking is not ready: no active local profile.');
  });

  it('closes an entry left open at launch at start + its checkpointed seconds and keeps tracking off', async () => {
    const store = new FakeTrackerStore();
    const open = store.seedEntry({ productive_time: 600, idle_time: 30, duration: 630 });
    const h = await mountTracking({ store });
    expect(store.entries.find((e) => e.id === open.id)).toMatchObject({ is_active: false, end_time: '2026-03-10T08:10:30.000Z', duration: 630 });
    expect(h.value()).toMatchObject({ isTracking: false, currentEntry: null, activityStatus: 'away', productiveTime: 600, idleTime: 30 });
  });

  it('launches once under StrictMode: the leftover closed once, the totals loaded, the snapshot polling', async () => {
    const store = new FakeTrackerStore();
    store.seedEntry({ productive_time: 50, duration: 50 });
    const closes = vi.spyOn(store, 'checkpointTracking');
    const h = await mountTracking({ store, strict: true });
    await h.advance(3000);
    expect(closes).toHaveBeenCalledTimes(1);
    expect(h.value()).toMatchObject({ isTracking: false, productiveTime: 50 });
    await h.act(() => h.value().startTracking('p1'));
    await h.advance(2000);
    expect(h.value().productiveTime).toBe(52);
  });

  it('shows 0 for a day whose stored total is 129,601 s', async () => {
    const store = new FakeTrackerStore();
    store.seedEntry({ is_active: false, end_time: '2026-03-11T20:00:01.000Z', productive_time: 129_601, duration: 129_601 });
    const h = await mountTracking({ store });
    expect(h.value().totalTime).toBe(0);
    expect(h.tracker.getProductiveTime()).toBe(0);
    // The store snapshot every 3 s keeps to the same bound.
    await h.advance(7000);
    expect(h.value().totalTime).toBe(0);
  });

  it('changes nothing when a break is asked for while work runs', async () => {
    const h = await mountTracking();
    const work = await h.act(() => h.value().startTracking('p1'));
    const answer = await h.act(() => h.value().startBreak('p1', null));
    expect(answer?.id).toBe(work?.id);
    expect(h.value().currentEntry?.entry_type).toBe('work');
    await h.advance(5000);
    expect(h.value()).toMatchObject({ productiveTime: 5, breakTime: 0, activityStatus: 'active' });
  });

  it('turns work into a break on its project and template, and a break back into work on the selected project', async () => {
    const h = await mountTracking();
    await h.act(async () => h.value().setActiveTemplateId('deep-50'));
    await h.act(() => h.value().startTracking('p2'));
    await h.advance(3000);
    const brk = await h.act(() => h.value().switchToBreak());
    expect(brk).toMatchObject({ entry_type: 'break', project_id: 'p2', template_id: 'deep-50' });
    expect(h.store.entries.map((e) => [e.entry_type, e.is_active])).toEqual([['work', false], ['break', true]]);
    await h.advance(2000);
    expect(h.value().breakTime).toBe(2);
    const work = await h.act(() => h.value().resumeFromBreak());
    expect(work).toMatchObject({ entry_type: 'work', project_id: h.value().activeProject?.id });
    expect(h.store.entries.filter((e) => e.is_active)).toHaveLength(1);
  });

  it('stops through "app-closing" without waiting for anything else', async () => {
    const h = await mountTracking();
    await h.act(() => h.value().startTracking('p1'));
    await h.advance(4000);
    await h.act(async () => {
      h.bus.fire('app-closing', null);
      await settle();
    });
    expect(h.store.entries[0]).toMatchObject({ is_active: false, duration: 4 });
    expect(console.log).toHaveBeenCalledWith('[APP] Tracking stopped successfully');
  });

  it('tells the auto-start slot of manual starts and stops but not of "auto" ones', async () => {
    const notices: string[] = [];
    const h = await mountTracking({ automations: { onManualStart: (_e, source) => notices.push(`start:${source}`), onManualStop: () => notices.push('stop') } });
    await h.act(() => h.value().startTracking('p1', null, 'tray'));
    await h.act(() => h.value().stopTracking());
    await h.act(() => h.value().startTracking('p1', null, 'auto'));
    expect(notices).toEqual(['start:tray', 'stop']);
  });
});

describe('live counters', () => {
  it('tick between clock seconds and never go back', async () => {
    const h = await mountTracking();
    await h.act(() => h.value().startTracking('p1'));
    let last = 0;
    for (let i = 0; i < 40; i++) {
      await h.advance(250);
      const total = h.value().liveTotalSeconds;
      expect(total).toBeGreaterThanOrEqual(last);
      last = total;
    }
    expect(last).toBe(10);
    expect(h.value().liveSessionSeconds).toBe(10);
  });

  it('starts from today\u2019s cached totals before the store answers', async () => {
    const clock = new ManualClock();
    const today = new Date(clock.now());
    const key = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-${String(today.getDate()).padStart(2, '0')}`;
    window.localStorage.setItem(TOTALS_CACHE_KEY, JSON.stringify({ date: key, productive: 70, idle: -4, breakTime: 'x' }));
    const h = await mountTracking({ clock, profile: null });
    expect(h.value()).toMatchObject({ productiveTime: 70, idleTime: 0, breakTime: 0 });
  });
});

describe('mirror windows', () => {
  const snapshot = (fields: Record<string, unknown>) => ({
    isTracking: true,
    activityStatus: 'active',
    productiveTime: 100,
    idleTime: 10,
    breakTime: 0,
    sessionDuration: 30,
    sessionStart: '2026-03-10T08:59:30.000Z',
    projectId: 'p2',
    ...fields,
  });

  it('shows an entry "live-entry" for a snapshot without an entry id', async () => {
    const h = await mountTracking({ view: 'mini' });
    await h.act(async () => h.value().applyLiveSnapshot(snapshot({})));
    expect(h.value().currentEntry).toMatchObject({ id: 'live-entry', is_active: true, project_id: 'p2', entry_type: 'work' });
    expect(h.value()).toMatchObject({ isTracking: true, productiveTime: 100, idleTime: 10 });
    expect(h.value().activeProject?.id).toBe('p2');
  });

  it('reads the store only once 3 s have passed since the last snapshot, and never shows less for the same entry', async () => {
    const store = new FakeTrackerStore();
    const open = store.seedEntry({ start_time: '2026-03-10T08:59:30.000Z', productive_time: 40, idle_time: 5, duration: 45 });
    const h = await mountTracking({ view: 'dashboard', store });
    const reads = vi.spyOn(store, 'getActiveTimeEntry');
    await h.act(async () => h.value().applyLiveSnapshot(snapshot({ entryId: open.id, productiveTime: 100, sessionProductiveTime: 60 })));
    await h.advance(2000);
    expect(reads).not.toHaveBeenCalled();
    await h.advance(2000);
    expect(reads).toHaveBeenCalledTimes(1);
    expect(h.value().currentEntry).toMatchObject({ id: open.id, productive_time: 60 });
    expect(h.value().productiveTime).toBeGreaterThanOrEqual(100);
  });

  it('carries the previous entry over fields a snapshot lacks', () => {
    const previous = liveEntryFromSnapshot({ entryId: 'e9', sessionStart: '2026-03-10T08:00:00.000Z', entryType: 'break' }, null, 0);
    const next = liveEntryFromSnapshot({ sessionProductiveTime: 3 }, { ...previous, user_id: 'u1', template_id: 't' }, 1000);
    expect(next).toMatchObject({ id: 'e9', entry_type: 'break', start_time: '2026-03-10T08:00:00.000Z', user_id: 'u1', template_id: 't', productive_time: 3 });
  });
});

describe('the hook', () => {
  it('fails outside its provider', async () => {
    const { renderHook } = await import('@testing-library/react');
    const { useTimeTracking } = await import('./TimeTrackingProvider');
    expect(() => renderHook(() => useTimeTracking())).toThrow('useTimeTracking must be used within a TimeTrackingProvider');
  });

  it('keeps today\u2019s totals in the device cache, the last change landing after the 2 s gap', async () => {
    const h = await mountTracking();
    await h.act(() => h.value().startTracking('p1'));
    await h.advance(3000);
    await h.act(() => h.value().stopTracking());
    await h.advance(2500);
    const cached = JSON.parse(window.localStorage.getItem(TOTALS_CACHE_KEY) ?? '{}');
    expect(cached).toMatchObject({ productive: 3, idle: 0, breakTime: 0 });
  });
});

describe('project changes from other windows', () => {
  it.each([
    ['main', 3],
    ['dashboard', 0],
    ['mini', 0],
  ])('in %s three "projects" changes load the list %i more times', async (view, extra) => {
    const h = await mountTracking({ view });
    const before = h.projectLoads();
    for (let i = 0; i < 3; i += 1) await h.fireDataChanged('projects');
    expect(h.projectLoads() - before).toBe(extra);
    h.unmount();
  });
});

describe('the live tick', () => {
  it.each([
    [0, 1250],
    [999, 251],
    [1249, 1],
    [1250, 1000],
    [5300, 950],
    [-60_000, 1250],
  ])('%i ms after its anchor waits %i ms, to just after the next whole second', (elapsed, delay) => {
    expect(nextLiveTickDelay(1_000_000, 1_000_000 + elapsed)).toBe(delay);
  });

  const counting = () => {
    const seen = { renders: 0 };
    function Counter() {
      useTimeTracking();
      seen.renders += 1;
      return null;
    }
    return { seen, children: <Counter /> };
  };
  const tracked = { isTracking: true, activityStatus: 'active', productiveTime: 100, idleTime: 0, breakTime: 0, sessionDuration: 30, sessionStart: '2026-03-10T08:59:30.000Z' };

  it('renders a mirror once per whole second between snapshots, not on every quarter', async () => {
    const { seen, children } = counting();
    const h = await mountTracking({ view: 'mini', children });
    await h.act(async () => h.value().applyLiveSnapshot(tracked));
    const before = seen.renders;
    await h.advance(1000);
    expect(seen.renders - before).toBe(0);
    expect(h.value().productiveTime).toBe(100);
    for (let ms = 1000; ms < 2900; ms += 100) await h.advance(100);
    expect(seen.renders - before).toBe(2);
    expect(h.value().productiveTime).toBe(102);
  });

  it('renders the main window once per second of a running session', async () => {
    const { seen, children } = counting();
    const h = await mountTracking({ children });
    await h.act(() => h.value().startTracking('p1'));
    await h.advance(1000);
    const before = seen.renders;
    for (let ms = 0; ms < 5000; ms += 100) await h.advance(100);
    expect(seen.renders - before).toBeLessThanOrEqual(5);
    expect(h.value()).toMatchObject({ productiveTime: 6, liveSessionSeconds: 6 });
  });

  it('renders nothing while not tracking, on a clock that moves at every reading', async () => {
    class Creeping extends ManualClock {
      now(): number {
        const at = super.now();
        this.jump(1);
        return at;
      }
    }
    const { seen, children } = counting();
    const h = await mountTracking({ clock: new Creeping(), children });
    const before = seen.renders;
    await h.advance(100);
    await h.act(settle);
    expect(seen.renders - before).toBe(0);
  });

  it('renders nothing for a snapshot that says what the last one said', async () => {
    const { seen, children } = counting();
    const h = await mountTracking({ view: 'mini', children });
    const idle = { isTracking: false, activityStatus: 'away', productiveTime: 40, idleTime: 2, breakTime: 0, sessionDuration: 0, recentActivityEvents: [], focusSessionInfo: null };
    await h.act(async () => h.value().applyLiveSnapshot({ ...idle }));
    const before = seen.renders;
    await h.act(async () => h.value().applyLiveSnapshot({ ...idle }));
    expect(seen.renders - before).toBe(0);
    await h.act(async () => h.value().applyLiveSnapshot({ ...idle, productiveTime: 41 }));
    expect(h.value().productiveTime).toBe(41);
  });

  it('waits while the page is hidden and shows the right seconds at once when it shows again', async () => {
    let state: DocumentVisibilityState = 'visible';
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => state);
    const { seen, children } = counting();
    const h = await mountTracking({ view: 'mini', children });
    await h.act(async () => h.value().applyLiveSnapshot(tracked));
    state = 'hidden';
    await h.act(async () => void document.dispatchEvent(new Event('visibilitychange')));
    const before = seen.renders;
    for (let ms = 0; ms < 2900; ms += 100) await h.advance(100);
    expect(seen.renders - before).toBe(0);
    state = 'visible';
    await h.act(async () => void document.dispatchEvent(new Event('visibilitychange')));
    expect(h.value().productiveTime).toBe(102);
  });
});
