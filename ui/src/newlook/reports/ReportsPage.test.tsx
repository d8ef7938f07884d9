import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { resetBridge } from '../../platform/host';
import type { SessionRecord } from '../../services/timeline/sessionAdapter';
import { setProjects } from '../data/projectModel';
import type { SteadyRecords } from '../analytics/useSteadyRecords';
import { projectRow, record } from './panels/panelFixtures';

const state: { steady: SteadyRecords; user: Record<string, unknown> } = {
  steady: { records: [], ready: true, range: { start: '', end: '' }, stale: false },
  user: {},
};
vi.mock('../analytics/useSteadyRecords', () => ({ useSteadyRecords: () => state.steady }));
vi.mock('../../services/user', () => ({ useUser: () => ({ currentUser: { id: 'u', time_format: '24h', ...state.user }, loading: false }) }));
vi.mock('../home/homeModel', async (original) => ({ ...(await original<typeof import('../home/homeModel')>()), useTodayKey: () => '2025-03-09' }));

const { ReportsPage } = await import('./ReportsPage');
type ReportsExporter = import('./ReportsPage').ReportsExporter;

const WEEK = { start: '2025-03-03', end: '2025-03-09' };
const week = [
  record({ id: 'a', date: '2025-03-03', duration: 480, active: 420, projectId: 'site' }),
  record({ id: 'b', date: '2025-03-05', duration: 90, active: 60 }),
];

let host: FakeHost;
const settle = () => act(async () => void (await new Promise((resolve) => setTimeout(resolve, 0))));

async function show(records: SessionRecord[], options: { ready?: boolean; exporter?: ReportsExporter } = {}) {
  state.steady = { records, ready: options.ready ?? true, range: WEEK, stale: false };
  const say = vi.fn();
  const onProject = vi.fn();
  const exporter = vi.fn<ReportsExporter>(options.exporter ?? (async (rows) => ({ ok: true, cancelled: false, rows: rows.length })));
  render(
    <ReportsPage rangeKey="last7" onRangeChange={vi.fn()} onProject={onProject} onSession={vi.fn()} onCalendar={vi.fn()} onNavigate={vi.fn()} say={say} exporter={exporter} />,
  );
  await settle();
  return { say, onProject, exporter };
}

beforeEach(() => {
  state.user = {};
  host = new FakeHost('dashboard');
  host.commands.set('get_projects_local', () => [projectRow('site', 'Website', '#ff0000')]);
  host.commands.set('get_clients_local', () => []);
  host.commands.set('get_app_icons_dir', () => null);
  setProjects([projectRow('site', 'Website', '#ff0000')]);
});
afterEach(() => resetBridge());

describe('the Time reports page', () => {
  it('shows the summary, tiles and, with a goal, the goal days', async () => {
    state.user = { daily_goal_hours: 7.5 };
    await show(week);
    const summary = screen.getByRole('region', { name: 'Selected period summary' });
    expect(within(summary).getByText('Mar 3 \u2013 Mar 9 · Tracked time')).toBeTruthy();
    expect(within(summary).getByText('9h 30m')).toBeTruthy();
    const tiles = screen.getByRole('list', { name: 'Last 7 days: active, idle, break and sessions' });
    expect(within(tiles).getByText('1 of 7')).toBeTruthy();
    expect(within(tiles).getByText('days reached your 7.5h goal')).toBeTruthy();
    expect(screen.queryByText(/billable activity/)).toBeNull();
  });

  it('reads dashes until the records are ready', async () => {
    await show([], { ready: false });
    const tiles = screen.getByRole('list', { name: /active, idle, break and sessions/ });
    expect(within(tiles).getAllByText('\u2014')).toHaveLength(4);
    expect(document.querySelector('.rp-page')!.getAttribute('aria-busy')).toBe('true');
  });

  it.each([
    ['EUR', '\u20ac240.00', 'EUR'],
    ['NOPE', '$240.00', 'USD'],
  ])('shows the billable line in the profile currency %s', async (currency, value, code) => {
    const billed = { ...projectRow('site', 'Website', '#ff0000'), billing_method: 'hourly', rate: 30 };
    host.commands.set('get_projects_local', () => [billed]);
    setProjects([billed]);
    state.user = { currency };
    await show(week);
    expect(screen.getByText('billable activity', { exact: false }).textContent).toBe('8h billable activity');
    expect(screen.getByText(value)).toBeTruthy();
    expect(screen.getByText(`${code} · Active time at project rates`)).toBeTruthy();
  });

  it('hides every section, then offers the sections dialog from the panel', async () => {
    await show(week);
    expect(screen.getByRole('region', { name: 'Daily allocation' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Choose the sections on this page' }));
    const dialog = screen.getByRole('dialog', { name: 'Sections on this page' });
    for (const name of ['Daily allocation', 'Projects & apps', 'Active % over time', 'Session log']) {
      fireEvent.click(within(dialog).getByRole('switch', { name }));
    }
    expect(screen.queryByRole('region', { name: 'Daily allocation' })).toBeNull();
    expect(screen.queryByRole('region', { name: 'Session log' })).toBeNull();
    expect(screen.getByText('Your summary is still here.')).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Choose sections' }));
    expect(screen.getByRole('dialog', { name: 'Sections on this page' })).toBeTruthy();
  });

  it('exports the range under its file name and says how it went', async () => {
    const { say, exporter } = await show(week);
    fireEvent.click(screen.getByRole('button', { name: 'Export time report' }));
    await settle();
    expect(exporter).toHaveBeenCalledWith(week, 'zendaro-2025-03-03-2025-03-09.csv');
    expect(say).toHaveBeenLastCalledWith('Exported 2 sessions');
  });

  it.each([
    ['a cancel says nothing', async () => ({ ok: false, cancelled: true, rows: 0 }), null],
    ['a failure says so', async () => ({ ok: false, cancelled: false, rows: 0 }), 'Could not export the report'],
    ['a throw says so', async () => Promise.reject(new Error('disk')), 'Could not export the report'],
  ])('%s', async (_name, answer, text) => {
    const { say } = await show([], { exporter: answer as ReportsExporter });
    fireEvent.click(screen.getByRole('button', { name: 'Export time report' }));
    await settle();
    if (text === null) expect(say).not.toHaveBeenCalled();
    else expect(say).toHaveBeenCalledWith(text);
  });

  it("opens a project from its row and shows the latest tracked day's timeline", async () => {
    const { onProject } = await show(week);
    fireEvent.click(within(screen.getByRole('region', { name: 'Time by project' })).getByRole('button', { name: /Website/ }));
    expect(onProject).toHaveBeenCalledWith('site');
    expect(screen.getByText('Wednesday 5 Mar')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Mar 3: 8h' }));
    await settle();
    expect(screen.getByText('Monday 3 Mar')).toBeTruthy();
  });
});
