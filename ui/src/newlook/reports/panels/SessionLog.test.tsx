import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, afterEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../../test/fakeHost';
import { resetBridge } from '../../../platform/host';
import type { AppIconProps } from '../../data/AppIcon';
import { projectRow, record } from './panelFixtures';
import { sessionNoteText, sortSessions } from './sessionLogRules';

let timeFormat = '24h';
vi.mock('../../../services/user', () => ({ useUser: () => ({ currentUser: { id: 'u', time_format: timeFormat }, loading: false }) }));

const { SessionLog } = await import('./SessionLog');

const Icon = ({ label }: AppIconProps) => <span data-icon={label} />;
const settle = () => act(async () => void (await new Promise((resolve) => setTimeout(resolve, 0))));

beforeEach(() => {
  const host = new FakeHost('dashboard');
  host.commands.set('get_projects_local', () => [projectRow('site', 'Website', '#ff0000')]);
  host.commands.set('get_clients_local', () => []);
});
afterEach(() => {
  resetBridge();
  timeFormat = '24h';
});

// Eight sessions on eight days; "s3" is the longest and the only one on the Website project.
const EIGHT = Array.from({ length: 8 }, (_, i) =>
  record({ id: `s${i}`, date: `2025-03-0${i + 1}`, duration: i === 3 ? 200 : 10 + i, title: `Task ${i}`, projectId: i === 3 ? 'site' : 'unassigned' }),
);

const rowIds = () => [...document.querySelectorAll('tr[data-session]')].map((row) => row.getAttribute('data-session'));
const search = (text: string) => fireEvent.change(screen.getByRole('searchbox', { name: 'Search sessions' }), { target: { value: text } });
const caption = () => document.querySelector('.rp-caption')!.textContent;

async function showLog(records = EIGHT) {
  render(<SessionLog records={records} icon={Icon} />);
  await settle();
}

describe('SessionLog', () => {
  it('shows the 6 newest, then all, then 6 again', async () => {
    await showLog();
    expect(rowIds()).toEqual(['s7', 's6', 's5', 's4', 's3', 's2']);
    expect(document.querySelector('.rp-table-foot')!.textContent).toContain('6 of 8 sessions');
    fireEvent.click(screen.getByRole('button', { name: 'Show all sessions' }));
    expect(rowIds()).toHaveLength(8);
    expect(document.querySelector('.rp-table-foot')!.textContent).toContain('8 of 8 sessions');
    fireEvent.click(screen.getByRole('button', { name: 'Show fewer' }));
    expect(rowIds()).toHaveLength(6);
  });

  it('sorts oldest first and longest first through its menu', async () => {
    await showLog();
    fireEvent.click(screen.getByRole('button', { name: 'Sort sessions' }));
    fireEvent.click(screen.getByRole('menuitemradio', { name: 'Oldest first' }));
    expect(rowIds()).toEqual(['s0', 's1', 's2', 's3', 's4', 's5']);
    fireEvent.click(screen.getByRole('button', { name: 'Sort sessions' }));
    fireEvent.click(screen.getByRole('menuitemradio', { name: 'Longest first' }));
    expect(rowIds()).toEqual(['s3', 's7', 's6', 's5', 's4', 's2']);
  });

  it('finds sessions by title, project name or date, case ignored, and collapses on typing', async () => {
    await showLog();
    fireEvent.click(screen.getByRole('button', { name: 'Show all sessions' }));
    search('WEBSITE');
    expect(rowIds()).toEqual(['s3']);
    expect(caption()).toBe('1 session · open a row for the details');
    search('2025-03-0');
    expect(rowIds()).toHaveLength(6);
    expect(screen.getByRole('button', { name: 'Show all sessions' })).toBeTruthy();
    search('task 5');
    expect(rowIds()).toEqual(['s5']);
    search('nothing like it');
    expect(rowIds()).toEqual([]);
    expect(screen.getByText('No sessions match this search.')).toBeTruthy();
    expect(caption()).toBe('0 sessions · open a row for the details');
  });

  it('opens one row at a time with its parts, first five apps and the rest', async () => {
    const apps = Array.from({ length: 7 }, (_, i) => ({ id: `app${i}`, name: `App ${i}`, minutes: 10 - i }));
    const records = [
      record({ id: 'a', date: '2025-03-02', duration: 90, active: 60, idle: 30, title: 'Writing', note: 'Draft the plan', apps }),
      record({ id: 'b', date: '2025-03-01', duration: 20, title: 'Reading' }),
    ];
    await showLog(records);
    const show = screen.getByRole('button', { name: 'Show details for Writing' });
    expect(show.getAttribute('title')).toBe('Show details');
    fireEvent.click(show);
    const details = screen.getByRole('region', { name: 'Details for Writing' });
    expect(details.textContent).toContain('1h active');
    expect(details.textContent).toContain('30m idle');
    expect(details.textContent).toContain('0m break');
    expect([...details.querySelectorAll('[data-icon]')].map((icon) => icon.getAttribute('data-icon'))).toEqual(['App 0', 'App 1', 'App 2', 'App 3', 'App 4']);
    expect(details.textContent).toContain('+ 2 more · 9m');
    expect(details.textContent).toContain('Draft the plan');
    expect(screen.getByRole('button', { name: 'Hide details for Writing' }).getAttribute('title')).toBe('Hide details');

    // The title opens a row too, and closes the other one.
    fireEvent.click(screen.getByRole('button', { name: 'Reading' }));
    expect(screen.queryByRole('region', { name: 'Details for Writing' })).toBeNull();
    const other = screen.getByRole('region', { name: 'Details for Reading' });
    expect(other.textContent).toContain('No app activity recorded');
    expect(other.textContent).toContain('No note added to this session.');
  });

  it('writes times in the profile format and a session without a known project as Unassigned', async () => {
    timeFormat = '12h';
    await showLog([record({ id: 'a', date: '2025-03-02', start: '13:00', duration: 30, projectId: 'gone' })]);
    const row = document.querySelector('tr[data-session="a"]')!;
    expect(row.textContent).toContain('Mar 2');
    expect(row.textContent).toContain('1:00\u20131:30 PM');
    expect(row.textContent).toContain('Unassigned');
    expect(row.textContent).toContain('100%');
  });
});

describe('session log rules', () => {
  it.each([
    [{ title: 'Writing', note: undefined }, 'No note added to this session.'],
    [{ title: 'Writing', note: '   ' }, 'No note added to this session.'],
    [{ title: 'Wrote spec', note: ' Wrote spec ' }, 'No other note on this session.'],
    [{ title: 'Chrome', note: 'Wrote spec' }, 'Wrote spec'],
  ])('note of %o reads %s', (row, text) => {
    expect(sessionNoteText(row)).toBe(text);
  });

  it('keeps equal durations in their order when sorting longest first', () => {
    const list = [record({ id: 'x', date: '2025-03-01', duration: 5 }), record({ id: 'y', date: '2025-03-02', duration: 5 }), record({ id: 'z', date: '2025-03-03', duration: 9 })];
    expect(sortSessions(list, 'duration').map((r) => r.id)).toEqual(['z', 'x', 'y']);
    expect(sortSessions(list, 'newest').map((r) => r.id)).toEqual(['z', 'y', 'x']);
  });
});
