import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../../test/fakeHost';
import { resetBridge } from '../../../platform/host';
import { dateKeyStartMs, todayKey } from '../../../services/dateKeys';
import { record } from '../../reports/panels/panelFixtures';

vi.mock('../../../services/user', () => ({
  useUser: () => ({ currentUser: { time_format: '24h', project_check_in_interval_minutes: 30 }, loading: false }),
}));

const { SessionDetails, sessionRecordOf, longestActiveMinutes } = await import('./SessionDetails');
const { AppsActivity, appsLead } = await import('./AppsActivity');

const DAY = '2026-03-10';
const MIN = 60_000;
const at = (h: number, m = 0) => new Date(dateKeyStartMs(DAY) + (h * 60 + m) * MIN).toISOString();
let host: FakeHost;
const settle = () => act(async () => void (await new Promise((resolve) => setTimeout(resolve, 0))));

beforeEach(() => {
  host = new FakeHost('dashboard');
  host.commands.set('get_clients_local', () => []);
  host.commands.set('get_projects_local', () => [{ id: 'p1', user_id: 'u', name: 'Brand Refresh', color: '#e9a45a', billing_method: 'none', status: 'active', created_at: '', updated_at: '' }]);
  host.commands.set('get_time_entries_range_local', () => []);
  host.commands.set('get_app_entries_range_local', () => []);
  host.commands.set('get_app_icons_dir_local', () => null);
  host.commands.set('get_workbook_notes_range_local', () => []);
});

afterEach(() => resetBridge());

// 09:00-11:00: 50 active, 20 idle, 50 active; eight apps.
const session = () => {
  const base = record({ id: 's1', date: DAY, start: '09:00', duration: 120, active: 100, projectId: 'p1', title: 'Figma' });
  return {
    ...base,
    idle: 20,
    segments: [
      { start: 540, minutes: 50, type: 'active' as const },
      { start: 590, minutes: 20, type: 'idle' as const },
      { start: 610, minutes: 50, type: 'active' as const },
    ],
    apps: ['Figma', 'Code', 'Slack', 'Notion', 'Mail', 'Notes', 'Music', 'Maps'].map((name, i) => ({ id: name.toLowerCase(), name, minutes: 40 - i * 5, tracked: 40 - i * 5 })),
  };
};

describe('session details', () => {
  it('show the check-in slices, the longest active stretch and the first six apps with a toggle', async () => {
    host.commands.set('get_workbook_notes_range_local', () => [
      { id: 'n1', note_time: at(9, 40), date_local: DAY, body: 'Drafted the brief', source: 'check_in', time_entry_id: 's1' },
      { id: 'n2', note_time: at(10, 50), date_local: DAY, body: '  Sent it for review ', source: 'check_in', time_entry_id: 's1' },
    ]);
    render(<SessionDetails value={session()} />);
    await settle();
    await screen.findByRole('heading', { name: 'Sent it for review' });
    expect(screen.getByText('Figma', { selector: '.nl-session-subtitle' })).toBeTruthy();
    const slices = within(screen.getByRole('region', { name: 'What you did' })).getAllByRole('listitem');
    expect(slices.map((li) => li.textContent)).toEqual(['09:10\u201309:40Drafted the brief', '10:20\u201310:50Sent it for review']);
    expect(screen.getByText('Longest active stretch 50m')).toBeTruthy();
    const apps = within(screen.getByRole('region', { name: 'Apps used' }));
    expect(apps.getAllByRole('listitem')).toHaveLength(6);
    fireEvent.click(apps.getByRole('button', { name: 'Show all 8 apps' }));
    expect(apps.getAllByRole('listitem')).toHaveLength(8);
    fireEvent.click(apps.getByRole('button', { name: 'Show fewer' }));
    expect(apps.getAllByRole('listitem')).toHaveLength(6);
  });

  it('say there is no note and no app, with the hint, for a bare session', async () => {
    // Another day: the query cache keeps the notes of the one before.
    render(<SessionDetails value={{ ...record({ id: 's2', date: '2026-03-20', duration: 30 }), title: 'Session' }} />);
    await settle();
    expect(screen.getByText('No note')).toBeTruthy();
    expect(screen.getByText('Write a line at each check-in and it shows here, with the time it covers.')).toBeTruthy();
    expect(screen.getByText('No app was in use long enough to record.')).toBeTruthy();
    expect(screen.queryByText(/Longest active stretch/)).toBeNull();
  });

  it('show only the project, title, duration and range for a value without times', () => {
    render(<SessionDetails value={{ title: 'Old entry', duration: 42, start: '09:00', end: '09:42' }} />);
    expect(screen.getByRole('heading', { name: 'Old entry' })).toBeTruthy();
    expect(screen.getByText('42m')).toBeTruthy();
    expect(screen.getByText('09:00 \u2013 09:42')).toBeTruthy();
    expect(screen.queryByText('What you did')).toBeNull();
  });

  it('normalise a partial value and measure the longest active run', () => {
    const { record: normal, timed } = sessionRecordOf({ id: 'x', startMs: Date.parse(at(9)), endMs: Date.parse(at(10)), apps: [null, { id: 'a', name: 'A', minutes: 1 }] });
    expect(timed).toBe(true);
    expect(normal).toMatchObject({ date: DAY, projectId: 'unassigned', entryId: 'x', entryType: 'work' });
    expect(normal.apps).toHaveLength(1);
    expect(longestActiveMinutes(session())).toBe(50);
  });
});

describe('application activity', () => {
  const summary = (app_name: string, productive: number, category = 'Uncategorized') => ({
    app_name, productive_time: productive, idle_time: 0, break_time: 0, duration: productive, open_count: 1, category,
  });

  it('head one app with its minutes and card every app with its caption', async () => {
    host.commands.set('get_app_entries_summary_local', () => [summary('Firefox', 3600), summary('Code', 1800, 'Development')]);
    render(<AppsActivity value={{ id: 'code', name: 'Code' }} />);
    await screen.findByText('Code · 30m active today');
    const cards = screen.getAllByRole('listitem');
    expect(cards.map((card) => card.textContent)).toEqual(["FFirefox67% of today's active time1h", expect.stringContaining('CodeDevelopment30m')]);
    expect(cards[1]!.getAttribute('aria-current')).toBe('true');
  });

  it('word the lead for all apps and for none', () => {
    expect(appsLead([], false, null)).toBe('No application activity yet today.');
    expect(appsLead([], true, null)).toBe('All applications with active time today.');
    expect(todayKey()).toMatch(/^\d{4}-\d{2}-\d{2}$/);
  });
});
