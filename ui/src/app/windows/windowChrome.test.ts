import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { getCurrentWindow, resetBridge } from '../../platform';
import { applyMainWindowChrome, applyMainWindowMode, onScreenPosition, queueMainWindowMode } from './windowChrome';
import { popupSize } from './popupSize';
import { windowBackgroundColor } from './windowColors';

afterEach(() => resetBridge());

const ctx = { platform: 'linux' as const, background: windowBackgroundColor('dark', 'linux'), popup: popupSize('linux', 'm') };

describe('main window chrome on Linux', () => {
  it('makes the tracking popup a fixed, frameless, transparent window', async () => {
    const host = new FakeHost('main');
    host.commands.set('repair_window_transparency', () => null);
    await applyMainWindowChrome(getCurrentWindow(), 'tracking-popup', ctx);
    const state = host.windows.get('main')!.state;
    expect(state).toMatchObject({
      'window.setDecorations': false,
      'window.setTitle': 'Zendaro',
      'window.setMinSize': { width: 372, height: 614 },
      'window.setMaxSize': { width: 372, height: 614 },
      'window.setSize': { width: 372, height: 614 },
      'window.setResizable': false,
      'window.setMaximizable': false,
      'window.setMinimizable': true,
      'window.setClosable': true,
      'window.setShadow': false,
      'window.setBackgroundColor': [0, 0, 0, 0],
    });
    expect(host.ops.slice(0, 2)).toEqual(['window.setFullscreen main', 'window.unmaximize main']);
    expect(host.ops).not.toContain('window.center main');
    expect(host.invoked('repair_window_transparency')).toHaveLength(1);
  });

  // A 1280x800 monitor at 2x whose work area starts below a 30 px panel.
  const monitor = {
    name: 'A', x: 0, y: 0, width: 2560, height: 1600, scaleFactor: 2, primary: true,
    workArea: { x: 0, y: 60, width: 2560, height: 1540 },
  };
  it.each([
    ['stays where the user put it', { x: 400, y: 100 }, undefined],
    ['comes back inside when it grew past the bottom right', { x: 1000, y: 300 }, { x: 1280 - 372, y: 800 - 614 }],
    ['comes out from under the panel', { x: 10, y: 5 }, { x: 10, y: 30 }],
  ])('a popup resized on Linux %s, and is never centred', async (_name, at, moved) => {
    const host = new FakeHost('main');
    host.commands.set('repair_window_transparency', () => null);
    host.shellHandlers.set('window.geometry', () => ({ x: at.x * 2, y: at.y * 2, width: 744, height: 1228, scaleFactor: 2 }));
    host.shellHandlers.set('window.monitor', () => monitor);
    await applyMainWindowChrome(getCurrentWindow(), 'tracking-popup', ctx);
    expect(host.windows.get('main')!.state['window.setPosition']).toEqual(moved);
    expect(host.ops).not.toContain('window.center main');
  });

  it('keeps the popup as it is when the shell cannot tell its monitor', async () => {
    const host = new FakeHost('main');
    host.commands.set('repair_window_transparency', () => null);
    host.shellHandlers.set('window.geometry', () => ({ x: 5000, y: 5000, width: 372, height: 614, scaleFactor: 1 }));
    await applyMainWindowChrome(getCurrentWindow(), 'tracking-popup', ctx);
    expect(host.ops).not.toContain('window.setPosition main');
    expect(host.ops).not.toContain('window.center main');
  });

  it('keeps native decorations and lifts the size limits on system screens', async () => {
    const host = new FakeHost('main');
    await applyMainWindowChrome(getCurrentWindow(), 'system-screen', ctx);
    expect(host.windows.get('main')!.state).toEqual({
      'window.setTitle': 'Zendaro',
      'window.setMinSize': null,
      'window.setMaxSize': null,
      'window.setMinimizable': true,
      'window.setClosable': true,
      'window.setResizable': true,
      'window.setDecorations': true,
    });
  });

  // The journey's lesson stage needs a wide window: a small one grows, fitted to the work area
  // (the 1280x800 monitor above, at 2x, below its panel) and centred; one the person widened keeps its size.
  it.each([
    ['grows the popup-sized window to fit the work area, centred', { width: 744, height: 1228 }, { width: 1240, height: 690 }],
    ['leaves a window the person widened as it is', { width: 2560, height: 1500 }, undefined],
  ])('the journey on Linux %s', async (_name, size, grown) => {
    const host = new FakeHost('main');
    host.shellHandlers.set('window.geometry', () => ({ x: 0, y: 60, ...size, scaleFactor: 2 }));
    host.shellHandlers.set('window.monitor', () => monitor);
    await applyMainWindowChrome(getCurrentWindow(), 'journey-screen', ctx);
    const state = host.windows.get('main')!.state;
    expect(state).toMatchObject({ 'window.setMinSize': null, 'window.setMaxSize': null, 'window.setResizable': true });
    expect(state['window.setSize']).toEqual(grown);
    expect(host.ops.includes('window.center main')).toBe(grown !== undefined);
    expect(host.ops).not.toContain('window.unmaximize main');
  });

  it('reveals the window even when the frame could not be applied', async () => {
    const host = new FakeHost('main');
    host.windows.get('main')!.visible = false;
    host.shellHandlers.set('window.setTitle', () => {
      throw new Error('no title bar');
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await applyMainWindowMode(getCurrentWindow(), 'system-screen', ctx);
    expect(warn).toHaveBeenCalledWith('[APP] Unable to apply window mode:', expect.any(Error));
    expect(host.windows.get('main')!.visible).toBe(true);
    warn.mockRestore();
  });

  it.each([
    ['a shown window stays shown', true],
    ['a window put away stays hidden', false],
  ])('a later frame is applied and leaves the window as it is: %s', async (_name, visible) => {
    vi.useFakeTimers();
    try {
      const host = new FakeHost('main');
      host.commands.set('repair_window_transparency', () => null);
      host.windows.get('main')!.visible = visible;
      const applied = applyMainWindowMode(getCurrentWindow(), 'tracking-popup', ctx, { reveal: false });
      await vi.advanceTimersByTimeAsync(400);
      await applied;
      expect(host.windows.get('main')!.state['window.setSize']).toEqual({ width: 372, height: 614 });
      expect(host.windows.get('main')!.visible).toBe(visible);
      expect(host.ops).not.toContain('window.show main');
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ['shows the window when nobody put it away meanwhile', true, true],
    ['leaves it hidden when the person closed it while the frame was applied', false, false],
  ])('a first frame %s', async (_name, wanted, shown) => {
    vi.useFakeTimers();
    try {
      const host = new FakeHost('main');
      host.commands.set('repair_window_transparency', () => null);
      host.windows.get('main')!.visible = false;
      const applied = applyMainWindowMode(getCurrentWindow(), 'tracking-popup', ctx, { reveal: true, stillWanted: () => wanted });
      await vi.advanceTimersByTimeAsync(400);
      await applied;
      expect(host.windows.get('main')!.visible).toBe(shown);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('queued main window frames', () => {
  // At the journey's finish the mode goes journey, system screen, popup within a render: applied at
  // once, their size calls interleaved and the window could stay big.
  it('applies only the last of frames asked for together, with the reveal an earlier one asked for', async () => {
    vi.useFakeTimers();
    try {
      const host = new FakeHost('main');
      host.commands.set('repair_window_transparency', () => null);
      host.windows.get('main')!.visible = false;
      const win = getCurrentWindow();
      void queueMainWindowMode(win, 'journey-screen', ctx, { reveal: true });
      void queueMainWindowMode(win, 'system-screen', ctx, { reveal: false });
      const last = queueMainWindowMode(win, 'tracking-popup', ctx, { reveal: false });
      await vi.advanceTimersByTimeAsync(400);
      await last;
      const state = host.windows.get('main')!.state;
      expect(state['window.setSize']).toEqual({ width: 372, height: 614 });
      expect(state['window.setResizable']).toBe(false);
      expect(host.ops.filter((op) => op === 'window.setMinSize main')).toHaveLength(1);
      expect(host.windows.get('main')!.visible).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });

  it('applies a frame asked for while another is applied after it, not beside it', async () => {
    const host = new FakeHost('main');
    host.commands.set('repair_window_transparency', () => null);
    const win = getCurrentWindow();
    const first = queueMainWindowMode(win, 'system-screen', ctx, { reveal: false });
    await Promise.resolve();
    await Promise.resolve();
    const second = queueMainWindowMode(win, 'tracking-popup', ctx, { reveal: false });
    await Promise.all([first, second]);
    const sizeCalls = host.ops.filter((op) => op === 'window.setMinSize main' || op === 'window.setResizable main');
    // The system screen's limits and resizing, then the popup's: never mixed.
    expect(sizeCalls).toEqual(['window.setMinSize main', 'window.setResizable main', 'window.setMinSize main', 'window.setResizable main']);
    expect(host.windows.get('main')!.state['window.setResizable']).toBe(false);
  });
});

describe('main window chrome on macOS', () => {
  it('centres the tracking popup', async () => {
    const host = new FakeHost('main');
    await applyMainWindowChrome(getCurrentWindow(), 'tracking-popup', { ...ctx, platform: 'macos', popup: popupSize('macos', 'm') });
    expect(host.windows.get('main')!.state['window.setSize']).toEqual({ width: 336, height: 618 });
    expect(host.ops.at(-1)).toBe('window.center main');
  });
});

describe('a window kept on screen', () => {
  const area = { x: 0, y: 0, width: 1280, height: 800 };
  it.each([
    ['inside', { x: 100, y: 100 }, null],
    ['past the right and bottom', { x: 1000, y: 500 }, { x: 863, y: 112 }],
    ['past the left and top', { x: -20, y: -5 }, { x: 0, y: 0 }],
    ['touching the far edges', { x: 863, y: 112 }, null],
  ])('%s', (_name, at, expected) => {
    expect(onScreenPosition(at, { width: 417, height: 688 }, area)).toEqual(expected);
  });
});

describe('sizes and colours', () => {
  it.each([
    ['linux', 's', { width: 335, height: 553 }],
    ['linux', 'm', { width: 372, height: 614 }],
    ['linux', 'l', { width: 417, height: 688 }],
    ['linux', 'xl', { width: 372, height: 614 }],
    ['macos', 'm', { width: 336, height: 618 }],
  ] as const)('popup on %s at %s', (platform, size, expected) => {
    expect(popupSize(platform, size)).toEqual(expected);
  });

  it('picks the window background per theme and platform', () => {
    expect(windowBackgroundColor('light', 'linux')).toEqual([246, 241, 234, 255]);
    expect(windowBackgroundColor('dark', 'macos')).toEqual([31, 26, 22, 255]);
    expect(windowBackgroundColor('dark', 'linux')).toEqual([18, 13, 11, 255]);
  });
});
