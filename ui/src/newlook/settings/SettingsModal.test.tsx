import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SettingsModal } from './SettingsModal';

const user = vi.hoisted(() => ({
  value: {
    currentUser: null as null | Record<string, unknown>,
    loading: false,
    updateUserData: (() => Promise.resolve({})) as (id: string, changes: Record<string, unknown>) => Promise<unknown>,
  },
}));
vi.mock('../../services/user', () => ({ useUser: () => user.value }));
const updater = vi.hoisted(() => ({
  state: { phase: 'idle' } as { phase: string; version?: string },
  check: (() => Promise.resolve(true)) as () => Promise<boolean>,
  restart: (() => Promise.resolve(true)) as () => Promise<boolean>,
}));
vi.mock('../../services/updater', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../services/updater')>()),
  getAppVersion: () => Promise.resolve('0.4.1'),
  useUpdateStatus: () => updater.state,
  requestUpdateCheck: () => updater.check(),
  requestUpdateRestart: () => updater.restart(),
}));

// The Autopilot editor has its own tests; here it would only reach for a desktop host.
vi.mock('./tabs/AutopilotSection', () => ({ AutopilotSection: () => null }));

let writes: Array<Record<string, unknown>>;

async function open(initialTab: string, profile: Record<string, unknown> = { id: 'p-1' }) {
  user.value.currentUser = profile;
  const view = render(<SettingsModal open initialTab={initialTab} onClose={vi.fn()} />);
  await act(async () => undefined);
  return view;
}

beforeEach(() => {
  writes = [];
  user.value.updateUserData = vi.fn(async (_id: string, changes: Record<string, unknown>) => {
    writes.push(changes);
    return {};
  });
  (globalThis as { __ZENDARO__?: unknown }).__ZENDARO__ = { platform: 'linux' };
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  window.localStorage.clear();
  delete (globalThis as { __ZENDARO__?: unknown }).__ZENDARO__;
});

describe('SettingsModal', () => {
  it('draws nothing while closed', () => {
    user.value.currentUser = { id: 'p-1' };
    const { container } = render(<SettingsModal open={false} onClose={vi.fn()} />);
    expect(container.innerHTML).toBe('');
  });

  it('opens on the tab an address names, focuses Close, and shows the version and the tab caption', async () => {
    await open('Privacy');
    expect((screen.getByRole('tab', { name: 'Tracking' })).getAttribute('aria-selected')).toBe('true');
    expect(screen.getByRole('heading', { name: 'Tracking' })).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Close settings' }));
    expect(screen.getByText('Zendaro 0.4.1')).toBeTruthy();
    expect(screen.getByText('Private beta')).toBeTruthy();
    expect(screen.getByText('Changes save as you make them.')).toBeTruthy();
  });

  it('arrow keys wrap through the tabs, Home and End jump, and the chosen tab takes the focus', async () => {
    await open('general');
    const list = screen.getByRole('tablist');
    const cases: Array<[string, string]> = [
      ['ArrowUp', 'Help'],
      ['ArrowDown', 'General'],
      ['ArrowRight', 'Tracking'],
      ['End', 'Help'],
      ['ArrowLeft', 'Account'],
      ['Home', 'General'],
    ];
    for (const [key, expected] of cases) {
      fireEvent.keyDown(list, { key });
      const tab = screen.getByRole('tab', { name: expected });
      expect(tab.getAttribute('aria-selected'), key).toBe('true');
      expect(document.activeElement, key).toBe(tab);
    }
  });

  it('a saved switch shows Saved in the footer, then the caption again', async () => {
    vi.useFakeTimers();
    await open('appearance');
    expect(screen.getByText('Your theme reaches every Zendaro window, and your account remembers it.')).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'General' }));
    fireEvent.click(screen.getByRole('switch', { name: 'Crash reports' }));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(writes).toEqual([{ crash_reporting: false }]);
    expect(screen.getByText('Saved')).toBeTruthy();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2000);
    });
    expect(screen.queryByText('Saved')).toBeNull();
  });

  it('shows the Linux texts: the tray row and the unsupported voice switch', async () => {
    await open('general');
    expect(screen.getByRole('switch', { name: 'Show in the tray' })).toBeTruthy();
    expect(screen.getByText('Follows Linux.')).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'Tracking' }));
    const voice = screen.getByRole('switch', { name: 'Count voice & calls as activity' });
    expect((voice as HTMLButtonElement).disabled).toBe(true);
    expect(
      screen.getByText('Not available on Linux yet. Zendaro only checks whether the mic is busy — never what you say or which app.'),
    ).toBeTruthy();
  });

  it('with notifications off every reminder switch is disabled but keeps its value', async () => {
    await open('notifications', { id: 'p-1', notifications_enabled: false, goal_pacing_alert_enabled: true, weekly_report_enabled: true, dnd_enabled: false });
    const master = screen.getByRole('switch', { name: 'Notifications' });
    expect((master as HTMLButtonElement).disabled).toBe(false);
    const reminders = screen.getAllByRole('switch').filter((node) => node !== master);
    expect(reminders.length).toBeGreaterThan(10);
    for (const node of reminders) expect((node as HTMLButtonElement).disabled, node.getAttribute('aria-label') ?? '').toBe(true);
    expect((screen.getByRole('switch', { name: 'Behind pace today' })).getAttribute('aria-checked')).toBe('true');
    expect((screen.getByRole('switch', { name: 'Weekly report' })).getAttribute('aria-checked')).toBe('true');
    expect((screen.getByRole('button', { name: 'Increase Check-in interval' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('combobox', { name: 'Quiet hours start' }) as HTMLSelectElement).disabled).toBe(true);
    fireEvent.click(master);
    await act(async () => undefined);
    expect(writes).toEqual([{ notifications_enabled: true }]);
    expect((screen.getByRole('switch', { name: 'Behind pace today' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('the work window: the end handle stops at 23:30 and day buttons write the schedule', async () => {
    await open('tracking', { id: 'p-1', time_format: '24h' });
    const end = screen.getByRole('slider', { name: 'End time' });
    for (let i = 0; i < 20; i += 1) fireEvent.keyDown(end, { key: 'ArrowRight' });
    expect((end).getAttribute('aria-valuetext')).toBe('23:30');
    expect(screen.getByRole('group', { name: 'Work window 09:00 to 23:30' })).toBeTruthy();
    const days = within(screen.getByText('Work days').closest('.prefs-row') as HTMLElement);
    fireEvent.click(days.getByRole('button', { name: 'Saturday' }));
    await act(async () => undefined);
    const scheduleWrite = writes.find((patch) => 'work_schedule' in patch && !('daily_goal_hours' in patch)) as {
      work_schedule: Record<string, unknown>;
    };
    expect(scheduleWrite.work_schedule.saturday).toEqual({ enabled: true, start: '09:00', end: '23:30' });
  });

  it('Help: the update row reads the version and platform, checks, and offers Restart once an update is ready', async () => {
    updater.state = { phase: 'idle' };
    updater.check = vi.fn(async () => true);
    updater.restart = vi.fn(async () => true);
    const view = await open('about');
    expect(screen.getByRole('tab', { name: 'Help' }).getAttribute('aria-selected')).toBe('true');
    expect(screen.getByText('Zendaro 0.4.1 · Linux')).toBeTruthy();
    expect(screen.getByText('Feedback goes to the board with your version attached.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Check now' }));
    expect(updater.check).toHaveBeenCalledTimes(1);
    updater.state = { phase: 'ready', version: '0.5.0' };
    view.rerender(<SettingsModal open initialTab="help" onClose={vi.fn()} />);
    fireEvent.click(screen.getByRole('button', { name: 'Restart' }));
    expect(updater.restart).toHaveBeenCalledTimes(1);
  });

  it('Help diagnostics shows short ids and the onboarding state on demand', async () => {
    updater.state = { phase: 'idle' };
    await open('diagnostics', { id: 'aaaaaaaa-bbbb-cccc-dddd-eeeeeeee1234', auth_user_id: null, onboarding_completed: true });
    expect(screen.queryByText('Not linked')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Show' }));
    expect(screen.getByText('aaaaaaaa...1234')).toBeTruthy();
    expect(screen.getByText('Not linked')).toBeTruthy();
    expect(screen.getByText('Complete')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Hide' }));
    expect(screen.queryByText('Complete')).toBeNull();
  });

  it('Help: Terms opens the in-app legal reader', async () => {
    updater.state = { phase: 'idle' };
    await open('updates');
    expect(screen.queryAllByRole('region')).toHaveLength(0);
    fireEvent.click(screen.getByRole('button', { name: 'Terms' }));
    await act(async () => undefined);
    expect(screen.getAllByRole('region').length).toBeGreaterThan(0);
  });

  it('the feedback address opens Help with the form’s first field focused', async () => {
    updater.state = { phase: 'idle' };
    await open('support');
    expect(screen.getByRole('tab', { name: 'Help' }).getAttribute('aria-selected')).toBe('true');
    expect(document.activeElement).toBe(screen.getByLabelText('Title'));
  });
});
