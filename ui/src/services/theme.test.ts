import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import { installBridge, resetBridge } from '../platform';
import * as theme from './theme';

function fakeSystem(dark: boolean | 'none') {
  if (dark === 'none') {
    vi.stubGlobal('matchMedia', undefined);
    return;
  }
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: query.includes('dark') ? dark : false,
    addEventListener: () => undefined,
    removeEventListener: () => undefined,
  }));
}

const root = () => document.documentElement;
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  localStorage.clear();
  root().removeAttribute('data-theme');
  theme.resetThemeForTests();
});

afterEach(() => {
  theme.resetThemeForTests();
  resetBridge();
  vi.unstubAllGlobals();
});

describe('preference and resolution', () => {
  it.each([
    [null, 'light'],
    ['sepia', 'light'],
    ['dark', 'dark'],
    ['auto', 'auto'],
  ])('stored %s reads as %s', (stored, expected) => {
    if (stored !== null) localStorage.setItem('zendaro-theme', stored);
    expect(theme.getThemePreference()).toBe(expected);
  });

  it('resolves auto against the system, and light while forced, and dark when it cannot ask', () => {
    installBridge(null);
    fakeSystem(true);
    expect(theme.resolveTheme('auto')).toBe('dark');
    theme.setThemeForceLight(true);
    expect(theme.resolveTheme('auto')).toBe('light');
    theme.setThemeForceLight(false);
    fakeSystem(false);
    expect(theme.resolveTheme('auto')).toBe('light');
    fakeSystem('none');
    expect(theme.resolveTheme('auto')).toBe('dark');
    expect(theme.resolveTheme('light')).toBe('light');
  });

  it('auto on a dark system: dark in the dashboard, light on the sign-in screen of main', () => {
    installBridge(null);
    fakeSystem(true);
    localStorage.setItem('zendaro-theme', 'auto');
    theme.initTheme();
    expect(root().getAttribute('data-theme')).toBe('dark');
    const seen = vi.fn();
    const stop = theme.onThemeChange(seen);
    theme.setThemeForceLight(true);
    expect(root().getAttribute('data-theme')).toBe('light');
    expect(root().dataset.themePreference).toBe('auto');
    expect(seen).toHaveBeenCalledWith('auto', 'light');
    stop();
  });
});

describe('across windows', () => {
  it('sets, stores, tells the native window and broadcasts with its origin', async () => {
    const host = new FakeHost('dashboard');
    fakeSystem(false);
    theme.initTheme();
    await flush();
    const seen = vi.fn();
    theme.onThemeChange(seen);
    expect(theme.setThemePreference('dark')).toBe('dark');
    await flush();
    expect(localStorage.getItem('zendaro-theme')).toBe('dark');
    expect(root().getAttribute('data-theme')).toBe('dark');
    expect(host.windows.get('dashboard')!.state['window.setTheme']).toBe('dark');
    expect(host.emitted('theme:changed')).toEqual([
      { kind: 'emit', event: 'theme:changed', target: null, payload: { preference: 'dark', origin: theme.windowOrigin } },
    ]);
    // The sender hears its own broadcast through the bus and ignores it: one change, no echo.
    expect(seen).toHaveBeenCalledTimes(1);
  });

  it('adopts another window\'s change without emitting again, and ignores bad payloads', async () => {
    const host = new FakeHost('mini');
    fakeSystem(false);
    theme.initTheme();
    await flush();
    host.fire('theme:changed', { preference: 'dark', origin: 'w-other' });
    expect(root().getAttribute('data-theme')).toBe('dark');
    expect(localStorage.getItem('zendaro-theme')).toBe('dark');
    for (const bad of ['dark', { preference: 'sepia', origin: 'w-other' }, { preference: 'light', origin: theme.windowOrigin }, null]) {
      host.fire('theme:changed', bad);
    }
    expect(root().getAttribute('data-theme')).toBe('dark');
    await flush();
    expect(host.emitted()).toEqual([]);
  });
});

describe('animated change', () => {
  type Update = () => void;
  function stubTransition(behaviour: 'never' | 'throws' | 'later') {
    const pending: Update[] = [];
    const start = vi.fn((update: Update) => {
      if (behaviour === 'throws') throw new DOMException('hidden', 'InvalidStateError');
      pending.push(update);
    });
    Object.defineProperty(document, 'startViewTransition', { value: start, configurable: true });
    return { start, pending };
  }

  afterEach(() => {
    delete (document as { startViewTransition?: unknown }).startViewTransition;
    vi.useRealTimers();
  });

  it.each([
    ['never runs its update', 'never', 'dark'],
    ['throws', 'throws', 'dark'],
  ] as const)('lands the theme when the transition %s', (_label, behaviour, expected) => {
    vi.useFakeTimers();
    fakeSystem(false);
    root().setAttribute('data-theme', 'light');
    const { start } = stubTransition(behaviour);
    theme.applyTheme('dark', true);
    expect(start).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(theme.THEME_TRANSITION_FALLBACK_MS);
    expect(root().getAttribute('data-theme')).toBe(expected);
  });

  it('a late update of an earlier choice does not undo a newer one', () => {
    vi.useFakeTimers();
    fakeSystem(false);
    root().setAttribute('data-theme', 'light');
    const { pending } = stubTransition('later');
    theme.applyTheme('dark', true);
    theme.applyTheme('light', false);
    pending[0]();
    vi.advanceTimersByTime(theme.THEME_TRANSITION_FALLBACK_MS);
    expect(root().getAttribute('data-theme')).toBe('light');
  });
});

describe('account theme', () => {
  it.each([
    [null, 'dark', 'dark'],
    ['light', 'dark', 'light'],
    ['sepia', 'dark', 'dark'],
    [null, 'auto', null],
    [null, 'blue', null],
  ])('stored %s, account %s → %s', (stored, account, expected) => {
    installBridge(null);
    if (stored !== null) localStorage.setItem('zendaro-theme', stored);
    theme.adoptAccountTheme(account);
    expect(localStorage.getItem('zendaro-theme')).toBe(expected ?? stored);
  });
});
