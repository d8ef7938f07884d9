import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BridgeError } from '../../platform/bridge';

const host = vi.hoisted(() => ({ desktop: false, emit: vi.fn(async () => undefined), invoke: vi.fn(async () => undefined) }));
vi.mock('../../platform', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../platform')>()),
  isDesktopHost: () => host.desktop,
  emit: host.emit,
  invoke: host.invoke,
  subscribe: () => () => undefined,
}));

const store = vi.hoisted(() => ({
  listTables: vi.fn<() => Promise<string[]>>(),
  getTableRows: vi.fn<(table: string, limit?: number) => Promise<{ columns: string[]; values: string[] }[]>>(),
}));
vi.mock('../../services/localDb/dataManagement', () => store);
vi.mock('../../services/localDb/appRules', () => ({ getAppRules: async () => [{ trigger_enabled: true }, { trigger_enabled: false }] }));
vi.mock('../../services/localDb/activity', () => ({ getActiveAppWindow: async () => ({ app_name: 'Code', exe_path: '/usr/bin/code', window_title: 'notes.md' }) }));
vi.mock('../../services/localDb/timeEntries', () => ({ getTodayTimeEntries: async () => [], getTimeEntriesRange: async () => [] }));
vi.mock('../../services/localDb/appUsage', () => ({ getAppEntriesSummary: async () => [] }));

const onboarding = vi.hoisted(() => ({ loadOnboardingProgress: vi.fn(), resetOnboardingProgress: vi.fn() }));
vi.mock('../../services/onboarding/onboardingPersistence', () => onboarding);

vi.mock('../../services/tracking/TimeTrackingProvider', () => ({
  useTimeTracking: () => ({
    isTracking: false,
    activityStatus: 'inactive',
    idleThresholdSeconds: 120,
    idleAnchorTime: 0,
    lastActivityTime: 0,
    contextSwitchesRaw: 0,
    contextSwitchesEffective: 0,
    recentActivityEvents: [],
    micHoldActive: false,
    currentEntry: null,
    liveSessionSeconds: 0,
    liveTotalSeconds: 0,
    liveProductiveSeconds: 0,
    liveIdleSeconds: 0,
    liveBreakSeconds: 0,
    liveLastTickMs: Date.now(),
    projects: [],
  }),
}));

// The overlay and the charts gallery have tests of their own; here only where they are mounted.
vi.mock('./ChartsLabPage/ChartsGallery', () => ({ ChartsGallery: () => null }));
vi.mock('./DebugOverlay/DebugOverlay', () => ({ DebugOverlay: () => <p>Debug overlay panel</p> }));

import DebugPage from './DebugPage';
import DevRoute from './DevPage';
import { TableBrowser } from './TableBrowser';
import { OnboardingInspector, RESET_NOTICE } from './OnboardingInspector';
import { POPUP_LAYOUT_KEY } from './popupLayout';

const DISABLED = 'Debug commands are disabled in release builds.';
const selector = () => screen.getByRole('combobox', { name: 'Table' }) as HTMLSelectElement;
const offered = () => Array.from(selector().options).map((o) => o.value);

beforeEach(() => {
  host.desktop = false;
  store.listTables.mockRejectedValue(new BridgeError(DISABLED));
  store.getTableRows.mockRejectedValue(new BridgeError(DISABLED));
  onboarding.loadOnboardingProgress.mockResolvedValue(null);
  onboarding.resetOnboardingProgress.mockResolvedValue(undefined);
});

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
  localStorage.clear();
  document.body.removeAttribute('style');
});

describe('DebugPage', () => {
  it('opens on the tracking debugger with only the shown panel mounted, each tab naming its panel', async () => {
    const onNavigate = vi.fn();
    render(<DebugPage onNavigate={onNavigate} />);
    const tabs = within(screen.getByRole('tablist', { name: 'Diagnostics tabs' })).getAllByRole('tab');
    expect(tabs.map((t) => [t.textContent, t.id, t.getAttribute('aria-controls'), t.getAttribute('aria-selected')])).toEqual([
      ['Tracking Debugger', 'debug-tab-tracking', 'debug-panel-tracking', 'true'],
      ['Debug Overlay', 'debug-tab-overlay', 'debug-panel-overlay', 'false'],
      ['Popup Layout', 'debug-tab-layout', 'debug-panel-layout', 'false'],
      ['Onboarding', 'debug-tab-onboarding', 'debug-panel-onboarding', 'false'],
    ]);
    expect(screen.getByText('Matrix Debugger')).toBeTruthy();
    expect(screen.getAllByRole('tabpanel').map((p) => p.id)).toEqual(['debug-panel-tracking']);

    fireEvent.click(tabs[1]);
    expect(screen.getByRole('tabpanel').id).toBe('debug-panel-overlay');
    expect(screen.getByRole('tabpanel').textContent).toBe('Debug overlay panel');
    expect(screen.queryByText('Matrix Debugger')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Back to Dashboard' }));
    expect(onNavigate).toHaveBeenCalledWith('dashboard');
  });

  it('applies and stores the popup layout record as the page opens, whatever the tab', () => {
    localStorage.setItem(POPUP_LAYOUT_KEY, JSON.stringify({ titlebarBtnRadius: 50, width: 'wide' }));
    render(<DebugPage onNavigate={() => undefined} />);
    expect(document.body.style.getPropertyValue('--tracking-titlebar-btn-radius')).toBe('32px');
    expect(document.body.style.getPropertyValue('--tracking-popup-width')).toBe('372px');
    // Loading normalises, so the record stored back is the one applied.
    expect(JSON.parse(localStorage.getItem(POPUP_LAYOUT_KEY) ?? '{}')).toMatchObject({ titlebarBtnRadius: 32, width: 372 });
  });
});

describe('DevPage', () => {
  const props = (route: string) => ({ route, page: route, navigate: vi.fn(), openDrawer: vi.fn(), openSettings: vi.fn(), say: vi.fn() });

  // Each route loads its page's chunk on first use, which a full run's loaded machine can take
  // seconds to transform: the waits and the case's limit leave room for three such loads.
  it('loads Diagnostics for "debug" and each lab for its route', async () => {
    const debug = props('debug');
    const { container, unmount } = render(<DevRoute {...debug} />);
    expect(container.querySelector('.nl-legacy')?.getAttribute('data-dev-root')).toBe('debug');
    fireEvent.click(await screen.findByRole('button', { name: 'Back to Dashboard' }, { timeout: 10_000 }));
    expect(debug.navigate).toHaveBeenCalledWith('dashboard');
    unmount();
    for (const [lab, heading] of [['charts-lab', 'Charts Lab'], ['candle-lab', 'Zendaro Lab']]) {
      const { container: frame, unmount: done } = render(<DevRoute {...props(lab)} />);
      expect(frame.querySelector('.nl-legacy')?.getAttribute('data-dev-root')).toBe(lab);
      expect(await screen.findByRole('heading', { name: heading }, { timeout: 10_000 })).toBeTruthy();
      done();
    }
  }, 40_000);
});

describe('TableBrowser', () => {
  it('with both commands refused offers only time_entries and shows "Failed to load table"', async () => {
    render(<TableBrowser />);
    expect(await screen.findByText('Failed to load table')).toBeTruthy();
    expect(offered()).toEqual(['time_entries']);
    expect(store.getTableRows).toHaveBeenCalledWith('time_entries', 100);
  });

  it('offers the listing in its order and shows an unknown table\'s first 8 columns, at most 15 rows', async () => {
    store.listTables.mockResolvedValue(['projects', 'activity_entries', 'apps', 'time_entries']);
    const keys = Array.from({ length: 12 }, (_, i) => `k${i + 1}`);
    store.getTableRows.mockImplementation(async (table) =>
      table === 'apps' ? Array.from({ length: 20 }, (_, r) => ({ columns: keys, values: keys.map((k) => `${k}-${r}`) })) : [],
    );
    render(<TableBrowser />);
    await waitFor(() => expect(offered()).toEqual(['time_entries', 'activity_entries', 'apps', 'projects']));
    expect(selector().value).toBe('time_entries');
    expect(await screen.findByText('No data for this table')).toBeTruthy();
    fireEvent.change(selector(), { target: { value: 'apps' } });
    await screen.findByText('20 rows');
    const table = screen.getByRole('table');
    expect(within(table).getAllByRole('columnheader').map((h) => h.textContent)).toEqual(keys.slice(0, 8));
    expect(within(table).getAllByRole('row')).toHaveLength(16);
  });
});

describe('PopupLayoutEditor', () => {
  it('a value typed in a row is stored, applied within its bound and announced; an emptied field changes nothing', async () => {
    host.desktop = true;
    render(<DebugPage onNavigate={() => undefined} />);
    fireEvent.click(screen.getByRole('tab', { name: 'Popup Layout' }));
    expect(screen.getByRole('heading', { name: 'Tracking Popup Editor' })).toBeTruthy();
    host.emit.mockClear();
    const radius = screen.getByRole('spinbutton', { name: 'Button radius value' });
    fireEvent.change(radius, { target: { value: '50' } });
    expect(document.body.style.getPropertyValue('--tracking-titlebar-btn-radius')).toBe('32px');
    expect(JSON.parse(localStorage.getItem(POPUP_LAYOUT_KEY) ?? '{}').titlebarBtnRadius).toBe(50);
    expect(host.emit).toHaveBeenCalledWith('tracking:layout-update', expect.objectContaining({ titlebarBtnRadius: 50 }));

    host.emit.mockClear();
    const width = screen.getByRole('spinbutton', { name: 'Width value' });
    fireEvent.change(width, { target: { value: '' } });
    expect(host.emit).not.toHaveBeenCalled();
    expect(JSON.parse(localStorage.getItem(POPUP_LAYOUT_KEY) ?? '{}').width).toBe(372);

    fireEvent.change(screen.getByRole('slider', { name: 'Width slider' }), { target: { value: '400' } });
    expect(document.body.style.getPropertyValue('--tracking-popup-width')).toBe('400px');
    fireEvent.click(screen.getByRole('checkbox', { name: 'Layout guides' }));
    expect(JSON.parse(localStorage.getItem(POPUP_LAYOUT_KEY) ?? '{}').debug).toBe(true);

    fireEvent.click(screen.getByRole('button', { name: 'Reset Defaults' }));
    expect(JSON.parse(localStorage.getItem(POPUP_LAYOUT_KEY) ?? '{}')).toMatchObject({ width: 372, titlebarBtnRadius: 15, titlebarBtnWidth: 30, debug: false });
    expect(document.body.style.getPropertyValue('--tracking-titlebar-btn-width')).toBe('30px');
  });

  it('follows another window\'s stored record', () => {
    render(<DebugPage onNavigate={() => undefined} />);
    fireEvent.click(screen.getByRole('tab', { name: 'Popup Layout' }));
    localStorage.setItem(POPUP_LAYOUT_KEY, JSON.stringify({ width: 420 }));
    act(() => {
      window.dispatchEvent(new StorageEvent('storage', { key: POPUP_LAYOUT_KEY }));
    });
    expect(screen.getByText('420px')).toBeTruthy();
  });
});

describe('OnboardingInspector', () => {
  const finished = {
    completed: true,
    current_screen: 'tracking',
    responses: [{ question_key: 'onboarding-v3', response_value: { version: 4, step: 'done' }, answered_at: '2026-03-01T10:00:00Z' }],
  };
  const stat = (name: string) => within(screen.getByLabelText('Onboarding saved state')).getByText(name).nextElementSibling?.textContent;

  it('with nothing loaded (outside the desktop shell) shows In progress, None and 0', async () => {
    render(<OnboardingInspector />);
    await waitFor(() => expect(onboarding.loadOnboardingProgress).toHaveBeenCalled());
    expect(stat('Status')).toBe('In progress');
    expect(stat('Saved screen')).toBe('None');
    expect(stat('Answers')).toBe('0');
    expect(screen.getByText('No saved onboarding answers yet.')).toBeTruthy();
  });

  it('shows a finished journey, and resets it only once confirmed', async () => {
    onboarding.loadOnboardingProgress.mockResolvedValue(finished);
    const confirm = vi.fn(() => false);
    render(<OnboardingInspector confirm={confirm} />);
    await screen.findByText('Complete');
    expect(stat('Saved screen')).toBe('tracking');
    expect(stat('Answers')).toBe('1');
    expect(screen.getByText('onboarding-v3')).toBeTruthy();
    expect(screen.getByText(/"step": "done"/)).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Reset Onboarding' }));
    expect(confirm).toHaveBeenCalledWith('Reset local onboarding progress and saved onboarding answers?');
    expect(onboarding.resetOnboardingProgress).not.toHaveBeenCalled();

    confirm.mockReturnValue(true);
    onboarding.loadOnboardingProgress.mockResolvedValue({ completed: false, current_screen: null, responses: [] });
    fireEvent.click(screen.getByRole('button', { name: 'Reset Onboarding' }));
    expect(await screen.findByText(RESET_NOTICE)).toBeTruthy();
    expect(onboarding.resetOnboardingProgress).toHaveBeenCalledTimes(1);
    expect(stat('Status')).toBe('In progress');
    expect(stat('Answers')).toBe('0');
  });

  it('names a failed load and a failed reset', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    onboarding.loadOnboardingProgress.mockRejectedValue(new BridgeError('Active profile database not initialized'));
    render(<OnboardingInspector confirm={() => true} />);
    expect(await screen.findByText('Unable to load onboarding progress.')).toBeTruthy();
    onboarding.resetOnboardingProgress.mockRejectedValue(new BridgeError('locked'));
    fireEvent.click(screen.getByRole('button', { name: 'Reset Onboarding' }));
    expect(await screen.findByText('Unable to reset onboarding progress.')).toBeTruthy();
    expect(screen.queryByText(RESET_NOTICE)).toBeNull();
  });
});
