import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { resetBridge } from '../../platform/host';
import { INITIAL_CLOCK, INITIAL_SESSION, clockStore, sessionStore } from '../data/liveStores';
import { UNASSIGNED_PROJECT, type ProjectRecord } from '../data/projectModel';
import NewLookDashboard from './NewLookDashboard';
import { CommandPalette } from './CommandPalette';
import type { PaletteCommand } from './paletteCommands';
import { dispatchNavigate, dispatchOpenDrawer } from './windowEvents';

// The Settings dialog reads the profile; the dashboard runs under the app's user provider.
vi.mock('../../services/user', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../services/user')>()),
  useUser: () => ({ currentUser: { id: 'p-1' }, loading: false, updateUserData: async () => ({ id: 'p-1' }) }),
}));

// The auto-submit follows the auth mirror, which the dashboard's provider supplies; here it only
// has to be there, once.
vi.mock('../../services/leaderboard/LeaderboardAutoSubmit', () => ({
  LeaderboardAutoSubmit: () => <span data-testid="leaderboard-auto-submit" hidden />,
}));

let host: FakeHost;

beforeEach(() => {
  host = new FakeHost('dashboard');
  host.commands.set('get_projects_local', () => [
    { id: 'p1', user_id: 'u', name: 'Writing', color: '#336699', billing_method: 'none', status: 'active', created_at: '', updated_at: '', synced: 0, sync_version: 1 },
  ]);
  for (const op of ['window.setResizable', 'window.setDecorations']) host.shellHandlers.set(op, () => null);
  sessionStore.set(INITIAL_SESSION);
  clockStore.set(INITIAL_CLOCK);
  localStorage.clear();
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => {
  resetBridge();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const ctrlK = (init: KeyboardEventInit = {}) => fireEvent.keyDown(window, { key: 'k', ctrlKey: true, ...init });
const palette = () => document.querySelector('dialog.nl-palette') as HTMLDialogElement | null;

async function mount(page = 'dashboard') {
  const view = render(<NewLookDashboard page={page} platform="linux" />);
  await act(async () => undefined);
  return view;
}

// The first mount loads the shell's modules; under a full parallel run that can take seconds.
describe('the dashboard shell', { timeout: 20000 }, () => {
  it('mounts the leaderboard auto-submit once, whatever the page', async () => {
    const { rerender } = await mount('leaderboard');
    expect(screen.getAllByTestId('leaderboard-auto-submit')).toHaveLength(1);
    rerender(<NewLookDashboard page="reports" pageRequest={1} platform="linux" />);
    expect(screen.getAllByTestId('leaderboard-auto-submit')).toHaveLength(1);
  });

  it('opens Settings on the tab a route names, and a main-window request for the same page twice navigates twice', async () => {
    const { rerender } = await mount('#/Settings/notifications/');
    const settings = document.querySelector('dialog.nl-settings') as HTMLDialogElement;
    expect(settings.open).toBe(true);
    expect(settings.dataset.tab).toBe('notifications');
    fireEvent.click(within(settings).getByRole('button', { name: 'Close settings' }));
    // The panel fades for a moment before the dialog closes.
    await waitFor(() => expect(settings.open).toBe(false));
    rerender(<NewLookDashboard page="reports" pageRequest={1} platform="linux" />);
    expect(document.querySelector('.nl-shell')?.getAttribute('data-route')).toBe('reports');
    act(() => dispatchNavigate('projects'));
    rerender(<NewLookDashboard page="reports" pageRequest={2} platform="linux" />);
    expect(document.querySelector('.nl-shell')?.getAttribute('data-route')).toBe('reports');
    expect(screen.getByRole('button', { name: 'Analytics' }).className).toContain('is-active');
  });

  it('a replace within one head keeps the page mounted; a new head remounts it', async () => {
    await mount('projects');
    const body = () => document.querySelector('.nl-page-body');
    const first = body();
    act(() => dispatchNavigate('projects/abc', { replace: true }));
    expect(body()).toBe(first);
    act(() => dispatchNavigate('calendar'));
    expect(body()).not.toBe(first);
    expect(document.querySelector('.nl-page')?.className).toContain('page-calendar');
  });

  it('a projects drawer navigates instead; the note drawer opens with its title and closes on its button', async () => {
    await mount();
    act(() => dispatchOpenDrawer('projects', { id: 'p9' }));
    expect(document.querySelector('.nl-shell')?.getAttribute('data-route')).toBe('projects/p9');
    act(() => dispatchOpenDrawer('note'));
    const drawer = document.querySelector('dialog.nl-drawer') as HTMLDialogElement;
    expect(within(drawer).getByRole('heading', { name: 'A note for today' })).toBeTruthy();
    expect((within(drawer).getByRole('button', { name: 'Save note' }) as HTMLButtonElement).disabled).toBe(true);
    vi.useFakeTimers();
    fireEvent.click(within(drawer).getByRole('button', { name: 'Close panel' }));
    act(() => vi.advanceTimersByTime(200));
    expect(document.querySelector('dialog.nl-drawer')).toBeNull();
  });

  it('Ctrl+K toggles the palette, but not under the Settings dialog or with Alt', async () => {
    await mount();
    ctrlK({ altKey: true });
    expect(palette()).toBeNull();
    ctrlK();
    expect(palette()?.open).toBe(true);
    vi.useFakeTimers();
    ctrlK();
    act(() => vi.advanceTimersByTime(120));
    expect(palette()).toBeNull();
    vi.useRealTimers();
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    ctrlK();
    expect(palette()).toBeNull();
  });

  it('the rail toggle stores its state and the top bar leaves window controls to the system', async () => {
    await mount();
    expect(document.querySelector('.nl-topbar')?.className).toContain('has-native-controls');
    expect(screen.getByText('Ctrl K')).toBeTruthy();
    const toggle = screen.getByRole('button', { name: 'Collapse navigation' });
    fireEvent.click(toggle);
    expect(localStorage.getItem('zendaro:sidebar-collapsed')).toBe('1');
    expect(screen.getByRole('button', { name: 'Expand navigation' })).toBeTruthy();
    expect(document.getElementById('navigation')?.className).not.toContain('expanded');
  });

  it('a theme choice sets the look and is saved to the account; a failed save only warns', async () => {
    const saved: string[] = [];
    render(<NewLookDashboard page="dashboard" platform="linux" saveTheme={async (theme) => void saved.push(theme)} />);
    await act(async () => undefined);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Dark theme' }));
    });
    expect(document.documentElement.dataset.theme).toBe('dark');
    expect(saved).toEqual(['dark']);
    expect(screen.getByRole('button', { name: 'Dark theme' }).getAttribute('aria-pressed')).toBe('true');
    cleanup();
    render(<NewLookDashboard page="dashboard" platform="linux" saveTheme={() => Promise.reject(new Error('offline'))} />);
    await act(async () => undefined);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Light theme' }));
    });
    expect(document.documentElement.dataset.theme).toBe('light');
    expect(vi.mocked(console.warn).mock.calls.some((c) => c[0] === '[NEW_LOOK] theme not saved to the account')).toBe(true);
  });

  it("the rail's Start tracking asks main to start on the shown project and says so", async () => {
    await mount();
    await waitFor(() => expect(sessionStore.get().projectId).toBe('p1'));
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Start tracking' }));
    });
    expect(host.emitted('tracking:request-project-switch').map((m) => [m.target, m.payload])).toEqual([['main', { source: 'dashboard', projectId: 'p1' }]]);
    expect(sessionStore.get().toast).toBe('Tracking Writing');
  });
});

describe('the command palette', () => {
  const ran: string[] = [];
  const command = (id: string, label: string, group = 'Go to'): PaletteCommand => ({ id, group, label, icon: 'folder', run: () => ran.push(id) });
  const commands = [command('home', 'Dashboard'), command('rhythm', 'Your rhythm'), command('projects', 'Projects'), command('light', 'Switch to light', 'Preferences')];

  function open() {
    const onClose = vi.fn();
    const view = render(<CommandPalette open commands={commands} platform="linux" onClose={onClose} />);
    const field = screen.getByRole('combobox', { name: 'Search commands' });
    const selected = () => screen.getAllByRole('option').find((o) => o.getAttribute('aria-selected') === 'true')?.textContent;
    return { view, onClose, field, selected };
  }

  beforeEach(() => ran.splice(0));

  it('filters by label or group, resets the selection, and runs the selection on Enter after closing', () => {
    const { field, selected, onClose } = open();
    fireEvent.change(field, { target: { value: '  RHYTHM ' } });
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['Your rhythm']);
    fireEvent.change(field, { target: { value: 'prefer' } });
    expect(selected()).toBe('Switch to light');
    fireEvent.change(field, { target: { value: 'nothing here' } });
    expect(screen.getByText('Nothing matches “nothing here”.')).toBeTruthy();
    fireEvent.change(field, { target: { value: 'rhythm' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(ran).toEqual(['rhythm']);
  });

  it('Down and Up clamp without wrapping; Escape closes; Tab stays in the field', () => {
    const { field, selected, onClose } = open();
    fireEvent.keyDown(field, { key: 'ArrowUp' });
    expect(selected()).toBe('Dashboard');
    for (let i = 0; i < 6; i += 1) fireEvent.keyDown(field, { key: 'ArrowDown' });
    expect(selected()).toBe('Switch to light');
    fireEvent.keyDown(field, { key: 'Tab' });
    expect(document.activeElement).toBe(field);
    fireEvent.keyDown(field, { key: 'Escape' });
    expect(onClose).toHaveBeenCalled();
    expect(ran).toEqual([]);
  });

  it('a pointer movement selects only when the pointer really moved', () => {
    const { selected } = open();
    const [, rhythm, projects] = screen.getAllByRole('option');
    fireEvent.mouseMove(rhythm, { clientX: 40, clientY: 80 });
    expect(selected()).toBe('Your rhythm');
    fireEvent.keyDown(screen.getByRole('combobox'), { key: 'ArrowDown' });
    expect(selected()).toBe('Projects');
    // The list scrolls under a still pointer: the same coordinates arrive over another row.
    fireEvent.mouseMove(rhythm, { clientX: 40, clientY: 80 });
    expect(selected()).toBe('Projects');
    fireEvent.mouseMove(projects, { clientX: 40, clientY: 120 });
    fireEvent.mouseMove(rhythm, { clientX: 41, clientY: 80 });
    expect(selected()).toBe('Your rhythm');
  });
});

describe('palette commands', () => {
  it('lists tracking, other active projects, pages, preferences, help, and the developer group only with the switch', async () => {
    const { paletteCommands } = await import('./paletteCommands');
    const writing = { ...UNASSIGNED_PROJECT, id: 'p1', name: 'Writing', real: true, appStatus: 'active' } as ProjectRecord;
    const other = { ...writing, id: 'p2', name: 'Research' };
    const archived = { ...writing, id: 'p3', name: 'Old', appStatus: 'archived' };
    const base = {
      platform: 'linux' as const, tracking: true, onBreak: false, project: writing, projects: [writing, other, archived], theme: 'light' as const,
      devTools: false, toggleTracking: vi.fn(), toggleBreak: vi.fn(), openNote: vi.fn(), switchProject: vi.fn(), navigate: vi.fn(), setTheme: vi.fn(), openSettings: vi.fn(),
    };
    const labels = paletteCommands(base).map((c) => `${c.group}: ${c.label}${c.hint ? ` [${c.hint}]` : ''}`);
    expect(labels).toEqual([
      'Tracking: Stop tracking Writing [Ctrl Alt Shift L]', 'Tracking: Take a break', 'Tracking: Add a note to now',
      'Switch project: Switch to Research',
      'Go to: Dashboard', 'Go to: Calendar', 'Go to: Time reports', 'Go to: Focus & productivity', 'Go to: Your rhythm', 'Go to: Projects', 'Go to: Leaderboard', 'Go to: Desktop widget',
      'Preferences: Switch to dark', 'Preferences: Settings', 'Preferences: Account settings',
      'Help: Send feedback', "Help: What's new",
    ]);
    const dev = paletteCommands({ ...base, devTools: true, tracking: false, platform: 'macos' });
    expect(dev[0].label).toBe('Start tracking Writing');
    expect(dev[0].hint).toBe('⌥ ⇧ ⌘ L');
    expect(dev.filter((c) => c.group === 'Developer').map((c) => c.label)).toEqual(['Diagnostics', 'Charts Lab', 'Zendaro Lab']);
    dev.find((c) => c.label === "What's new")!.run();
    expect(base.openSettings).toHaveBeenCalledWith('help#whats-new');
  });
});
