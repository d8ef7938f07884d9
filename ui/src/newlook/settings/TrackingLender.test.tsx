import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetBridge } from '../../platform/host';
import { FakeHost } from '../../test/fakeHost';
import { settle } from '../../test/manualClock';
import { mountTracking } from '../../test/trackingHarness';
import { SettingsModal } from './SettingsModal';
import { stopThrough, TrackingLender } from './TrackingLender';
import type { SettingsTracking } from './useSettingsController';

const user = vi.hoisted(() => ({
  value: {
    currentUser: null as null | Record<string, unknown>,
    loading: false,
    updateUserData: (() => Promise.resolve({})) as (id: string, changes: Record<string, unknown>) => Promise<unknown>,
  },
}));
vi.mock('../../services/user', () => ({ useUser: () => user.value }));
vi.mock('../../services/updater', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../services/updater')>()),
  getAppVersion: () => Promise.resolve('0.4.1'),
}));
// The Autopilot editor has its own tests.
vi.mock('./tabs/AutopilotSection', () => ({ AutopilotSection: () => null }));

let host: FakeHost;
let writes: Array<Record<string, unknown>>;

const RUNNING = { isTracking: true, activityStatus: 'active', productiveTime: 60, idleTime: 0, breakTime: 0, sessionDuration: 60, sessionStart: '2026-03-10T08:59:00.000Z', entryId: 'e-1', projectId: 'p1', dailyGoalHours: 6 };

beforeEach(() => {
  host = new FakeHost('dashboard');
  writes = [];
  user.value.currentUser = { id: 'p-1', idle_threshold_minutes: 90, daily_goal_hours: 6, default_template_id: 'pomodoro' };
  user.value.updateUserData = vi.fn(async (_id: string, changes: Record<string, unknown>) => {
    writes.push(changes);
    return {};
  });
  (globalThis as { __ZENDARO__?: unknown }).__ZENDARO__ = { platform: 'linux' };
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.restoreAllMocks();
  resetBridge();
  window.localStorage.clear();
  delete (globalThis as { __ZENDARO__?: unknown }).__ZENDARO__;
});

const settled = () =>
  act(async () => {
    await settle();
    await settle();
  });

describe('the Settings dialog in the dashboard', () => {
  it('tells the mirrored context the loaded profile, refreshes its projects on the Tracking tab, and hands it each change', async () => {
    const h = await mountTracking({ view: 'dashboard', profile: { id: 'p-1' }, children: <SettingsModal open initialTab="general" onClose={() => undefined} /> });
    await settled();
    expect(h.value()).toMatchObject({ idleThresholdSeconds: 90, dailyGoalHours: 6, activeTemplateId: 'pomodoro' });

    const loads = h.projectLoads();
    fireEvent.click(screen.getByRole('tab', { name: 'Tracking' }));
    await settled();
    expect(h.projectLoads()).toBe(loads + 1);
    expect(screen.getByText('Pomodoro')).toBeTruthy();

    // Shown at once, handed over with the write when the pause ends (here: the page being hidden).
    fireEvent.click(screen.getByRole('button', { name: 'Increase Idle threshold' }));
    fireEvent.keyDown(screen.getByRole('slider', { name: 'End time' }), { key: 'ArrowLeft' });
    expect(h.value().idleThresholdSeconds).toBe(90);
    act(() => {
      window.dispatchEvent(new Event('pagehide'));
    });
    await settled();
    expect(h.value()).toMatchObject({ idleThresholdSeconds: 120, dailyGoalHours: 7.5 });
    expect(writes).toEqual(
      expect.arrayContaining([{ idle_threshold_minutes: 120 }, expect.objectContaining({ daily_goal_hours: 7.5 })]),
    );
    // The whole dialog on a tracking provider: slow on a busy machine.
  }, 20_000);

  it('lends what the mirror shows, once per change rather than per tick; its stop is a toggle request to main while main tracks', async () => {
    const lent: Array<SettingsTracking | null> = [];
    const h = await mountTracking({ view: 'dashboard', profile: { id: 'p-1' }, children: <TrackingLender onLend={(t) => void lent.push(t)} /> });
    expect(lent.at(-1)).toMatchObject({ isTracking: false, projectIds: ['p1', 'p2'], liveTechnique: { name: 'Freeform', label: 'Freeform' } });

    await h.act(async () => h.value().applyLiveSnapshot(RUNNING));
    expect(lent.at(-1)?.isTracking).toBe(true);
    const published = lent.length;
    for (let s = 0; s < 5; s += 1) {
      await h.advance(1000);
      await h.act(async () => h.value().applyLiveSnapshot({ ...RUNNING, productiveTime: 61 + s }));
    }
    expect(lent).toHaveLength(published);

    await act(async () => void (await lent.at(-1)!.stopTracking!()));
    expect(host.emitted('tracking:request-toggle')).toEqual([expect.objectContaining({ target: 'main', payload: { source: 'dashboard' } })]);
    // The mirror's own clock never ran: nothing was stopped or booked here.
    expect(h.store.entries).toHaveLength(0);
  });
});

describe('stopThrough', () => {
  const context = (isMirror: boolean, isTracking: boolean) => ({
    isMirror,
    isTracking,
    stopTracking: vi.fn(async () => null),
    setDailyGoalHours: vi.fn(),
    setIdleThreshold: vi.fn(),
    setActiveTemplateId: vi.fn(),
    refreshProjects: vi.fn(async () => []),
  });

  it.each([
    ['a mirror while main tracks', true, true, 1, 0],
    ['a mirror while main does not track', true, false, 0, 0],
    ['the main window', false, true, 0, 1],
  ])('%s', async (_case, isMirror, isTracking, requests, stops) => {
    const c = context(isMirror, isTracking);
    await stopThrough(c);
    expect(host.emitted('tracking:request-toggle')).toHaveLength(requests);
    expect(c.stopTracking).toHaveBeenCalledTimes(stops);
  });
});
