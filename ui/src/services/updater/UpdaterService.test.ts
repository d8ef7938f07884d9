import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { resetBridge, type EventHandler, type UpdateHandle } from '../../platform';
import {
  UPDATE_CHECK_INTERVAL_MS,
  UpdaterService,
  isQuietCheckFailure,
  type UpdaterPorts,
} from './UpdaterService';
import type { UpdateState } from './updateState';

const settle = async () => {
  for (let i = 0; i < 30; i++) await Promise.resolve();
};

function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const RELEASE = { version: '0.4.2', currentVersion: '0.4.1', date: '2026-10-20T09:00:00Z', body: 'Faster start.' };

/** The shell of the main window with an updater that offers RELEASE and sends progress. */
function mainShell({ release = RELEASE as typeof RELEASE | null, contentLength = 1000 as number | null } = {}) {
  document.documentElement.dataset.windowView = 'main';
  const host = new FakeHost('main');
  const calls = { check: 0, download: 0, install: 0, restart: 0 };
  host.shellHandlers.set('updater.check', () => {
    calls.check++;
    return release;
  });
  host.shellHandlers.set('updater.download', () => {
    calls.download++;
    host.fire('updater:progress', contentLength === null ? { event: 'Started' } : { event: 'Started', contentLength });
    host.fire('updater:progress', { event: 'Progress', chunkLength: 250 });
    host.fire('updater:progress', { event: 'Progress', chunkLength: 750 });
    host.fire('updater:progress', { event: 'Finished' });
    return null;
  });
  host.shellHandlers.set('updater.install', () => {
    calls.install++;
    return null;
  });
  host.commands.set('restart_app', () => {
    calls.restart++;
    return null;
  });
  const service = new UpdaterService();
  const states: UpdateState[] = [];
  const stop = service.subscribeUpdateState((state) => states.push(state));
  return { host, service, calls, states, stop };
}

beforeEach(() => {
  vi.spyOn(console, 'info').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  resetBridge();
  delete document.documentElement.dataset.windowView;
});

describe('a check in the main window', () => {
  it('goes checking, downloading with progress, ready; tells the other windows each state', async () => {
    const { host, service, states, calls } = mainShell();
    await expect(service.checkForUpdate()).resolves.toBe(true);
    expect(states).toEqual([
      { phase: 'checking' },
      { phase: 'downloading', version: '0.4.2', received: 0 },
      { phase: 'downloading', version: '0.4.2', received: 0, total: 1000 },
      { phase: 'downloading', version: '0.4.2', received: 250, total: 1000 },
      { phase: 'downloading', version: '0.4.2', received: 1000, total: 1000 },
      { phase: 'ready', version: '0.4.2', notes: 'Faster start.' },
    ]);
    expect(host.emitted('zendaro:update-status-remote').map((m) => m.payload)).toEqual(states);
    expect(console.info).toHaveBeenCalledWith('[Updater] Update available: 0.4.2 (current 0.4.1)');
    expect(console.info).toHaveBeenCalledWith('[Updater] Download finished — waiting for restart');
    // The progress listener is gone once the download is.
    expect(host.listening.has('updater:progress')).toBe(false);

    // Once downloaded, a check answers ready without asking the shell again.
    await expect(service.checkForUpdate({ manual: true })).resolves.toBe(true);
    expect(calls).toMatchObject({ check: 1, download: 1 });
    expect(service.getUpdateState()).toEqual({ phase: 'ready', version: '0.4.2', notes: 'Faster start.' });
  });

  it('says none when the running version is the newest', async () => {
    const { service, states, calls } = mainShell({ release: null });
    await expect(service.checkForUpdate()).resolves.toBe(false);
    expect(states).toEqual([{ phase: 'checking' }, { phase: 'none' }]);
    expect(calls.download).toBe(0);
    expect(console.info).toHaveBeenCalledWith('[Updater] No updates available');
  });

  it('leaves the total out when the download has no length', async () => {
    const { service, states } = mainShell({ contentLength: null });
    await service.checkForUpdate();
    expect(states.filter((s) => s.phase === 'downloading').every((s) => !('total' in s))).toBe(true);
  });

  it('answers false to a manual check while an automatic one runs, and both see its result', async () => {
    const { host, service, states, calls } = mainShell();
    const answer = deferred<typeof RELEASE | null>();
    host.shellHandlers.set('updater.check', () => {
      calls.check++;
      return answer.promise;
    });
    const automatic = service.checkForUpdate();
    await settle();
    await expect(service.checkForUpdate({ manual: true })).resolves.toBe(false);
    answer.resolve(null);
    await expect(automatic).resolves.toBe(false);
    expect(calls.check).toBe(1);
    expect(states).toEqual([{ phase: 'checking' }, { phase: 'none' }]);
    // The running flag is cleared: the next check asks again.
    await service.checkForUpdate();
    expect(calls.check).toBe(2);
  });

  it.each([
    ['automatic, network', false, 'network error: Error resolving “updates.example”: Name or service not known', { phase: 'idle' }],
    ['automatic, timeout', false, 'network error: Socket I/O timed out', { phase: 'idle' }],
    ['automatic, not configured', false, 'Updates unavailable: not configured in this build', { phase: 'idle' }],
    ['automatic, cannot replace itself', false, 'Updates unavailable: this installation can\'t replace itself', { phase: 'idle' }],
    ['automatic, bad signature', false, 'Update signature does not match', { phase: 'error', message: 'Update signature does not match' }],
    ['manual, network', true, 'network error: Connection refused', { phase: 'error', message: 'network error: Connection refused' }],
    ['manual, not configured', true, 'Updates unavailable: not configured in this build', { phase: 'error', message: 'Updates unavailable: not configured in this build' }],
  ])('a failed check, %s', async (_name, manual, message, expected) => {
    const { host, service, states } = mainShell();
    host.shellHandlers.set('updater.check', () => {
      throw new Error(message);
    });
    await expect(service.checkForUpdate({ manual })).resolves.toBe(false);
    expect(states).toEqual([{ phase: 'checking' }, expected]);
    expect(console.warn).toHaveBeenCalledWith('[Updater] Update check failed:', expect.anything());
  });

  it('a download that fails keeps no package: the next check downloads again', async () => {
    const { host, service, calls } = mainShell();
    host.shellHandlers.set('updater.download', () => {
      calls.download++;
      if (calls.download === 1) throw new Error('Update signature does not match');
      return null;
    });
    await expect(service.checkForUpdate({ manual: true })).resolves.toBe(false);
    expect(service.getUpdateState()).toEqual({ phase: 'error', message: 'Update signature does not match' });
    await expect(service.checkForUpdate()).resolves.toBe(true);
    expect(calls).toMatchObject({ check: 2, download: 2 });
  });

  it('recognises the quiet failures by their words, in any case', () => {
    expect(isQuietCheckFailure('Failed to FETCH')).toBe(true);
    expect(isQuietCheckFailure('DNS lookup failed')).toBe(true);
    expect(isQuietCheckFailure('You are offline')).toBe(true);
    expect(isQuietCheckFailure('Host unreachable')).toBe(true);
    expect(isQuietCheckFailure('manifest: version is not MAJOR.MINOR.PATCH')).toBe(false);
  });
});

describe('installing', () => {
  it('installs, then restarts the app', async () => {
    const { host, service, states, calls } = mainShell();
    await service.checkForUpdate();
    states.length = 0;
    await service.installUpdate();
    expect(states).toEqual([{ phase: 'installing', version: '0.4.2' }]);
    expect(calls).toMatchObject({ install: 1, restart: 1 });
    const order = host.sent.filter((m) => m.op === 'updater.install' || m.cmd === 'restart_app').map((m) => m.op ?? m.cmd);
    expect(order).toEqual(['updater.install', 'restart_app']);
  });

  it('does nothing without a downloaded update, and runs one install at a time', async () => {
    const { host, service, calls } = mainShell();
    await service.installUpdate();
    expect(calls.install).toBe(0);
    await service.checkForUpdate();
    const gate = deferred();
    host.shellHandlers.set('updater.install', () => {
      calls.install++;
      return gate.promise;
    });
    const first = service.installUpdate();
    await settle();
    await service.installUpdate();
    // A check while installing keeps saying "installing".
    await expect(service.checkForUpdate()).resolves.toBe(true);
    expect(service.getUpdateState()).toEqual({ phase: 'installing', version: '0.4.2' });
    gate.resolve(null);
    await first;
    expect(calls).toMatchObject({ install: 1, restart: 1 });
  });

  it('a failed install shows the error and keeps the package for another try', async () => {
    const { host, service, calls } = mainShell();
    await service.checkForUpdate();
    host.shellHandlers.set('updater.install', () => {
      calls.install++;
      if (calls.install === 1) throw new Error('IO error: Permission denied');
      return null;
    });
    await service.installUpdate();
    expect(service.getUpdateState()).toEqual({ phase: 'error', version: '0.4.2', message: 'IO error: Permission denied' });
    expect(console.error).toHaveBeenCalledWith('[Updater] Install failed:', expect.anything());
    expect(calls.restart).toBe(0);
    await expect(service.requestUpdateRestart()).resolves.toBe(true);
    expect(calls).toMatchObject({ install: 2, restart: 1 });
  });

  it.each([
    'The downloaded update no longer verifies: the package does not match its signature',
    'There is no downloaded update to install',
    'The downloaded update could not be read: No such file or directory',
  ])('a package that is gone or no longer verifies is dropped: the next check downloads it anew (%s)', async (text) => {
    const { host, service, calls } = mainShell();
    await service.checkForUpdate();
    host.shellHandlers.set('updater.install', () => {
      throw new Error(text);
    });
    await service.installUpdate();
    expect(service.getUpdateState()).toMatchObject({ phase: 'error', version: '0.4.2' });
    await expect(service.requestUpdateRestart()).resolves.toBe(false);
    await expect(service.checkForUpdate()).resolves.toBe(true);
    expect(calls).toMatchObject({ check: 2, download: 2 });
  });

  it('a restart that fails after the install tries only the restart again', async () => {
    const { host, service, calls } = mainShell();
    await service.checkForUpdate();
    host.commands.set('restart_app', () => {
      calls.restart++;
      if (calls.restart === 1) throw new Error('Internal error: exec failed');
      return null;
    });
    await service.installUpdate();
    expect(service.getUpdateState()).toMatchObject({ phase: 'error', version: '0.4.2' });
    await service.installUpdate();
    expect(calls).toMatchObject({ install: 1, restart: 2 });
  });
});

describe('the schedule', () => {
  it('checks at start and every six hours, quietly, and answers the other windows meanwhile', async () => {
    vi.useFakeTimers();
    const { host, service, calls } = mainShell({ release: null });
    host.shellHandlers.set('updater.check', () => {
      calls.check++;
      throw new Error('network error: Connection refused');
    });
    const stop = service.startUpdateSchedule();
    await settle();
    expect(calls.check).toBe(1);
    expect(service.getUpdateState()).toEqual({ phase: 'idle' });
    expect(host.listening.has('zendaro:update-check')).toBe(true);

    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS - 1);
    expect(calls.check).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls.check).toBe(2);
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS);
    expect(calls.check).toBe(3);
    expect(service.getUpdateState()).toEqual({ phase: 'idle' });

    stop();
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS * 2);
    expect(calls.check).toBe(3);
    expect(host.listening.has('zendaro:update-check')).toBe(false);
  });

  it('does not run outside the desktop shell', async () => {
    vi.useFakeTimers();
    document.documentElement.dataset.windowView = 'main';
    const { installBridge } = await import('../../platform');
    installBridge(null);
    const service = new UpdaterService();
    const stop = service.startUpdateSchedule();
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS);
    expect(service.getUpdateState()).toEqual({ phase: 'idle' });
    expect(console.warn).not.toHaveBeenCalled();
    stop();
  });
});

describe('the main window relay', () => {
  it('repeats its state, checks on request and installs on apply', async () => {
    const { host, service, calls } = mainShell();
    const stop = service.startUpdateRelay();
    await settle();

    host.fire('zendaro:update-status-request');
    await settle();
    expect(host.emitted('zendaro:update-status-remote').at(-1)?.payload).toEqual({ phase: 'idle' });

    // The other window's check is a person's: a failure shows.
    host.shellHandlers.set('updater.check', () => {
      throw new Error('network error: Connection refused');
    });
    host.fire('zendaro:update-check');
    await settle();
    expect(service.getUpdateState()).toMatchObject({ phase: 'error' });

    host.shellHandlers.set('updater.check', () => RELEASE);
    host.fire('zendaro:update-check');
    await settle();
    expect(service.getUpdateState()).toMatchObject({ phase: 'ready' });

    host.fire('zendaro:update-apply');
    await settle();
    expect(calls).toMatchObject({ install: 1, restart: 1 });
    stop();
    expect(host.listening.size).toBe(0);
  });
});

/** Two windows' updaters on one in-memory event bus, as the native side would carry it. */
function twoWindows() {
  const handlers = new Map<string, Map<string, Set<EventHandler>>>();
  const deliver = (to: string | null, event: string, payload: unknown) => {
    for (const [label, events] of handlers) {
      if (to !== null && label !== to) continue;
      for (const handler of events.get(event) ?? []) handler(payload ?? null);
    }
  };
  const calls = { install: 0, restart: 0 };
  const handle: UpdateHandle = {
    ...RELEASE,
    async download(onEvent) {
      onEvent({ event: 'Started', contentLength: 200 });
      onEvent({ event: 'Progress', chunkLength: 200 });
      onEvent({ event: 'Finished' });
    },
    async install() {
      calls.install++;
    },
  };
  const ports = (label: string, view: string): UpdaterPorts => {
    handlers.set(label, new Map());
    return {
      view: () => view,
      inShell: () => true,
      check: async () => handle,
      restart: async () => {
        calls.restart++;
      },
      emit: async (event, payload) => deliver(null, event, payload),
      emitToMain: async (event, payload) => deliver('main', event, payload),
      listen: async (event, handler) => {
        const events = handlers.get(label)!;
        if (!events.has(event)) events.set(event, new Set());
        events.get(event)!.add(handler);
        return () => events.get(event)!.delete(handler);
      },
      target: new EventTarget(),
    };
  };
  return { main: new UpdaterService(ports('main', 'main')), dashboard: new UpdaterService(ports('dashboard', 'dashboard')), calls };
}

describe('another window', () => {
  it('follows the main window, asks it for its state on arrival and forwards check and restart', async () => {
    const { main, dashboard, calls } = twoWindows();
    const stopRelay = main.startUpdateRelay();
    await settle();
    await main.checkForUpdate();

    // A dashboard opened after the download learns "ready" by asking.
    const seen: UpdateState[] = [];
    const stop = dashboard.subscribeUpdateState((state) => seen.push(state), { crossWindow: true });
    await settle();
    expect(seen).toEqual([{ phase: 'ready', version: '0.4.2', notes: 'Faster start.' }]);
    expect(dashboard.getUpdateState()).toEqual(seen[0]);

    await expect(dashboard.checkForUpdate()).resolves.toBe(false);
    await dashboard.requestUpdateRestart();
    await settle();
    expect(calls).toEqual({ install: 1, restart: 1 });
    expect(seen.at(-1)).toEqual({ phase: 'installing', version: '0.4.2' });

    stop();
    stopRelay();
  });

  it('sees every state of a check it asked for', async () => {
    const { main, dashboard } = twoWindows();
    const stopRelay = main.startUpdateRelay();
    const seen: string[] = [];
    const stop = dashboard.subscribeUpdateState((state) => seen.push(state.phase), { crossWindow: true });
    await settle();
    seen.length = 0;
    await dashboard.requestUpdateCheck();
    await settle();
    expect(seen).toEqual(['checking', 'downloading', 'downloading', 'downloading', 'ready']);
    stop();
    stopRelay();
  });
});

describe('the widget', () => {
  it('takes no part: every operation does nothing and answers false', async () => {
    document.documentElement.dataset.windowView = 'mini';
    const host = new FakeHost('mini');
    const service = new UpdaterService();
    const seen: UpdateState[] = [];
    service.subscribeUpdateState((state) => seen.push(state), { crossWindow: true });
    const stop = service.startUpdateSchedule();
    await expect(service.checkForUpdate({ manual: true })).resolves.toBe(false);
    await expect(service.requestUpdateCheck()).resolves.toBe(false);
    await expect(service.requestUpdateRestart()).resolves.toBe(false);
    await service.installUpdate();
    host.fire('zendaro:update-status-remote', { phase: 'ready', version: '0.4.2' });
    await settle();
    stop();
    expect(host.sent).toEqual([]);
    expect(seen).toEqual([]);
    expect(service.getUpdateState()).toEqual({ phase: 'idle' });
  });
});
