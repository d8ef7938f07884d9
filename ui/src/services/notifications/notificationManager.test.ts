import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LOG_LIMIT, NotificationManager, type NotificationHost, type NotificationLogEntry } from './notificationManager';
import { NotificationTemplates, countPhrase, secondsPhrase } from './notificationTemplates';

const NOW = 1_765_000_000_000;

// A bridge that records invokes and hands listeners to the test.
function mockHost(answer: (cmd: string, args: Record<string, unknown>) => unknown, platform: NotificationHost['platform'] = 'linux') {
  const calls: Array<{ cmd: string; args: Record<string, unknown> }> = [];
  const listeners = new Map<string, (payload: unknown) => void>();
  const host: NotificationHost = {
    invoke: async <T,>(cmd: string, args: Record<string, unknown> = {}) => {
      calls.push({ cmd, args });
      return (await answer(cmd, args)) as T;
    },
    listen: async (event, handler) => {
      listeners.set(event, handler);
      return () => undefined;
    },
    platform,
    now: () => NOW,
  };
  return { host, calls, listeners };
}

const ok = (cmd: string, args: Record<string, unknown>) =>
  cmd === 'show_notification' ? { success: true, notificationId: (args.config as { id: string }).id, error: null } : null;

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => vi.restoreAllMocks());

describe('notification templates', () => {
  it.each([
    [30, 'No activity for 30 seconds.'],
    [119.6, 'No activity for 120 seconds.'],
    [120, 'No activity for 2 minutes.'],
    [3660, 'No activity for 61 minutes.'],
  ])('IDLE_THRESHOLD_HIT(%s)', (seconds, message) => {
    expect(NotificationTemplates.IDLE_THRESHOLD_HIT(seconds)).toMatchObject({ title: 'Still there?', message, type: 'warning', sound: true });
  });

  it('counts and joins the summaries', () => {
    expect([countPhrase(1, 'minute'), countPhrase(0, 'minute'), secondsPhrase(-4)]).toEqual(['1 minute', '0 minutes', '0 seconds']);
    expect(NotificationTemplates.DAILY_SUMMARY('6h 10m', 82, null).message).toBe('6h 10m tracked · 82% productive.');
    expect(NotificationTemplates.DAILY_SUMMARY('6h 10m', 82, 79).message).toBe('6h 10m tracked · 82% productive · 79% of your goal.');
    expect(NotificationTemplates.WEEKLY_REPORT('2h', 1, null).message).toBe('2h across 1 day this week.');
    expect(NotificationTemplates.WEEKLY_REPORT('9h', 3, 40).message).toBe('9h across 3 days · 40% of your weekly goal.');
    expect(NotificationTemplates.PROJECT_CHECKIN('Atlas', 45)).toMatchObject({ title: 'Still on Atlas?', message: '45 min in. Quick check-in.' });
    expect(Object.keys(NotificationTemplates)).toHaveLength(20);
  });
});

describe('notification manager', () => {
  it('sends a template with the defaults and logs the request and the result', async () => {
    const { host, calls } = mockHost(ok);
    const manager = new NotificationManager(host);
    const { sound: _sound, ...withoutSound } = NotificationTemplates.SYNC_ERROR();
    const result = await manager.showFromTemplate(withoutSound);
    expect(result).toEqual({ success: true, notificationId: `notification-${NOW}`, error: null });
    expect(calls[calls.length - 1]).toEqual({
      cmd: 'show_notification',
      args: {
        config: {
          id: `notification-${NOW}`,
          title: "Couldn't sync",
          message: 'Check your connection. Everything is safe on this device.',
          notificationType: 'error',
          sound: true,
          persistent: false,
          actions: [{ id: 'retry', label: 'Try again' }],
          timeoutMs: 5000,
        },
      },
    });
    expect(manager.getEventLog().map((e) => [e.type, e.status, e.detail])).toEqual([
      ['result', 'success', 'ok'],
      ['request', undefined, 'show:error'],
    ]);
    expect(manager.getEventLog()[0].id).toMatch(new RegExp(`^log-${NOW}-[0-9a-z]{6}$`));
  });

  it('tells a refused post from a failed call', async () => {
    const refused = new NotificationManager(
      mockHost(() => ({ success: false, notificationId: 'notification-1', error: 'no notification service' })).host,
    );
    expect(await refused.showSimple('Tracking stopped', 'At 22:10')).toEqual({
      success: false,
      notificationId: 'notification-1',
      error: 'no notification service',
    });
    expect(refused.getEventLog()[0]).toMatchObject({ type: 'result', status: 'failure', detail: 'error:no notification service' });
    expect(refused.getEventLog().some((e) => e.type === 'error')).toBe(false);

    const broken = new NotificationManager(
      mockHost(() => {
        throw new Error('Command show_simple_notification not found');
      }).host,
    );
    expect(await broken.showSimple('Tracking stopped', 'At 22:10')).toEqual({
      success: false,
      notificationId: '',
      error: 'Command show_simple_notification not found',
    });
    expect(broken.getEventLog()[0]).toMatchObject({
      type: 'error',
      source: 'frontend',
      status: 'failure',
      detail: 'showSimple failed:Command show_simple_notification not found',
    });
    expect(await broken.getActive()).toEqual([]);
  });

  it('keeps the 60 newest entries and hands them to a listener at once', () => {
    const manager = new NotificationManager(mockHost(ok).host);
    const seen: NotificationLogEntry[][] = [];
    for (let i = 0; i < LOG_LIMIT + 1; i += 1) manager.logDecision(`rule:r${i}:sent`);
    const unsubscribe = manager.onLogUpdate((log) => seen.push(log));
    expect(seen).toHaveLength(1);
    expect(seen[0]).toHaveLength(60);
    expect(seen[0][0].detail).toBe('rule:r60:sent');
    expect(seen[0][59].detail).toBe('rule:r1:sent');
    manager.logDecision('rule:after:sent', { status: 'skipped' });
    expect(seen).toHaveLength(2);
    unsubscribe();
    manager.clearEventLog();
    expect(seen).toHaveLength(2);
  });

  it('logs native events with the facts of their payloads', () => {
    const { host, listeners } = mockHost(ok);
    const manager = new NotificationManager(host);
    const longMessage = 'x'.repeat(300);
    listeners.get('notification-shown')?.({ id: 'n-1', title: 'Upload', message: longMessage });
    listeners.get('notification-dismissed')?.('n-1');
    listeners.get('notifications-cleared')?.(null);
    const actions: unknown[] = [];
    manager.onAction((event) => actions.push(event));
    listeners.get('notification-action')?.({ notificationId: 'n-1' });
    const [action, cleared, dismissed, shown] = manager.getEventLog();
    expect(shown).toMatchObject({ type: 'shown', source: 'backend', notificationId: 'n-1', title: 'Upload', message: longMessage });
    expect(shown.detail).toHaveLength(183);
    expect(shown.detail?.endsWith('...')).toBe(true);
    expect(dismissed).toMatchObject({ type: 'dismissed', notificationId: 'n-1', detail: 'n-1' });
    expect(cleared).toMatchObject({ type: 'cleared', source: 'backend' });
    expect(cleared.detail).toBeUndefined();
    expect(action).toMatchObject({ type: 'decision', source: 'backend', status: 'success', detail: 'action:activate' });
    expect(actions).toEqual([{ notificationId: 'n-1' }]);
  });

  it('answers the desktop mode by platform and logs a failed subscription', async () => {
    const linux = new NotificationManager(mockHost(ok).host);
    expect([linux.getDesktopDeliveryMode(), linux.getDesktopPermissionStatus()]).toEqual(['unsupported', 'unsupported']);
    expect(await linux.requestDesktopPermission()).toBe('unsupported');
    expect(linux.getEventLog()[0]).toMatchObject({ status: 'skipped', detail: 'desktop-permission:unsupported' });
    const mac = new NotificationManager(mockHost(ok, 'macos').host);
    expect([mac.getDesktopDeliveryMode(), mac.getDesktopPermissionStatus()]).toEqual(['native-backend', 'granted']);

    const deaf = new NotificationManager({ ...mockHost(ok).host, listen: () => Promise.reject(new Error('no host')) });
    await Promise.resolve();
    await Promise.resolve();
    expect(deaf.getEventLog()).toEqual([expect.objectContaining({ type: 'error', source: 'system', detail: 'Listener init failed: no host' })]);
  });

  it('logs progress, dismiss and clear', async () => {
    const { host, calls } = mockHost((cmd, args) =>
      cmd === 'clear_all_notifications' ? null : { success: true, notificationId: args.notificationId, error: null },
    );
    const manager = new NotificationManager(host);
    await manager.updateProgress('n-1', 0.426);
    await manager.dismiss('n-1');
    await manager.clearAll();
    expect(calls.map((c) => c.cmd)).toEqual(['update_notification_progress', 'dismiss_notification', 'clear_all_notifications']);
    expect(manager.getEventLog().map((e) => e.detail).reverse()).toEqual([
      'updateProgress:43%',
      'ok',
      'dismiss',
      'ok',
      'clearAll',
      'clearAll ok',
    ]);
  });
});
