import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../../test/fakeHost';
import { resetBridge } from '../../../platform/host';
import { addDaysToKey, todayKey } from '../../../services/dateKeys';
import { INITIAL_CLOCK, INITIAL_SESSION, clockStore, sessionStore } from '../../data/liveStores';
import { dispatchNavigate } from '../../shell/windowEvents';
import { weekOf } from './calendarState';

vi.mock('../../../services/user', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../../services/user')>()),
  useUser: () => ({ currentUser: { id: 'p-1', time_format: '24h', work_schedule: null }, loading: false, updateUserData: async () => ({ id: 'p-1' }) }),
}));

// The shell's hourly leaderboard submit reads the signed-in account, which this page does not need.
vi.mock('../../../services/leaderboard/LeaderboardAutoSubmit', () => ({ LeaderboardAutoSubmit: () => null }));

const { default: NewLookDashboard } = await import('../../shell/NewLookDashboard');

const today = todayKey();
const iso = (day: string, hhmm: string) => new Date(`${day}T${hhmm}:00`).toISOString();
let host: FakeHost;
// Under a full parallel run the page's lazy modules can take seconds to load.
const LATE = { timeout: 10_000 };

beforeEach(() => {
  host = new FakeHost('dashboard');
  host.commands.set('get_projects_local', () => [
    { id: 'p1', user_id: 'u', name: 'Writing', color: '#809de0', billing_method: 'none', status: 'active', created_at: '', updated_at: '', synced: 0, sync_version: 1 },
  ]);
  host.commands.set('get_clients_local', () => []);
  host.commands.set('get_app_icons_dir_local', () => null);
  host.commands.set('get_app_entries_range_local', () => []);
  host.commands.set('get_workbook_notes_range_local', () => []);
  host.commands.set('get_tasks_local', () => []);
  host.commands.set('get_plan_blocks_range_local', () => []);
  host.commands.set('get_time_entries_range_local', (args) => {
    const { startDate, endDate } = args as { startDate: string; endDate: string };
    if (today < startDate || today > endDate) return [];
    return [
      {
        id: 'e1', user_id: 'u', project_id: 'p1', entry_type: 'work', date_local: today, start_time: iso(today, '10:00'), end_time: iso(today, '11:00'),
        duration: 3600, productive_time: 3600, idle_time: 0, break_time: 0, is_active: 0, note: 'Chapter two',
      },
    ];
  });
  for (const op of ['window.setResizable', 'window.setDecorations']) host.shellHandlers.set(op, () => null);
  sessionStore.set(INITIAL_SESSION);
  clockStore.set(INITIAL_CLOCK);
  localStorage.clear();
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => {
  resetBridge();
  vi.restoreAllMocks();
});

async function mount() {
  render(<NewLookDashboard page="calendar" platform="linux" />);
  await screen.findByRole('region', { name: 'Calendar timesheet' }, LATE);
  await screen.findByRole('button', { name: /^Chapter two, Writing, / }, LATE);
}

const picker = () => screen.getByRole('button', { name: 'Calendar date' });
const view = (name: string) => within(screen.getByRole('group', { name: 'Calendar view' })).getByRole('button', { name });
const dayMonth = (key: string) => new Date(`${key}T12:00:00`).toLocaleDateString('en-GB', { day: 'numeric', month: 'short' }).replace('Sept', 'Sep');

describe('the Calendar page', { timeout: 20000 }, () => {
  it('shows the day, moves by weeks in Week view, offers Today only off today, and a lane head opens its day', async () => {
    await mount();
    expect(screen.getByRole('heading', { name: 'Calendar' })).toBeTruthy();
    expect(view('Day').getAttribute('aria-pressed')).toBe('true');
    expect(screen.queryByRole('button', { name: 'Today' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Previous day' })).toBeTruthy();

    fireEvent.click(view('Week'));
    const week = weekOf(today);
    expect(picker().textContent).toContain(`${dayMonth(week[0]!)} – ${dayMonth(week[6]!)}`);
    expect(screen.getByRole('region', { name: /^Week calendar, / })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Next week' }));
    const next = weekOf(addDaysToKey(today, 7));
    await waitFor(() => expect(picker().textContent).toContain(`${dayMonth(next[0]!)} – ${dayMonth(next[6]!)}`), LATE);
    expect(screen.getByRole('button', { name: 'Today' })).toBeTruthy();
    await waitFor(() => expect(screen.queryByRole('button', { name: /^Chapter two/ })).toBeNull(), LATE);
    fireEvent.click(screen.getByRole('button', { name: 'Previous week' }));
    await screen.findByRole('button', { name: /^Chapter two, Writing, / }, LATE);
    expect(screen.queryByRole('button', { name: 'Today' })).toBeNull();

    const other = week.find((d) => d !== today)!;
    fireEvent.click(screen.getByRole('button', { name: `Show ${dayMonth(other)}` }));
    expect(view('Day').getAttribute('aria-pressed')).toBe('true');
    // An empty past day shows its empty state; a later one the grid, to plan on.
    if (other < today) expect(screen.getByRole('heading', { name: 'Nothing tracked on this day' })).toBeTruthy();
    else expect(screen.getByRole('region', { name: /^Day calendar, / })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Today' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Today' }));
    await screen.findByRole('button', { name: /^Chapter two, Writing, / }, LATE);

    fireEvent.click(view('List'));
    expect(await screen.findByRole('button', { name: 'Open Chapter two' }, LATE)).toBeTruthy();
  });

  it('keeps its state across calendar/edit and starts afresh after another page', async () => {
    await mount();
    fireEvent.click(view('Week'));
    fireEvent.click(screen.getByRole('button', { name: 'Next week' }));
    act(() => dispatchNavigate('calendar/edit'));
    await waitFor(() => expect(screen.queryByRole('region', { name: 'Calendar timesheet' })).toBeNull(), LATE);
    act(() => dispatchNavigate('calendar'));
    await screen.findByRole('region', { name: 'Calendar timesheet' }, LATE);
    expect(view('Week').getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByRole('button', { name: 'Today' })).toBeTruthy();

    act(() => dispatchNavigate('reports'));
    await waitFor(() => expect(screen.queryByRole('region', { name: 'Calendar timesheet' })).toBeNull(), LATE);
    act(() => dispatchNavigate('calendar'));
    await screen.findByRole('region', { name: 'Calendar timesheet' }, LATE);
    expect(view('Day').getAttribute('aria-pressed')).toBe('true');
    expect(screen.queryByRole('button', { name: 'Today' })).toBeNull();
  });
});
