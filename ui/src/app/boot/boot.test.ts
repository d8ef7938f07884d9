import { readFileSync } from 'node:fs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { installBridge, resetBridge } from '../../platform';
import { createWebKitTransport } from '../../platform/transport';
import { resetThemeForTests } from '../../services/theme';
import { startInputModality } from './inputModality';
import { suppressContextMenu } from './contextMenu';
import { setPlatformMarks } from './platformMarks';
import { applyDesignScale, resetDesignScaleForTests, setDesignScale } from './designScale';
import { TEST_HOST_HOOKS, exposeTestHostHooks } from './testHostHooks';

const html = readFileSync(`${process.cwd()}/index.html`, 'utf8');
const bootScript = /<script id="zendaro-boot">([\s\S]*?)<\/script>/.exec(html)![1]!;

function runBoot(search: string, stored: string | null, systemDark: boolean) {
  window.history.replaceState(null, '', `/${search}`);
  localStorage.clear();
  if (stored !== null) localStorage.setItem('zendaro-theme', stored);
  vi.stubGlobal('matchMedia', (q: string) => ({ matches: q.includes('dark') && systemDark }));
  const root = document.documentElement;
  root.removeAttribute('data-theme');
  root.removeAttribute('data-window-view');
  root.className = '';
  new Function(bootScript)();
  return root;
}

afterEach(() => {
  vi.unstubAllGlobals();
  window.history.replaceState(null, '', '/');
  resetBridge();
  resetDesignScaleForTests();
});

describe('the inline boot script', () => {
  it('runs before any style sheet or module in the page', () => {
    const head = html.slice(0, html.indexOf('</head>'));
    expect(head.indexOf('zendaro-boot')).toBeGreaterThan(0);
    expect(head).not.toMatch(/<link|<style/);
    expect(html.indexOf('zendaro-boot')).toBeLessThan(html.indexOf('type="module"'));
  });

  it.each([
    ['', null, true, 'main', 'light', false],
    ['?view=mini', 'dark', false, 'mini', 'dark', true],
    ['?view=dashboard', 'light', true, 'dashboard', 'light', false],
    ['?view=dashboard', 'auto', true, 'dashboard', 'dark', false],
    ['?view=main', 'auto', false, 'main', 'light', false],
    ['?view=main', '', true, 'main', 'light', false],
    ['?view=main', 'sepia', true, 'main', 'dark', false],
  ])('%s with stored %j (system dark %s) paints %s / %s', (search, stored, systemDark, view, theme, mini) => {
    const root = runBoot(search, stored, systemDark);
    expect(root.getAttribute('data-window-view')).toBe(view);
    expect(root.getAttribute('data-theme')).toBe(theme);
    expect(root.classList.contains('is-mini')).toBe(mini);
  });
});

describe('document marks', () => {
  it('tracks the input modality', () => {
    const stop = startInputModality();
    const root = document.documentElement;
    expect(root.dataset.input).toBe('pointer');
    for (const [init, expected] of [
      [{ key: 'Shift' }, 'pointer'],
      [{ key: 'a', ctrlKey: true }, 'pointer'],
      [{ key: 'Tab' }, 'keyboard'],
    ] as const) {
      document.dispatchEvent(new KeyboardEvent('keydown', init));
      expect(root.dataset.input).toBe(expected);
    }
    document.dispatchEvent(new Event('pointerdown'));
    expect(root.dataset.input).toBe('pointer');
    stop();
  });

  it('keeps the context menu only where text is edited', () => {
    const stop = suppressContextMenu();
    document.body.innerHTML = '<div id="plain"></div><input id="field" />';
    const fire = (id: string) => {
      const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      document.getElementById(id)!.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(fire('plain')).toBe(true);
    expect(fire('field')).toBe(false);
    stop();
  });

  it('sets exactly one platform class on html and body', () => {
    setPlatformMarks('macos');
    setPlatformMarks('linux');
    for (const el of [document.documentElement, document.body]) {
      expect(el.getAttribute('data-platform')).toBe('linux');
      expect([...el.classList].filter((c) => c.startsWith('platform-'))).toEqual(['platform-linux']);
    }
  });
});

describe('design scale', () => {
  it('zooms by the design scale over the text scale, skipping changes within 0.001', async () => {
    const host = new FakeHost('main');
    let factor: unknown = 1.25;
    host.commands.set('get_text_scale_factor', () => factor);
    await applyDesignScale();
    expect(host.windows.get('main')!.state['window.setZoom']).toBe(0.8);
    factor = 1.2505;
    await applyDesignScale();
    expect(host.ops.filter((op) => op === 'window.setZoom main')).toHaveLength(1);
    factor = -2;
    await setDesignScale(1.5);
    expect(host.windows.get('main')!.state['window.setZoom']).toBe(1.5);
  });

  it('warns when it cannot apply', async () => {
    new FakeHost('main');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await applyDesignScale();
    expect(warn).toHaveBeenCalledWith('[WINDOW] Unable to apply the design scale:', expect.any(Error));
    warn.mockRestore();
  });
});

describe('test host hooks', () => {
  afterEach(() => resetThemeForTests());

  it('reach the theme service only in the test host, whose pages carry the bridge over a WebSocket', async () => {
    const desktop = {};
    installBridge(createWebKitTransport({ postMessage: () => undefined }));
    exposeTestHostHooks(desktop);
    expect(TEST_HOST_HOOKS in desktop).toBe(false);
    installBridge(null);
    exposeTestHostHooks(desktop);
    expect(TEST_HOST_HOOKS in desktop).toBe(false);

    const page = {} as Record<string, { setThemePreference: (p: string) => string }>;
    const host = new FakeHost('main');
    exposeTestHostHooks(page);
    expect(page[TEST_HOST_HOOKS]!.setThemePreference('dark')).toBe('dark');
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    await vi.waitFor(() =>
      expect(host.sent).toContainEqual(expect.objectContaining({ kind: 'emit', event: 'theme:changed' })),
    );
  });
});

beforeEach(() => {
  document.body.innerHTML = '';
});
