// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { installBridge, resetBridge } from '../../platform';
import { DashboardWindowController } from './dashboardWindow';
import { makeNoteIntent } from './dashboardIntent';

const settle = async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
};

let now = 1_000_000;
function controller(navigate = vi.fn()) {
  return new DashboardWindowController({
    now: () => now,
    chrome: () => ({ platform: 'linux', background: [246, 241, 234, 255], popup: { width: 372, height: 614 } }),
    pageUrl: () => 'http://127.0.0.1:4100/?view=main&host=ws&token=t',
    navigate,
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'info').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  now = 1_000_000;
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  resetBridge();
});

describe('opening the dashboard', () => {
  it('two quick requests create one hidden window, shown once layout and ready both happened', async () => {
    const host = new FakeHost('main');
    const dash = controller();
    await dash.start();
    const first = dash.open('dashboard');
    const second = dash.open('projects');
    await Promise.all([first, second]);
    await dash.open('reports');
    expect(console.info).toHaveBeenCalledWith('[WINDOW] Dashboard window still preparing; it shows when ready');
    expect(host.ops.filter((op) => op.startsWith('window.create'))).toEqual(['window.create dashboard']);
    const created = host.windows.get('dashboard')!;
    expect(created.visible).toBe(false);
    expect(created.options).toMatchObject({
      url: 'http://127.0.0.1:4100/?view=dashboard&host=ws&token=t&page=dashboard',
      title: 'Zendaro Dashboard', width: 1280, height: 820, resizable: true, decorations: true,
      center: true, visible: false, focus: false, fullscreen: false, backgroundColor: [246, 241, 234, 255],
    });
    host.fire('dashboard:ready');
    await settle();
    expect(created.visible).toBe(true);
    expect(host.ops.slice(-1)).toEqual(['window.setFocus dashboard']);
    vi.advanceTimersByTime(5000);
    expect(console.warn).not.toHaveBeenCalled();
  });

  it('shows a dashboard that never reports ready after 3 s', async () => {
    const host = new FakeHost('main');
    const dash = controller();
    await dash.start();
    await dash.open('dashboard');
    vi.advanceTimersByTime(2999);
    await settle();
    expect(host.windows.get('dashboard')!.visible).toBe(false);
    vi.advanceTimersByTime(1);
    await settle();
    expect(host.windows.get('dashboard')!.visible).toBe(true);
    expect(console.warn).toHaveBeenCalledWith('[WINDOW] Dashboard not ready in time; showing it anyway');
  });

  it('reuses a live window: shows it, navigates, hands over the intent and focuses', async () => {
    const host = new FakeHost('main');
    host.windows.set('dashboard', { label: 'dashboard', options: {}, visible: false, minimized: true, maximized: false, fullscreen: false, state: {} });
    const dash = controller();
    const intent = makeNoteIntent(now);
    await dash.open('calendar', intent);
    expect(host.ops).toEqual(['window.exists dashboard', 'window.show dashboard', 'window.unminimize dashboard', 'window.setResizable dashboard', 'window.setDecorations dashboard', 'window.setFocus dashboard']);
    expect(host.emitted().map((m) => [m.event, m.target, m.payload])).toEqual([
      ['dashboard:navigate', 'dashboard', 'calendar'],
      ['dashboard:intent', 'dashboard', intent],
    ]);
  });

  it('recreates a window whose handle went stale', async () => {
    const host = new FakeHost('main');
    host.windows.set('dashboard', { label: 'dashboard', options: {}, visible: true, minimized: false, maximized: false, fullscreen: false, state: {} });
    host.shellHandlers.set('window.show', () => {
      throw new Error('web view crashed');
    });
    const dash = controller();
    await dash.open('projects');
    expect(console.warn).toHaveBeenCalledWith('[WINDOW] Stale dashboard handle — recreating:', expect.any(Error));
    expect(host.ops).toContain('window.destroy dashboard');
    expect(host.windows.get('dashboard')!.options.url).toContain('page=projects');
  });

  it('forgets the gate when the window is destroyed, so the next open creates again', async () => {
    const host = new FakeHost('main');
    const dash = controller();
    await dash.start();
    await dash.open('dashboard');
    host.destroyWindow('dashboard');
    await settle();
    expect(dash.preparing).toBe(false);
    await dash.open('dashboard');
    expect(host.ops.filter((op) => op.startsWith('window.create'))).toHaveLength(2);
  });

  it('in a plain browser moves this document to the dashboard', async () => {
    installBridge(null);
    const navigate = vi.fn();
    await controller(navigate).open('projects/new-project');
    expect(navigate).toHaveBeenCalledWith('http://127.0.0.1:4100/?view=dashboard&host=ws&token=t&page=projects%2Fnew-project');
  });
});

describe('the pending intent', () => {
  it('is answered to a pull until acknowledged, and dropped once expired', async () => {
    const host = new FakeHost('main');
    const dash = controller();
    await dash.start();
    dash.pendingIntent = makeNoteIntent(now);
    host.fire('dashboard:intent-pull');
    await settle();
    expect(host.emitted('dashboard:intent')).toHaveLength(1);
    host.fire('dashboard:intent-ack', { id: 'someone-else' });
    expect(dash.pendingIntent).not.toBeNull();
    host.fire('dashboard:intent-ack', { id: dash.pendingIntent!.id });
    expect(dash.pendingIntent).toBeNull();

    dash.pendingIntent = makeNoteIntent(now);
    now += 120_000;
    host.fire('dashboard:intent-pull');
    await settle();
    expect(host.emitted('dashboard:intent')).toHaveLength(1);
    expect(dash.pendingIntent).toBeNull();
  });
});

describe('intents', () => {
  it('are valid only unexpired, unhandled and of a known kind', async () => {
    const { isValidIntent, makeCheckInNoteIntent } = await import('./dashboardIntent');
    const note = makeNoteIntent(1000);
    expect(note.id).toMatch(/^note-[0-9a-z]+-[0-9a-z]{6}$/);
    expect(note).toMatchObject({ kind: 'note', page: 'calendar', expiresAt: 121_000 });
    const checkIn = makeCheckInNoteIntent('ci-1', { notedAt: 'n', dateLocal: '2025-03-30', projectId: null }, 1000);
    expect(checkIn).toEqual({
      id: 'ci-1', kind: 'checkin-note', page: 'workbook', expiresAt: 121_000,
      note: { source: 'check_in', notedAt: 'n', dateLocal: '2025-03-30', projectId: '', timeEntryId: '' },
    });
    expect(isValidIntent(note, 120_999)).toBe(true);
    expect(isValidIntent(note, 121_000)).toBe(false);
    expect(isValidIntent(note, 0, new Set([note.id]))).toBe(false);
    expect(isValidIntent({ ...checkIn, note: undefined }, 0)).toBe(false);
    expect(isValidIntent({ ...note, kind: 'other' }, 0)).toBe(false);
    expect(isValidIntent({ ...note, id: '' }, 0)).toBe(false);
  });
});

describe('listeners', () => {
  it('a stop while subscribing leaves nothing listening', async () => {
    const host = new FakeHost('main');
    const dash = controller();
    const starting = dash.start();
    dash.stop();
    await starting;
    expect(host.listening.size).toBe(0);
  });
});
