import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { getCurrentWindow, resetBridge } from '../../platform';
import { applyMainWindowChrome, applyMainWindowMode } from './windowChrome';
import { popupSize } from './popupSize';
import { windowBackgroundColor } from './windowColors';

afterEach(() => resetBridge());

const ctx = { platform: 'linux' as const, background: windowBackgroundColor('dark', 'linux'), popup: popupSize('linux', 'm') };

describe('main window chrome on Linux', () => {
  it('makes the tracking popup a fixed, frameless, transparent, centred window', async () => {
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
    expect(host.ops.at(-1)).toBe('window.center main');
    expect(host.invoked('repair_window_transparency')).toHaveLength(1);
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
