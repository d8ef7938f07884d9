import { afterEach, describe, expect, it, vi } from 'vitest';
import { Bridge, BridgeError, NO_HOST_TEXT, errorText } from './bridge';
import { createWebSocketTransport, selectTransport, SOCKET_CLOSED_TEXT, type WebKitBridgeGlobal } from './transport';
import { detectPlatform } from './platformKind';
import { FakeHost } from '../test/fakeHost';
import { resetBridge } from './host';
import { getCurrentWindow, getWindow, createWindow, monitorFromPoint, windowExists } from './window';
import { openExternalUrl } from './url';
import { APP_PICKER_FILTERS, APP_PICKER_FOLDER, openFileDialog, saveFileDialog } from './fileDialogs';
import { SHELL_OPS } from './protocol';

class FakeSocket {
  static last: FakeSocket | null = null;
  readyState = 0;
  sent: string[] = [];
  onopen: ((ev: unknown) => void) | null = null;
  onmessage: ((ev: { data: unknown }) => void) | null = null;
  onclose: ((ev: unknown) => void) | null = null;
  onerror: ((ev: unknown) => void) | null = null;
  constructor(readonly url: string) {
    FakeSocket.last = this;
  }
  send(text: string) {
    this.sent.push(text);
  }
  close() {}
  open() {
    this.readyState = 1;
    this.onopen?.({});
  }
}

afterEach(() => {
  resetBridge();
  FakeSocket.last = null;
});

describe('transport choice', () => {
  const webkit = (): WebKitBridgeGlobal => ({ postMessage: vi.fn() });
  it.each([
    ['injected bridge', '?view=dashboard', { __ZENDARO__: webkit(), WebSocket: FakeSocket }, 'webkit', null],
    ['test host address', '?view=mini&host=ws&token=t0k', { WebSocket: FakeSocket }, 'websocket', 'ws://127.0.0.1:4100/ipc?label=mini&token=t0k'],
    ['test host without view', '?host=ws&token=abc', { WebSocket: FakeSocket }, 'websocket', 'ws://127.0.0.1:4100/ipc?label=main&token=abc'],
    ['host=ws without token', '?host=ws', { WebSocket: FakeSocket }, null, null],
    ['token without host=ws', '?token=abc', { WebSocket: FakeSocket }, null, null],
    ['plain browser', '?view=main', { WebSocket: FakeSocket }, null, null],
    ['bridge object without postMessage', '', { __ZENDARO__: {} }, null, null],
  ])('%s', (_name, search, globals, expected, url) => {
    const transport = selectTransport({ search, host: '127.0.0.1:4100' }, globals);
    expect(transport?.name ?? null).toBe(expected);
    expect(FakeSocket.last?.url ?? null).toBe(url);
  });
});

describe('bridge over the injected WebKit object', () => {
  it('posts message texts and takes replies through onMessage', async () => {
    const global: WebKitBridgeGlobal = { postMessage: vi.fn() };
    const bridge = new Bridge(selectTransport({ search: '', host: '' }, { __ZENDARO__: global }));
    const pending = bridge.invoke('get_text_scale_factor');
    const sent = JSON.parse((global.postMessage as ReturnType<typeof vi.fn>).mock.calls[0][0] as string);
    expect(sent).toEqual({ kind: 'invoke', id: sent.id, cmd: 'get_text_scale_factor', args: {} });
    global.onMessage!(JSON.stringify({ kind: 'reply', id: sent.id, ok: true, value: 1.25 }));
    await expect(pending).resolves.toBe(1.25);
  });
});

describe('bridge requests', () => {
  it('resolves values and rejects with the error text', async () => {
    const host = new FakeHost();
    host.commands.set('echo', (args) => args);
    host.commands.set('boom', () => {
      throw new Error('Validation error: name is required');
    });
    await expect(host.bridge.invoke('echo', { userId: null, name: 'A' })).resolves.toEqual({ userId: null, name: 'A' });
    const failure = await host.bridge.invoke('boom').catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(BridgeError);
    expect(errorText(failure)).toBe('Validation error: name is required');
    await expect(host.bridge.invoke('missing')).rejects.toThrow('Command missing not found');
  });

  it('matches replies by id when they come back out of order', async () => {
    const host = new FakeHost();
    const bridge = host.bridge;
    host.send = (text) => host.sent.push(JSON.parse(text));
    const first = bridge.invoke('a');
    const second = bridge.invoke('b');
    const [m1, m2] = host.sent as unknown as Array<{ id: number }>;
    host.onMessage!(JSON.stringify({ kind: 'reply', id: m2.id, ok: true, value: 'b' }));
    host.onMessage!(JSON.stringify({ kind: 'reply', id: m1.id, ok: false, error: 'a failed' }));
    await expect(second).resolves.toBe('b');
    await expect(first).rejects.toThrow('a failed');
  });

  it('sends shell ops with their fields beside the op and the same id space', async () => {
    const host = new FakeHost();
    await host.bridge.invoke('x').catch(() => undefined);
    await getCurrentWindow().setSize({ width: 372, height: 614 });
    expect(host.sent[1]).toEqual({ kind: 'shell', id: 2, op: 'window.setSize', label: 'main', width: 372, height: 614 });
  });

  it('rejects everything in a plain browser, and window ops with it', async () => {
    const bridge = new Bridge(null);
    expect(bridge.hasHost).toBe(false);
    await expect(bridge.invoke('get_projects_local')).rejects.toThrow(NO_HOST_TEXT);
    await expect(bridge.emit('x')).rejects.toThrow(NO_HOST_TEXT);
    await expect(bridge.listen('x', () => undefined)).rejects.toThrow(NO_HOST_TEXT);
  });
});

describe('bridge events', () => {
  it('listens once per name, delivers to every handler and unlistens after the last', async () => {
    const host = new FakeHost();
    const a = vi.fn();
    const b = vi.fn();
    const stopA = await host.bridge.listen('theme:changed', a);
    const stopB = await host.bridge.listen('theme:changed', b);
    host.fire('theme:changed', { preference: 'dark' });
    expect(a).toHaveBeenCalledWith({ preference: 'dark' });
    expect(b).toHaveBeenCalledTimes(1);
    stopA();
    stopA();
    host.fire('theme:changed', 1);
    expect(a).toHaveBeenCalledTimes(1);
    expect(b).toHaveBeenCalledTimes(2);
    expect(host.sent.filter((m) => m.kind === 'listen')).toHaveLength(1);
    stopB();
    expect(host.sent.filter((m) => m.kind === 'unlisten')).toEqual([{ kind: 'unlisten', event: 'theme:changed' }]);
    expect(host.listening.size).toBe(0);
  });

  it('a throwing handler does not keep the others from their event', async () => {
    const host = new FakeHost();
    const spy = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await host.bridge.listen('e', () => {
      throw new Error('bad');
    });
    const good = vi.fn();
    await host.bridge.listen('e', good);
    host.fire('e');
    expect(good).toHaveBeenCalledWith(null);
    spy.mockRestore();
  });

  it('emits with a null target to all windows, or to one label with an id', async () => {
    const host = new FakeHost();
    await host.bridge.emit('zendaro:data-changed', { kind: 'projects' });
    await host.bridge.emit('dashboard:navigate', 'projects', 'dashboard');
    expect(host.emitted()).toEqual([
      { kind: 'emit', event: 'zendaro:data-changed', target: null, payload: { kind: 'projects' } },
      { kind: 'emit', id: expect.any(Number), event: 'dashboard:navigate', target: 'dashboard', payload: 'projects' },
    ]);
  });

  it('settles a targeted emit on the answer: ok, or the missing window text', async () => {
    const host = new FakeHost();
    host.send = (text) => host.sent.push(JSON.parse(text));
    const reached = host.bridge.emit('widget:message', { id: 'a' }, 'mini');
    const missing = host.bridge.emit('widget:message', { id: 'b' }, 'mini');
    const broadcast = host.bridge.emit('zendaro:data-changed', null);
    await broadcast;
    const [m1, m2] = host.emitted() as unknown as Array<{ id: number }>;
    expect(host.emitted()).toHaveLength(3);
    host.onMessage!(JSON.stringify({ kind: 'reply', id: m2.id, ok: false, error: 'No window labelled mini' }));
    host.onMessage!(JSON.stringify({ kind: 'reply', id: m1.id, ok: true, value: null }));
    await expect(reached).resolves.toBeUndefined();
    await expect(missing).rejects.toThrow('No window labelled mini');
  });
});

describe('WebSocket transport', () => {
  it('queues until open, then sends in order; a close rejects what is pending', async () => {
    const transport = createWebSocketTransport('ws://h/ipc', (url) => new FakeSocket(url));
    const bridge = new Bridge(transport);
    const socket = FakeSocket.last!;
    const first = bridge.invoke('one');
    const listening = bridge.listen('app:hidden', () => undefined);
    expect(socket.sent).toEqual([]);
    socket.open();
    await listening;
    expect(socket.sent.map((t) => JSON.parse(t).kind)).toEqual(['invoke', 'listen']);
    socket.onclose?.({});
    await expect(first).rejects.toThrow(SOCKET_CLOSED_TEXT);
    await expect(bridge.invoke('two')).rejects.toThrow(SOCKET_CLOSED_TEXT);
  });

  it('a stopped subscription hears nothing more and is withdrawn', async () => {
    const transport = createWebSocketTransport('ws://h/ipc', (url) => new FakeSocket(url));
    const bridge = new Bridge(transport);
    const socket = FakeSocket.last!;
    const handler = vi.fn();
    const subscribing = bridge.listen('tray:open-dashboard', handler);
    socket.open();
    const stop = await subscribing;
    stop();
    socket.onmessage?.({ data: JSON.stringify({ kind: 'event', event: 'tray:open-dashboard', payload: null }) });
    expect(handler).not.toHaveBeenCalled();
    expect(socket.sent.map((t) => JSON.parse(t))).toEqual([
      { kind: 'listen', event: 'tray:open-dashboard' },
      { kind: 'unlisten', event: 'tray:open-dashboard' },
    ]);
  });
});

describe('windows, monitors and the URL opener', () => {
  it('looks windows up by label and creates them with their options', async () => {
    const host = new FakeHost();
    expect(await getWindow('dashboard')).toBeNull();
    const win = await createWindow('dashboard', { url: 'zendaro://app/?view=dashboard', title: 'Zendaro Dashboard', width: 1280, height: 820 });
    expect(win.label).toBe('dashboard');
    expect((await getWindow('dashboard'))?.label).toBe('dashboard');
    await expect(createWindow('dashboard', { url: '', title: '', width: 1, height: 1 })).rejects.toThrow('already exists');
    const gone = vi.fn();
    await win.onDestroyed(gone);
    host.destroyWindow('main');
    expect(gone).not.toHaveBeenCalled();
    host.destroyWindow('dashboard');
    host.destroyWindow('dashboard');
    expect(gone).toHaveBeenCalledTimes(1);
  });

  it('keeps whether a window exists from the window events once it hears them, asking only before', async () => {
    const host = new FakeHost();
    const asked = () => host.ops.filter((op) => op === 'window.exists mini').length;
    expect(await getWindow('mini')).toBeNull();
    expect(await getWindow('mini')).toBeNull();
    const before = asked();
    expect(await getWindow('mini')).toBeNull();
    expect(asked()).toBe(before);
    // Another page makes the window, then a person closes it.
    host.windows.set('mini', { label: 'mini', options: {}, visible: true, minimized: false, maximized: false, fullscreen: false, state: {} });
    host.fire('window:created', { label: 'mini' });
    expect((await getWindow('mini'))?.label).toBe('mini');
    host.destroyWindow('mini');
    expect(await getWindow('mini')).toBeNull();
    // This page's own create and destroy hold at once.
    const made = await createWindow('mini', { url: 'zendaro://app/?view=mini', title: 'Zendaro', width: 400, height: 556 });
    expect(await windowExists('mini')).toBe(true);
    await made.destroy();
    expect(await windowExists('mini')).toBe(false);
    expect(asked()).toBe(before);
  });

  it('finds the monitor under a physical point', async () => {
    const host = new FakeHost();
    const left = { name: 'A', x: 0, y: 0, width: 1920, height: 1080, workArea: null, scaleFactor: 1, primary: true };
    const right = { ...left, name: 'B', x: 1920, primary: false };
    host.shellHandlers.set('monitors', () => [left, right]);
    expect((await monitorFromPoint(1919, 10))?.name).toBe('A');
    expect((await monitorFromPoint(1920, 10))?.name).toBe('B');
    expect(await monitorFromPoint(5000, 10)).toBeNull();
  });

  it('opens links through the shell, or a new tab without opener outside it', async () => {
    const host = new FakeHost();
    await openExternalUrl('');
    await openExternalUrl('https://example.org/help');
    expect(host.ops).toEqual(['url.open']);
    resetBridge();
    const { installBridge } = await import('./host');
    installBridge(null);
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await openExternalUrl('https://example.org/help');
    expect(open).toHaveBeenCalledWith('https://example.org/help', '_blank', 'noopener,noreferrer');
    open.mockRestore();
  });

  it('asks the shell for a file and answers its path, or null when cancelled', async () => {
    const host = new FakeHost();
    const sent: Record<string, unknown>[] = [];
    const answers: unknown[] = ['/usr/bin/code', null, ''];
    host.shellHandlers.set('dialog.open', (m) => (sent.push(m), answers.shift()));
    host.shellHandlers.set('dialog.save', (m) => (sent.push(m), '/home/ada/out.csv'));
    const picker = { title: 'Choose an app', filters: [...APP_PICKER_FILTERS], defaultPath: APP_PICKER_FOLDER };
    expect(await openFileDialog(picker)).toBe('/usr/bin/code');
    expect(await openFileDialog()).toBeNull();
    expect(await openFileDialog()).toBeNull();
    expect(await saveFileDialog({ defaultPath: 'zendaro-sessions.csv', filters: [{ name: 'CSV', extensions: ['csv'] }] })).toBe('/home/ada/out.csv');
    const fields = sent.map(({ kind: _k, id: _i, ...rest }) => rest);
    expect(fields[0]).toEqual({ op: 'dialog.open', ...picker });
    expect(fields[1]).toEqual({ op: 'dialog.open' });
    expect(fields[3]).toEqual({ op: 'dialog.save', defaultPath: 'zendaro-sessions.csv', filters: [{ name: 'CSV', extensions: ['csv'] }] });
    host.shellHandlers.set('dialog.open', () => {
      throw new Error('Unable to choose an app.');
    });
    await expect(openFileDialog(picker)).rejects.toThrow('Unable to choose an app.');
  });

  it('lists every op the handle uses', () => {
    expect(Object.keys(SHELL_OPS)).toEqual(expect.arrayContaining(['window.create', 'window.setIgnoreCursorEvents', 'monitors', 'cursorPosition', 'url.open', 'dialog.open', 'dialog.save']));
  });
});

describe('platform detection', () => {
  it.each([
    [{ userAgentData: { platform: 'macOS' } }, 'macos'],
    [{ platform: 'Win32' }, 'windows'],
    [{ userAgent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15' }, 'linux'],
    [{ userAgent: 'Mozilla/5.0 (X11; FreeBSD)' }, 'unknown'],
  ])('%o → %s', (nav, expected) => {
    expect(detectPlatform(nav, undefined)).toBe(expected);
  });

  it('takes the platform the desktop program declares over a dressed-up user agent', () => {
    const safariLike = { userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15) AppleWebKit/605.1.15' };
    expect(detectPlatform(safariLike, 'linux')).toBe('linux');
    expect(detectPlatform(safariLike, 'beos')).toBe('macos');
  });
});
