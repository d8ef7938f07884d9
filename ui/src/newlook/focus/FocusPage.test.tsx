import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { conceptScore, type ConceptScore } from '../../services/insights';
import type { AppEntry } from '../../services/localDb/appUsage';
import { dateKeyList } from '../../services/dateKeys';
import type { AppIconProps } from '../data/AppIcon';
import { record } from '../reports/panels/panelFixtures';
import type { FocusPeriod } from './focusPeriodData';

const state: { period: (FocusPeriod & { preset: { key: string } }) | null } = { period: null };
vi.mock('./focusPeriodData', async (original) => ({
  ...(await original<typeof import('./focusPeriodData')>()),
  useFocusPeriodData: () => state.period,
}));
vi.mock('../../services/user', () => ({ useUser: () => ({ currentUser: { id: 'u', time_format: '24h', daily_goal_hours: 7.5 }, loading: false }) }));

const { FocusPage } = await import('./FocusPage');
const { focusPeriodData, focusScoreOf } = await import('./focusPeriodData');
const { trendX, trendY, trendPoints, trendLine, contextTrace } = await import('./focusModel');

const Icon = ({ label }: AppIconProps) => <span data-icon={label} />;
const MONTH = { start: '2025-02-10', end: '2025-03-09' }; // 28 days, Monday to Sunday
const TODAY = { start: '2025-03-09', end: '2025-03-09' };

const row = (n: number, date: string, at: string, app: string, project = 'p1'): AppEntry =>
  ({ id: `r${n}`, user_id: 'u', time_entry_id: 'e1', app_name: app, project_id: project, start_time: new Date(`${date}T${at}:00`).toISOString() }) as AppEntry;

function show(range: typeof MONTH, data: ConceptScore, extra: Partial<FocusPeriod> = {}) {
  state.period = { data, range, ready: true, stale: false, preset: { key: range === TODAY ? 'today' : 'last28' }, ...extra };
  const onReports = vi.fn();
  render(<FocusPage rangeKey="last28" onRangeChange={vi.fn()} icon={Icon} onReports={onReports} onCalendar={vi.fn()} onNavigate={vi.fn()} />);
  return { onReports };
}

const sixDays = ['2025-02-10', '2025-02-12', '2025-02-17', '2025-02-25', '2025-03-03', '2025-03-05'];
const sixRecords = sixDays.map((date, i) => record({ id: `s${i}`, date, duration: 60 * (i + 1), active: 50 + i * 10 }));

describe('the productivity card', () => {
  it('shows "One day in view" for a one-day range', () => {
    show(TODAY, conceptScore(TODAY, [record({ id: 'a', date: TODAY.start, duration: 120 })], { goalMinutes: 450 }));
    expect(screen.getByText('One day in view')).toBeTruthy();
    expect(screen.queryByRole('img', { name: 'Concept score over the selected period' })).toBeNull();
  });

  it('averages the 6 tracked days of 28, skips the untracked in the line and counts them in the heading', () => {
    const data = conceptScore(MONTH, sixRecords, { goalMinutes: 450 });
    const scores = data.days.filter((day) => day.score !== null).map((day) => day.score!);
    expect(scores).toHaveLength(6);
    expect(data.score).toBe(Math.round(scores.reduce((a, b) => a + b, 0) / 6));
    show(MONTH, data);
    expect(screen.getByRole('img', { name: `Concept productivity score ${data.score} out of 100` })).toBeTruthy();
    expect(screen.getByText(/Your productivity rhythm · 6 tracked days/)).toBeTruthy();
    const chart = screen.getByRole('img', { name: 'Concept score over the selected period' });
    expect(chart.querySelector('polyline')!.getAttribute('points')!.split(' ')).toHaveLength(6);
    expect(chart.querySelectorAll('circle')).toHaveLength(6);
    expect(within(chart).getByRole('img', { name: '11 Feb: No tracked time' })).toBeTruthy();
    expect(within(chart).getByRole('img', { name: `10 Feb: score ${scores[0]}` })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'How this concept score works' }));
    expect(screen.getByText(/Your inputs: your 7\.5-hour goal per tracked day/)).toBeTruthy();
  });

  it('places day i of n at x = 10 + i/(n-1)*480 and a score at y = 4 + (100 - score)/100*90', () => {
    expect([trendX(0, 28), trendX(27, 28), trendX(9, 28)]).toEqual([10, 490, 10 + (9 / 27) * 480]);
    expect(trendX(0, 1)).toBe(250);
    expect([trendY(100), trendY(50), trendY(0)]).toEqual([4, 49, 94]);
    const points = trendPoints([
      { date: 'a', score: 100 },
      { date: 'b', score: null },
      { date: 'c', score: 0 },
    ]);
    expect(points.map((p) => [p.x, p.y])).toEqual([[10, 4], [250, null], [490, 94]]);
    expect(trendLine(points)).toBe('10,4 490,94');
  });
});

describe('the peak card', () => {
  it('wraps a window that starts at 23:00 round midnight, and waits for three days', () => {
    const late = ['2025-03-03', '2025-03-04', '2025-03-05'].flatMap((date, i) => [
      record({ id: `l${i}`, date, start: '23:00', duration: 60 }),
      record({ id: `m${i}`, date, start: '00:00', duration: 60 }),
    ]);
    show(MONTH, conceptScore(MONTH, late, { appRows: [] }));
    expect(screen.getByText('23:00\u201301:00')).toBeTruthy();
    cleanup();
    show(MONTH, conceptScore(MONTH, late.slice(0, 4), { appRows: [] }));
    expect(screen.getByText('Still taking shape')).toBeTruthy();
  });
});

describe('the context card', () => {
  const day = '2025-03-05';
  const twelve = Array.from({ length: 12 }, (_, i) => row(i, day, `${String(9 + i).padStart(2, '0')}:00`, i % 2 === 0 ? 'Code' : 'Terminal'));
  const records = [record({ id: 'e1', date: day, start: '08:30', duration: 800 })];

  it('sums up the visits before the last 7 of the latest day', () => {
    const data = conceptScore(MONTH, records, { appRows: twelve });
    expect(contextTrace(data.latestTrace).earlier).toBe('5 earlier visits that day');
    show(MONTH, data);
    fireEvent.click(screen.getByRole('button', { name: /^Context timeline · 5 Mar/ }));
    expect(screen.getByText('5 earlier visits that day')).toBeTruthy();
    expect(screen.getAllByText('Supporting handoff')).toHaveLength(7);
    expect(screen.getByText('Code → Terminal')).toBeTruthy();
  });

  it('reads dashes before the app rows and an empty period once they are in', () => {
    show(MONTH, conceptScore(MONTH, records, { appRows: null }));
    const card = screen.getByRole('region', { name: 'Context switching' });
    expect(within(card).getAllByText('\u2014')).toHaveLength(2);
    expect(within(card).getByText('Reading your app visits…')).toBeTruthy();
  });

  it('says there are no handoffs in an empty period', () => {
    show(MONTH, conceptScore(MONTH, [], { appRows: [] }));
    const card = screen.getByRole('region', { name: 'Context switching' });
    expect(within(card).getByText('No app handoffs in this period yet')).toBeTruthy();
    fireEvent.click(within(card).getByRole('button', { name: 'Context timeline' }));
    expect(within(card).getByText('No app visits in this period yet.')).toBeTruthy();
  });
});

describe('the focus heatmap', () => {
  it('starts on Monday 09:00; End moves to 23:00 on the same weekday and the arrows stop at the edges', () => {
    show(MONTH, conceptScore(MONTH, sixRecords, { appRows: [] }));
    const grid = screen.getByRole('group', { name: 'Focus heatmap' });
    const focusable = () => [...grid.querySelectorAll('button')].filter((cell) => cell.tabIndex === 0);
    expect(focusable().map((cell) => cell.getAttribute('aria-label'))).toEqual([expect.stringMatching(/^Mon, 09:00: /)]);
    act(() => focusable()[0]!.focus());
    const press = (key: string) => fireEvent.keyDown(document.activeElement!, { key });
    press('ArrowDown');
    press('ArrowDown');
    expect(document.activeElement!.getAttribute('aria-label')).toMatch(/^Wed, 09:00: /);
    press('End');
    expect(document.activeElement!.getAttribute('aria-label')).toMatch(/^Wed, 23:00: /);
    press('ArrowRight');
    expect(document.activeElement!.getAttribute('aria-label')).toMatch(/^Wed, 23:00: /);
    for (let i = 0; i < 9; i += 1) press('ArrowUp');
    expect(document.activeElement!.getAttribute('aria-label')).toMatch(/^Mon, 23:00: /);
    press('Home');
    press('ArrowLeft');
    expect(document.activeElement!.getAttribute('aria-label')).toMatch(/^Mon, 00:00: /);
    expect(focusable()).toHaveLength(1);
    expect(screen.getByText(/^Mon, 00:00: \d+ active minutes per hour on average$/, { selector: 'span' })).toBeTruthy();
  });
});

describe('focusPeriodData', () => {
  const last7 = { start: '2025-03-03', end: '2025-03-09' };
  const records = [record({ id: 'a', date: '2025-03-04', duration: 90 })];
  const base = { records, wantVisits: true, goalMinutes: 480 };

  it('keeps the last complete figures, marked stale, while another range loads', () => {
    const memory = { current: null };
    const first = { ...base, range: last7, recordsRange: last7, ready: true, stale: false, rows: [] };
    const done = focusPeriodData(first, memory, focusScoreOf(first));
    expect(done).toMatchObject({ range: last7, ready: true, stale: false });
    // The new range's records are not in: the held ones answer, stale.
    const loading = { ...base, range: MONTH, recordsRange: last7, ready: true, stale: true, rows: null };
    const held = focusPeriodData(loading, memory, focusScoreOf(loading));
    expect(held).toMatchObject({ range: last7, ready: true, stale: true });
    expect(held.data).toBe(done.data);
    // Records in, rows not yet: still the held figures.
    const rowsPending = { ...base, range: MONTH, recordsRange: MONTH, ready: true, stale: false, rows: null };
    expect(focusPeriodData(rowsPending, memory, focusScoreOf(rowsPending)).range).toBe(last7);
    const complete = { ...rowsPending, rows: [] };
    expect(focusPeriodData(complete, memory, focusScoreOf(complete))).toMatchObject({ range: MONTH, stale: false });
  });

  it('is not ready before anything arrives and leaves the rows out while stale', () => {
    const nothing = { ...base, records: [], range: last7, recordsRange: last7, ready: false, stale: false, rows: null };
    expect(focusPeriodData(nothing, { current: null }, focusScoreOf(nothing))).toMatchObject({ ready: false, stale: false });
    const stale = { ...base, range: MONTH, recordsRange: last7, ready: true, stale: true, rows: [] };
    expect(focusScoreOf(stale).hasVisits).toBe(false);
    expect(dateKeyList(MONTH.start, MONTH.end)).toHaveLength(28);
  });
});

beforeEach(() => {
  state.period = null;
});
