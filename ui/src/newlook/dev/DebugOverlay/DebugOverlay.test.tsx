import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CloudSyncStatus } from '../../../services/cloudSync';

vi.mock('../../../platform', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../../platform')>()),
  isDesktopHost: () => false,
}));

const auth = vi.hoisted(() => ({ user: null as { id: string } | null }));
vi.mock('../../../services/auth/AuthProvider', () => ({ useAuth: () => auth }));

const local = vi.hoisted(() => ({ getTodayTimeEntries: vi.fn() }));
vi.mock('../../../services/localDb/timeEntries', () => local);

const tracking = vi.hoisted(() => ({
  isTracking: false,
  activityStatus: 'inactive',
  idleCountdown: 0,
  currentEntry: null as { entry_type: string } | null,
  templateBreakActive: false,
  dailyGoalHours: 8,
  idleThresholdSeconds: 120,
  setDailyGoalHours: vi.fn(),
  setIdleThreshold: vi.fn(),
  addManualTime: vi.fn(),
  resetManualAdjustments: vi.fn(),
  startTracking: vi.fn(async () => undefined),
  stopTracking: vi.fn(async () => undefined),
  startBreak: vi.fn(async () => undefined),
  setTemplateBreakActive: vi.fn(),
  registerActivity: vi.fn(),
}));
vi.mock('../../../services/tracking/TimeTrackingProvider', () => ({ useTimeTracking: () => tracking }));

import { DebugProvider } from '../../../services/debug/DebugProvider';
import { NotificationManager } from '../../../services/notifications/notificationManager';
import { DebugOverlay } from './DebugOverlay';
import { candleLabAddress } from './TrackingTab';
import type { OverlaySources } from './overlaySources';

const READY = { mode: 'ready', error: null, outbox: { pendingCount: 2, failedCount: 0, deadCount: 0, oldestPendingAt: null }, tableCounts: { time_entry: 5 } } as unknown as CloudSyncStatus;
const SIGNED_OUT = { ...READY, mode: 'signed-out' } as CloudSyncStatus;

let invoked: Array<[string, Record<string, unknown> | undefined]>;
let manager: NotificationManager;
let sources: { [K in keyof OverlaySources]: ReturnType<typeof vi.fn> };

function shown(title: string) {
  return invoked.filter(([cmd, args]) => (cmd === 'show_simple_notification' && args?.title === title) || (cmd === 'show_notification' && (args?.config as { title?: string })?.title === title));
}

const flush = () => act(async () => {
  await vi.advanceTimersByTimeAsync(0);
});
const advance = (ms: number) => act(async () => {
  await vi.advanceTimersByTimeAsync(ms);
});

function mount() {
  return render(
    <DebugProvider>
      <DebugOverlay sources={sources as unknown as OverlaySources} manager={manager} />
    </DebugProvider>,
  );
}
const openTab = (name: string) => fireEvent.click(within(screen.getByRole('tablist', { name: 'Debug overlay tabs' })).getByRole('tab', { name }));

beforeEach(() => {
  vi.useFakeTimers();
  auth.user = null;
  tracking.isTracking = false;
  tracking.currentEntry = null;
  invoked = [];
  manager = new NotificationManager({
    invoke: async <T,>(cmd: string, args?: Record<string, unknown>) => {
      invoked.push([cmd, args]);
      const id = (args?.config as { id?: string })?.id ?? (args?.notificationId as string) ?? `n-${invoked.length}`;
      return { success: true, notificationId: id, error: null } as T;
    },
    listen: async () => () => undefined,
    platform: 'linux',
    now: () => Date.now(),
  });
  local.getTodayTimeEntries.mockResolvedValue([{ id: 'l1', entry_type: 'work', is_active: true, synced: 0, start_time: '2026-12-18T09:00:00Z', duration: 247 }]);
  sources = {
    cloudEntriesToday: vi.fn(async () => [{ id: 'c1', entry_type: 'break', is_active: false, start_time: '2026-12-18T08:00:00Z', end_time: '2026-12-18T08:10:00Z', duration: 600 }]),
    syncStatus: vi.fn(async (signedIn: boolean) => (signedIn ? READY : SIGNED_OUT)),
    syncNow: vi.fn(async () => ({ appliedCount: 3, skippedCount: 1, deletedCount: 0 })),
    unlink: vi.fn(async () => undefined),
  };
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('the debug overlay', () => {
  it('polls the shown tab every 5 s, and stops when folded or on another tab', async () => {
    mount();
    openTab('☁️ Sync');
    await flush();
    expect(sources.syncStatus).toHaveBeenCalledTimes(1);
    await advance(5000);
    expect(sources.syncStatus).toHaveBeenCalledTimes(2);

    fireEvent.click(screen.getByRole('button', { name: 'Collapse debugger' }));
    expect(screen.queryByRole('tablist', { name: 'Debug overlay tabs' })).toBeNull();
    await advance(15000);
    expect(sources.syncStatus).toHaveBeenCalledTimes(2);
    fireEvent.click(screen.getByRole('button', { name: 'Expand debugger' }));
    await flush();
    expect(sources.syncStatus).toHaveBeenCalledTimes(3);

    openTab('🗄️ Database');
    await flush();
    expect(local.getTodayTimeEntries).toHaveBeenCalledTimes(1);
    await advance(10000);
    expect(local.getTodayTimeEntries).toHaveBeenCalledTimes(3);
    expect(sources.syncStatus).toHaveBeenCalledTimes(3);
    // The cloud list is read only while it is the chosen one.
    expect(sources.cloudEntriesToday).not.toHaveBeenCalled();
    openTab('⏱️ Tracking');
    await advance(10000);
    expect(local.getTodayTimeEntries).toHaveBeenCalledTimes(3);
  });

  it('signed out, reads the local status, says to sign in and keeps the run disabled', async () => {
    mount();
    openTab('☁️ Sync');
    await flush();
    expect(sources.syncStatus).toHaveBeenCalledWith(false);
    expect(screen.getByText('Sign in to run cloud sync.')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Run push/pull sync' }) as HTMLButtonElement).disabled).toBe(true);
    expect(within(screen.getByRole('region', { name: 'Sync Status' })).getByText('signed-out')).toBeTruthy();
  });

  it('signed in, runs a sync and shows its summary, or the failure with its text', async () => {
    auth.user = { id: 'u1' };
    mount();
    openTab('☁️ Sync');
    await flush();
    expect(screen.getByText('Signed in and ready for push/pull sync.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Run push/pull sync' }));
    await flush();
    expect(screen.getByRole('status').textContent).toBe('Pulled 3 changes, skipped 1, deleted 0.');
    expect(shown('Sync Complete')[0][1]).toMatchObject({ message: 'Pulled 3 changes, skipped 1, deleted 0.', notificationType: 'success' });

    sources.syncNow.mockResolvedValueOnce(null);
    fireEvent.click(screen.getByRole('button', { name: 'Run push/pull sync' }));
    await flush();
    expect(screen.getByRole('status').textContent).toBe('Sync cycle finished. No cloud pull was needed.');

    sources.syncNow.mockRejectedValueOnce(new Error('hosted relay timed out after 120000ms'));
    fireEvent.click(screen.getByRole('button', { name: 'Run push/pull sync' }));
    await flush();
    expect(screen.getByRole('status').textContent).toBe('hosted relay timed out after 120000ms');
    expect(shown('Sync Failed')[0][1]).toMatchObject({ message: 'hosted relay timed out after 120000ms', notificationType: 'error' });
  });

  it('lists local or cloud entries with their badges, and unlinks through main', async () => {
    mount();
    openTab('🗄️ Database');
    await flush();
    const localList = screen.getByRole('list', { name: 'Local entries' });
    expect(within(localList).getByText('ACTIVE')).toBeTruthy();
    expect(within(localList).getByText('UNSYNCED')).toBeTruthy();
    expect(within(localList).getByText('4m 7s')).toBeTruthy();
    expect(screen.getByText('Unsynced: 1')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '☁️ Cloud' }));
    await flush();
    const cloudList = screen.getByRole('list', { name: 'Cloud entries' });
    expect(within(cloudList).getByText('10m 0s')).toBeTruthy();
    expect(within(cloudList).queryByText('UNSYNCED')).toBeNull();
    expect(screen.getByText('Entries: 1')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: '🔓 Unlink cloud account (dev)' }));
    await flush();
    expect(shown('Unlinked')).toHaveLength(1);
    sources.unlink.mockRejectedValueOnce(new Error('keychain clear timed out'));
    fireEvent.click(screen.getByRole('button', { name: '🔓 Unlink cloud account (dev)' }));
    await flush();
    expect(shown('Unlink Failed')[0][1]).toMatchObject({ message: 'keychain clear timed out', notificationType: 'error' });
  });

  it('fires test notifications, and runs the progress one to its end whatever the tab', async () => {
    mount();
    openTab('🔔 Notifications');
    fireEvent.click(screen.getByRole('button', { name: '✅ Success' }));
    await flush();
    expect(shown('Success!')[0][1]).toMatchObject({ message: 'Operation completed successfully', notificationType: 'success' });
    expect(screen.getByText(/^Last ID: /)).toBeTruthy();
    expect(screen.getAllByRole('listitem').length).toBeGreaterThan(0);

    fireEvent.click(screen.getByRole('button', { name: '📊 Progress' }));
    await flush();
    const [progress] = shown('Syncing Data');
    expect(progress[1]?.config).toMatchObject({ persistent: true, sound: false, progress: 0 });
    await advance(1500);
    expect(screen.getByText('Progress: 30%')).toBeTruthy();
    openTab('⏱️ Tracking');
    await advance(3500);
    const updates = invoked.filter(([cmd]) => cmd === 'update_notification_progress').map(([, args]) => args?.progress);
    expect(updates).toEqual([0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1]);
    expect(invoked.filter(([cmd]) => cmd === 'dismiss_notification')).toHaveLength(1);
    expect(shown('Sync Complete')[0][1]).toMatchObject({ message: 'All data synced successfully!' });
    await advance(2000);
    expect(invoked.filter(([cmd]) => cmd === 'update_notification_progress')).toHaveLength(10);
  });

  it('steps the stage override and sets the timer speed of this window\'s provider', async () => {
    mount();
    const stage = () => screen.getByRole('status', { name: 'Stage' }).textContent;
    expect(stage()).toBe('Stage: Auto');
    fireEvent.click(screen.getByRole('button', { name: 'Prev' }));
    expect(stage()).toBe('Stage: 1/12');
    fireEvent.click(screen.getByRole('button', { name: 'Auto' }));
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    expect(stage()).toBe('Stage: 2/12');
    fireEvent.click(screen.getByRole('button', { name: '100x' }));
    expect(screen.getByRole('button', { name: '100x' }).getAttribute('aria-pressed')).toBe('true');

    fireEvent.change(screen.getByRole('spinbutton', { name: '+Prod (m)' }), { target: { value: '2' } });
    fireEvent.change(screen.getByRole('spinbutton', { name: '+Break (m)' }), { target: { value: 'x' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add time' }));
    expect(tracking.addManualTime).toHaveBeenCalledWith({ productive: 120, idle: 0, break: 0 });
    fireEvent.keyDown(screen.getByRole('region', { name: 'Debug overlay' }), { key: 'a' });
    expect(tracking.registerActivity).toHaveBeenCalled();
  });
});

describe('the candle lab\'s address', () => {
  it('is this page\'s address with the dashboard view and the lab page', () => {
    expect(candleLabAddress('zendaro://app/index.html?view=dashboard&page=debug#x')).toBe('zendaro://app/index.html?view=dashboard&page=candle-lab#x');
    expect(candleLabAddress('http://127.0.0.1:5173/?view=main&label=main')).toBe('http://127.0.0.1:5173/?view=dashboard&label=main&page=candle-lab');
  });
});
