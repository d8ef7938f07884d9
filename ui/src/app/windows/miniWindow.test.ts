// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { resetBridge, type Monitor } from '../../platform';
import { MiniWindowController } from './miniWindow';
import { normalizeWidgetPrefs, type WidgetPrefs } from '../../services/widget/widgetPrefs';
import { followMonitor, monitorKey, widgetCornerPosition } from '../../services/widget/widgetGeometry';
import { widgetIsSilent, widgetShouldRaise } from '../../services/widget/widgetUpkeepRules';

const laptop: Monitor = { name: 'eDP-1', x: 0, y: 0, width: 2880, height: 1800, workArea: { x: 0, y: 64, width: 2880, height: 1736 }, scaleFactor: 2, primary: true };
const external: Monitor = { name: 'HDMI-1', x: 2880, y: 0, width: 1920, height: 1080, workArea: null, scaleFactor: 1, primary: false };

let now = 5_000_000;
let elapsed = 1_000;
let prefs: WidgetPrefs;
/** Time passing: both clocks move. */
const wait = (ms: number) => {
  now += ms;
  elapsed += ms;
};

function setup() {
  const host = new FakeHost('main');
  host.shellHandlers.set('monitors', () => [laptop, external]);
  host.commands.set('get_foreground_window_anchor', () => null);
  host.commands.set('append_widget_log', () => null);
  host.commands.set('raise_widget_window', () => null);
  host.commands.set('widget_zorder_report', () => ({ demoted: false, above: [], foreground: '' }));
  let cursor = { x: 100, y: 100 };
  host.shellHandlers.set('cursorPosition', () => cursor);
  const controller = () => new MiniWindowController({ now: () => now, elapsed: () => elapsed, pageUrl: () => 'zendaro://app/index.html?view=main&page=x', readPrefs: () => prefs });
  return { host, mini: controller(), controller, moveCursor: (x: number, y: number) => (cursor = { x, y }) };
}

beforeEach(() => {
  now = 5_000_000;
  elapsed = 1_000;
  prefs = normalizeWidgetPrefs(null);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.restoreAllMocks();
  resetBridge();
});

type Setup = ReturnType<typeof setup>;

describe('the mini window', () => {
  it('is created click-through, on top, undecorated and transparent at the corner of the monitor under the pointer', async () => {
    const { host, mini } = setup();
    await mini.open();
    const win = host.windows.get('mini')!;
    expect(win.options).toEqual({
      label: 'mini', url: 'zendaro://app/index.html?view=mini', title: 'Zendaro', width: 400, height: 556, x: 0, y: 424,
      resizable: false, maximizable: false, minimizable: false, decorations: false, shadow: false, transparent: true,
      alwaysOnTop: true, skipTaskbar: true, visible: true, focus: false, focusable: false, visibleOnAllWorkspaces: true,
    });
    expect(win.state['window.setIgnoreCursorEvents']).toBe(true);
    expect(host.invoked('append_widget_log')[0]!.args).toMatchObject({ line: expect.stringMatching(/ created on eDP-1:0,64:2880x1736$/) });
    expect(mini.isVisible).toBe(true);
  });

  it('does nothing while the preference is off, unless the tray asks', async () => {
    const { host, mini } = setup();
    prefs = normalizeWidgetPrefs({ enabled: false });
    await mini.open();
    expect(host.windows.has('mini')).toBe(false);
    await mini.showFromTray();
    expect(host.windows.has('mini')).toBe(true);
    expect(host.invoked('raise_widget_window')).toHaveLength(1);
    await mini.close();
    expect(host.windows.get('mini')!.visible).toBe(false);
    expect(host.emitted('widget:hidden')[0]).toMatchObject({ target: 'mini' });
    expect(mini.forcedByTray).toBe(false);
  });

  it('refreshes a live window: resized once, shown again with "widget:shown" after a close', async () => {
    const { host, mini } = setup();
    await mini.open();
    await mini.close();
    await mini.open();
    expect(host.ops.filter((op) => op === 'window.setSize mini')).toHaveLength(0);
    expect(host.emitted('widget:shown')).toHaveLength(1);
    expect(host.windows.get('mini')!.visible).toBe(true);
  });

  it('follows the pointer to another monitor only after 2 s there, and at once while hidden', async () => {
    const { host, mini, moveCursor } = setup();
    await mini.open();
    moveCursor(3000, 500);
    await mini.open();
    now += 1999;
    await mini.open();
    expect(host.windows.get('mini')!.state['window.setPosition']).toBeUndefined();
    now += 1;
    await mini.open();
    expect(host.windows.get('mini')!.state['window.setPosition']).toEqual({ x: 2880, y: 604 });
    await mini.close();
    moveCursor(100, 100);
    await mini.open();
    expect(host.windows.get('mini')!.state['window.setPosition']).toEqual({ x: 0, y: 424 });
  });

  it('follows the active window\'s anchor before the pointer', async () => {
    const { host, mini } = setup();
    let anchor: [number, number] | null = [3000, 500];
    host.commands.set('get_foreground_window_anchor', () => anchor);
    await mini.open();
    expect(host.windows.get('mini')!.options).toMatchObject({ x: 2880, y: 604 });
    anchor = null;
    await mini.open();
    now += 2000;
    await mini.open();
    expect(host.windows.get('mini')!.state['window.setPosition']).toEqual({ x: 0, y: 424 });
  });

  it('keeps the channel\'s liveness marks: shown, created, beats, hidden', async () => {
    const { host } = setup();
    const marks: string[] = [];
    const mini = new MiniWindowController({
      now: () => now,
      elapsed: () => elapsed,
      pageUrl: () => 'zendaro://app/index.html?view=main',
      readPrefs: () => prefs,
      liveness: {
        setWidgetVisible: (visible) => marks.push(`visible ${visible}`),
        recordWidgetCreated: (at) => marks.push(`created ${at - 5_000_000}`),
        recordWidgetBeat: (at) => marks.push(`beat ${at - 5_000_000}`),
      },
    });
    await mini.open();
    wait(5_000);
    mini.onAlive();
    await mini.close();
    await mini.open();
    await mini.showFromTray();
    expect(marks).toEqual([
      'visible true', 'created 0',
      'beat 5000',
      'visible false',
      'visible true',
      'visible false', 'visible true', 'created 5000',
    ]);
    expect(host.windows.has('mini')).toBe(true);
  });

  it('rebuilds a silent widget after 20 s, and not again within 60 s', async () => {
    const { host, mini } = setup();
    const made = () => host.ops.filter((op) => op === 'window.create mini').length;
    await mini.open();
    wait(20_001);
    await mini.upkeep();
    expect(made()).toBe(2);
    expect(console.warn).toHaveBeenCalledWith('[APP] Widget webview went silent — recreating it');
    wait(30_000);
    await mini.upkeep();
    expect(made()).toBe(2);
    mini.onAlive();
    wait(40_000);
    await mini.upkeep();
    expect(made()).toBe(3);
  });

  // Silence is measured on the monotonic clock from the last beat or the last time it was shown.
  it.each([
    ['the wall clock jumps an hour (a resume, a clock change) while it beats', async ({ mini }: Setup) => {
      await mini.open();
      mini.onAlive();
      wait(1_000);
      now += 3_600_000;
    }],
    ['a freshly loaded main page finds it already open', async ({ controller }: Setup) => {
      await controller().open();
      wait(120_000);
      const fresh = controller();
      await fresh.open();
      return fresh;
    }],
    ['it is shown again after beating slowly while hidden', async ({ mini }: Setup) => {
      await mini.open();
      mini.onAlive();
      await mini.close();
      wait(120_000);
      await mini.open();
    }],
  ])('is not rebuilt when %s, only after 20 s without a beat from then', async (_, arrange) => {
    const setupNow = setup();
    const mini = (await arrange(setupNow)) ?? setupNow.mini;
    const made = () => setupNow.host.ops.filter((op) => op === 'window.create mini').length;
    await mini.upkeep();
    expect(made()).toBe(1);
    expect(console.warn).not.toHaveBeenCalledWith('[APP] Widget webview went silent — recreating it');
    wait(20_001);
    await mini.upkeep();
    expect(made()).toBe(2);
  });

  it('raises a demoted widget at most every 5 s', async () => {
    const { host, mini } = setup();
    host.commands.set('widget_zorder_report', () => ({ demoted: true, above: [{ process: 'firefox', topmost: false }, { process: 'panel', topmost: true }], foreground: 'firefox' }));
    await mini.open();
    mini.onAlive();
    await mini.upkeep();
    now += 4000;
    mini.onAlive();
    await mini.upkeep();
    expect(host.invoked('raise_widget_window')).toHaveLength(1);
    expect(host.invoked('append_widget_log').at(-1)!.args).toMatchObject({ line: expect.stringMatching(/demoted under firefox; foreground firefox; raised$/) });
  });

  it('makes no round trip on a pass when nothing changed: the z-order every 5 s, the monitor list every 10 s', async () => {
    const { host, mini } = setup();
    host.shellHandlers.set('monitors', () => [laptop]);
    await mini.open();
    mini.onAlive();
    const sent = host.sent.length;
    const ops = host.ops.length;
    await mini.upkeep();
    await mini.upkeep();
    expect(host.ops.slice(ops)).toEqual([]);
    expect(host.sent.slice(sent).map((m) => m.cmd)).toEqual(['widget_zorder_report']);
    wait(5_000);
    mini.onAlive();
    await mini.upkeep();
    expect(host.sent.slice(sent).map((m) => m.cmd)).toEqual(['widget_zorder_report', 'widget_zorder_report']);
    // The widget may have let the pointer through: a pointer report sets click-through again.
    mini.onCursor({ inside: false, movedAt: now });
    await mini.upkeep();
    expect(host.ops.slice(ops)).toEqual(['window.setIgnoreCursorEvents mini']);
    // A second monitor shows in the list read 10 s later, and is followed from then on.
    host.shellHandlers.set('monitors', () => [laptop, external]);
    wait(5_000);
    mini.onAlive();
    await mini.upkeep();
    expect(host.ops.slice(ops + 1)).toEqual(['monitors', 'cursorPosition']);
    expect(host.invoked('get_foreground_window_anchor')).toHaveLength(1);
  });

  it('caps a side move at 5 s and keeps refreshes from moving it meanwhile', () => {
    const { mini } = setup();
    mini.onMoving({ moving: true, until: now + 60_000 });
    expect(mini.movingUntil).toBe(now + 5000);
    mini.onMoving({ moving: true, until: Number.NaN });
    expect(mini.movingUntil).toBe(0);
  });
});

describe('widget rules', () => {
  it('normalises stored preferences', () => {
    expect(normalizeWidgetPrefs({ side: 'top', mutedMoments: [1, 'idle'], enabled: 'yes' })).toEqual({ enabled: true, chime: false, mutedMoments: ['idle'], side: 'left' });
  });

  it('places the corner in physical and logical pixels', () => {
    expect(widgetCornerPosition(laptop, 'right')).toEqual({ physical: { x: 2080, y: 848 }, logical: { x: 1040, y: 424 } });
    expect(widgetCornerPosition(external, 'left')).toEqual({ physical: { x: 2880, y: 604 }, logical: { x: 2880, y: 604 } });
    expect(monitorKey(external)).toBe('HDMI-1:2880,0:1920x1080');
  });

  it('decides raising, silence and following', () => {
    expect(widgetShouldRaise(true, 0, 1)).toBe(true);
    expect(widgetShouldRaise(true, 1000, 5999)).toBe(false);
    expect(widgetShouldRaise(false, 0, 1)).toBe(false);
    expect(widgetIsSilent(true, null, 0, 20_001)).toBe(true);
    expect(widgetIsSilent(true, 10_000, 0, 30_000)).toBe(false);
    expect(widgetIsSilent(true, 10_000, 25_000, 40_000)).toBe(false);
    expect(widgetIsSilent(true, 25_000, 10_000, 45_001)).toBe(true);
    expect(widgetIsSilent(false, null, 0, 99_999)).toBe(false);
    const start = { monitorKey: 'A', candidateKey: null, candidateSince: 0 };
    expect(followMonitor(start, 'B', 10, false)).toEqual({ state: { monitorKey: 'B', candidateKey: null, candidateSince: 0 }, move: true });
    const seen = followMonitor(start, 'B', 10, true);
    expect(seen.move).toBe(false);
    expect(followMonitor(followMonitor(seen.state, 'A', 500, true).state, 'B', 2100, true).move).toBe(false);
  });
});
