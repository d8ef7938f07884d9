import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { FakeHost } from '../test/fakeHost';
import { installBridge, resetBridge } from '../platform';
import { Root } from './Root';
import { WindowErrorBoundary } from './WindowErrorBoundary';
import { crashDetails } from '../components/CrashCard/CrashCard';
import type { BuildConfig } from '../services/buildConfig';

const configured: BuildConfig = { supabaseUrl: 'http://127.0.0.1:54321', supabaseKey: 'sb_publishable_x', downloadsUrl: 'https://example.org/dl', siteUrl: 'https://example.org', version: '9.9.9' };
const unconfigured: BuildConfig = { ...configured, supabaseUrl: '', supabaseKey: '' };
// Each view is a lazily imported chunk; the first import of one transforms its modules.
const viewLoad = { timeout: 10000 };

const settle = () => act(async () => {
  for (let i = 0; i < 10; i++) await new Promise((r) => setTimeout(r, 0));
});

// The windows' views and pages are lazy chunks: load them once up front so a render settles
// within the test's own steps.
beforeAll(async () => {
  await import('./views/MainWindow');
  await import('../pages/account/AccountScreenHost');
  await import('./views/DashboardView');
  await import('./views/MiniView');
}, 30000);

beforeEach(() => {
  vi.spyOn(console, 'info').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
  resetBridge();
  document.documentElement.className = '';
  document.body.className = '';
});

function Bomb(): never {
  throw new TypeError('cannot read the candle');
}

// Each first render loads a view's chunk; under a full parallel run that can pass the default 5 s.
describe('views', { timeout: 20000 }, () => {
  it('main shows the account door to a signed-out person and clears the launching mark in a plain browser', async () => {
    installBridge(null);
    document.documentElement.classList.add('zendaro-launching');
    const { container } = render(<Root platform="linux" config={configured} view="main" />);
    expect((await screen.findByRole('heading', { level: 1 }, viewLoad)).textContent).toBe('Let’s get you started.');
    expect(container.querySelector('[data-auth-step]')?.getAttribute('data-auth-step')).toBe('door');
    expect(document.documentElement.classList.contains('zendaro-launching')).toBe(false);
    expect(document.body.classList.contains('platform-linux')).toBe(true);
  });

  it('the dashboard shows its sign-in notice to a signed-out viewer and still reports ready', async () => {
    const host = new FakeHost('dashboard');
    render(<Root platform="linux" config={configured} view="dashboard" />);
    // The dashboard asks main who is signed in; main answers nobody.
    await waitFor(() => expect(host.emitted('zendaro:auth-mirror-pull')[0]).toMatchObject({ target: 'main' }), viewLoad);
    act(() => host.fire('zendaro:auth-mirror', { user: null, sessionStatus: 'none' }));
    expect(await screen.findByRole('heading', { name: 'Sign in to Zendaro' }, viewLoad)).toBeTruthy();
    expect(screen.getByText('Your dashboard opens after you sign in and finish setup.')).toBeTruthy();
    await settle();
    await act(async () => {
      await new Promise((r) => setTimeout(r, 400));
    });
    expect(host.emitted('dashboard:ready')).toHaveLength(1);
    expect(host.emitted('dashboard:intent-pull')[0]).toMatchObject({ target: 'main' });
    expect(document.documentElement.classList.contains('nl-dashboard')).toBe(true);
  });

  it('the widget shows nothing to a signed-out viewer but beats alive to the main window', async () => {
    const host = new FakeHost('mini');
    const { container } = render(<Root platform="linux" config={configured} view="mini" />);
    // The widget's view is a chunk of its own; its first beat comes once that has loaded.
    await waitFor(() => expect(host.emitted('widget:alive').length).toBeGreaterThan(0), viewLoad);
    // Like the dashboard, it asks main who is signed in.
    await waitFor(() => expect(host.emitted('zendaro:auth-mirror-pull')[0]).toMatchObject({ target: 'main' }), viewLoad);
    act(() => host.fire('zendaro:auth-mirror', { user: null, sessionStatus: 'none' }));
    await settle();
    expect(container.innerHTML).toBe('');
    expect(document.body.classList.contains('is-mini')).toBe(true);
    expect(host.emitted('widget:alive')[0]).toMatchObject({ target: 'main' });
  });

  it('the main window opens the dashboard when the tray asks', async () => {
    const host = new FakeHost('main');
    for (const cmd of ['repair_window_transparency', 'get_foreground_window_anchor', 'append_widget_log', 'widget_zorder_report']) host.commands.set(cmd, () => null);
    render(<Root platform="linux" config={configured} view="main" />);
    await settle();
    expect(host.listening.has('tray:open-dashboard')).toBe(true);
    host.fire('tray:open-dashboard');
    await settle();
    expect(host.windows.get('dashboard')?.options).toMatchObject({ title: 'Zendaro Dashboard', decorations: true });
    // Signed out, the main window is on the welcome screen: no widget beside it.
    expect(host.windows.has('mini')).toBe(false);
    // Let the main window's reveal finish before the host goes away.
    await act(async () => {
      await new Promise((r) => setTimeout(r, 400));
    });
  });
});

describe('main window requests', () => {
  it('takes a check-in note request and opens the workbook with its intent', async () => {
    const host = new FakeHost('main');
    for (const cmd of ['repair_window_transparency', 'get_foreground_window_anchor', 'append_widget_log', 'widget_zorder_report']) host.commands.set(cmd, () => null);
    render(<Root platform="linux" config={configured} view="main" />);
    await settle();
    const event = new CustomEvent('candle:checkin-note-request', {
      cancelable: true,
      detail: { checkinId: 'ci-7', projectId: 'p1', timeEntryId: 'e1', notedAt: '2025-03-30T10:00:00.000Z', dateLocal: '2025-03-30' },
    });
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    await settle();
    expect(host.windows.get('dashboard')?.options.url).toContain('page=workbook');
    host.fire('dashboard:intent-pull');
    await settle();
    expect(host.emitted('dashboard:intent')[0]!.payload).toMatchObject({ id: 'ci-7', kind: 'checkin-note', note: { projectId: 'p1', timeEntryId: 'e1' } });
    await act(async () => {
      await new Promise((r) => setTimeout(r, 400));
    });
  });
});

describe('a build without backend configuration', () => {
  it.each(['main', 'dashboard', 'mini'])('shows CFG-MISSING in the %s window', (view) => {
    installBridge(null);
    render(<Root platform="linux" config={unconfigured} view={view} />);
    expect(screen.getByRole('heading').textContent).toBe('This build can’t start.');
    expect(screen.getByText(/packaged without its cloud configuration/)).toBeTruthy();
    expect(screen.getByText('CFG-MISSING')).toBeTruthy();
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    fireEvent.click(screen.getByRole('button'));
    expect(open).toHaveBeenCalledWith('https://example.org/dl', '_blank', 'noopener,noreferrer');
  });
});

describe('the crash card', () => {
  it('replaces a window that failed to render, with Reload and Copy details', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    render(
      <WindowErrorBoundary scope="dashboard" version="9.9.9">
        <Bomb />
      </WindowErrorBoundary>,
    );
    expect(screen.getByRole('heading').textContent).toBe('Zendaro hit a snag.');
    expect(screen.getByText('Your tracked time is safe on this device.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Reload' })).toBeTruthy();
    expect(error).toHaveBeenCalledWith('[ERROR_BOUNDARY] dashboard crashed:', expect.any(TypeError), expect.any(String));
    vi.useFakeTimers();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Copy details' }));
    });
    expect(writeText).toHaveBeenCalledWith('Zendaro 9.9.9 · dashboard window\nTypeError: cannot read the candle');
    expect(screen.getByRole('button', { name: 'Copied' })).toBeTruthy();
    act(() => vi.advanceTimersByTime(2000));
    expect(screen.getByRole('button', { name: 'Copy details' })).toBeTruthy();
  });

  it('says so when nothing could be copied, and leaves the widget empty', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: vi.fn().mockRejectedValue(new Error('denied')) }, configurable: true });
    render(
      <WindowErrorBoundary scope="main" version="1">
        <Bomb />
      </WindowErrorBoundary>,
    );
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Copy details' }));
    });
    expect(screen.getByRole('button', { name: 'Couldn’t copy' })).toBeTruthy();
    const mini = render(
      <WindowErrorBoundary scope="mini" version="1">
        <Bomb />
      </WindowErrorBoundary>,
    );
    expect(mini.container.innerHTML).toBe('');
  });

  it('writes the details line for any thrown value', () => {
    expect(crashDetails('1.0', 'main', new Error(''))).toBe('Zendaro 1.0 · main window\nNo error message.');
    expect(crashDetails('1.0', 'main', 42)).toBe('Zendaro 1.0 · main window\nNo error message.');
  });
});
