import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { resetBridge } from '../../platform/host';
import { dateKeyStartMs } from '../../services/dateKeys';
import { setBillingSettings, setProjects } from '../data/projectModel';
import { projectRow, record } from './panels/panelFixtures';

vi.mock('../../services/user', () => ({ useUser: () => ({ currentUser: { id: 'u', time_format: '24h' }, loading: false }) }));

const { reportFigures, reportMetrics, reportGoalMinutes, dayToShow, pastDayNowMs, reportFileName, exportOutcomeText } = await import('./reportModel');
const { TimeByProject, projectTimes } = await import('./panels/TimeByProject');

const WEEK = { start: '2025-03-03', end: '2025-03-09' };
const DAY = { start: '2025-03-05', end: '2025-03-05' };
const week = [
  record({ id: 'a', date: '2025-03-03', duration: 480, active: 420, projectId: 'site' }),
  record({ id: 'b', date: '2025-03-04', duration: 450, active: 400 }),
  record({ id: 'c', date: '2025-03-05', duration: 500, active: 30 }),
  record({ id: 'd', date: '2025-03-06', duration: 60, active: 40 }),
];

const values = (items: ReturnType<typeof reportMetrics>) => items.map((item) => [item.label, item.value, item.caption]);

describe('report figures and tiles', () => {
  beforeEach(() => {
    setProjects([]);
    setBillingSettings({ billIdle: true });
  });

  it('shows four tiles without a goal and a fifth with one', () => {
    const figures = reportFigures(week, WEEK, null);
    expect(figures.goalDays).toBeNull();
    expect(figures.days).toBe(7);
    expect(reportMetrics(figures, 'Last 7 days', null).map((item) => item.label)).toEqual(['Active', 'Idle', 'Break', 'Sessions']);
    const goal = reportGoalMinutes(7.5)!;
    const tiles = reportMetrics(reportFigures(week, WEEK, goal), 'Last 7 days', goal);
    expect(tiles[4]).toMatchObject({ label: 'Goal days', value: '3 of 7', caption: 'days reached your 7.5h goal' });
    expect(tiles[0]).toMatchObject({ value: '14h 50m', caption: '60% of tracked time', trendLabel: 'Daily trend, last 7 days' });
    expect(tiles[3]).toMatchObject({ value: '4', caption: '13h 40m in sessions of 45m or more' });
  });

  it('has no goal for an unset or zero goal, and reads "8h" for eight hours', () => {
    expect(reportGoalMinutes(undefined)).toBeNull();
    expect(reportGoalMinutes(0)).toBeNull();
    expect(reportGoalMinutes(Number.NaN)).toBeNull();
    const tiles = reportMetrics(reportFigures(week, WEEK, 480), 'This week', 480);
    expect(tiles[4]).toMatchObject({ value: '2 of 7', caption: 'days reached your 8h goal' });
  });

  it('reads dashes with blank captions and no trends until ready', () => {
    const tiles = reportMetrics(null, 'Last 7 days', 450);
    expect(values(tiles)).toEqual([
      ['Active', '\u2014', ''], ['Idle', '\u2014', ''], ['Break', '\u2014', ''], ['Sessions', '\u2014', ''], ['Goal days', '\u2014', ''],
    ]);
    expect(tiles.some((tile) => tile.trend)).toBe(false);
  });

  it('draws no trend for one day and captions an empty period', () => {
    const oneDay = reportMetrics(reportFigures(week, DAY, null), 'Today', null);
    expect(oneDay.some((tile) => tile.trend)).toBe(false);
    const empty = reportMetrics(reportFigures([], WEEK, null), 'Last 7 days', null);
    expect(values(empty)).toEqual([
      ['Active', '0m', 'Nothing tracked in this period'],
      ['Idle', '0m', 'Nothing tracked in this period'],
      ['Break', '0m', 'Nothing tracked in this period'],
      ['Sessions', '0', 'No sessions in this period'],
    ]);
    const short = reportMetrics(reportFigures([record({ id: 's', date: '2025-03-04', duration: 30 })], WEEK, null), 'x', null);
    expect(short[3]!.caption).toBe('No session reached 45m active yet');
  });

  it('counts non-finite figures as 0', () => {
    const broken = { ...record({ id: 'x', date: '2025-03-04', duration: 60 }), duration: Number.NaN, idle: Number.POSITIVE_INFINITY };
    const figures = reportFigures([broken, week[0]!], WEEK, null);
    expect(figures.total).toBe(480);
    expect(figures.idle).toBe(60);
  });

  it('has billable minutes only from billed projects', () => {
    expect(reportFigures(week, WEEK, null).billable).toBe(0);
    setProjects([{ ...projectRow('site', 'Website', '#f00'), billing_method: 'hourly', rate: 60 }]);
    const figures = reportFigures(week, WEEK, null);
    expect(figures.billable).toBe(480);
    expect(figures.earnings).toBe(480);
  });
});

describe('the day whose timeline shows', () => {
  it('is the selected day in range, else the latest tracked day, else none', () => {
    expect(dayToShow('2025-03-04', WEEK, week)).toBe('2025-03-04');
    expect(dayToShow('2025-02-01', WEEK, week)).toBe('2025-03-06');
    expect(dayToShow(null, WEEK, [...week, record({ id: 'z', date: '2025-03-08', duration: 0 })])).toBe('2025-03-06');
    expect(dayToShow(null, WEEK, [])).toBeNull();
  });

  it("fixes a past day's now at its latest end, else at 23:59:59", () => {
    expect(pastDayNowMs('2025-03-03', week)).toBe(dateKeyStartMs('2025-03-03') + (9 * 60 + 480) * 60_000);
    expect(pastDayNowMs('2025-03-08', week)).toBe(dateKeyStartMs('2025-03-08') + 86_399_000);
  });
});

describe('the export', () => {
  it('names the file by the range and says what happened', () => {
    expect(reportFileName({ start: '2026-01-05', end: '2026-01-11' })).toBe('zendaro-2026-01-05-2026-01-11.csv');
    expect(reportFileName({ start: '../x', end: '2026-01-11' })).toBe('zendaro-report.csv');
    expect(exportOutcomeText({ ok: true, cancelled: false, rows: 0 })).toBe('Exported 0 sessions');
    expect(exportOutcomeText({ ok: true, cancelled: false, rows: 1 })).toBe('Exported 1 session');
    expect(exportOutcomeText({ ok: false, cancelled: true, rows: 0 })).toBeNull();
    expect(exportOutcomeText({ ok: false, cancelled: false, rows: 0 })).toBe('Could not export the report');
  });
});

describe('TimeByProject', () => {
  let host: FakeHost;
  beforeEach(() => {
    host = new FakeHost('dashboard');
    host.commands.set('get_projects_local', () => [projectRow('site', 'Website', '#ff0000'), projectRow('docs', 'Docs', '#0000ff')]);
    host.commands.set('get_clients_local', () => []);
  });
  afterEach(() => resetBridge());

  const records = [
    record({ id: 'a', date: '2025-03-03', duration: 90, projectId: 'site' }),
    record({ id: 'b', date: '2025-03-04', duration: 0, projectId: 'docs' }),
    record({ id: 'c', date: '2025-03-04', duration: 30, projectId: 'gone' }),
    record({ id: 'd', date: '2025-03-05', duration: 20 }),
  ];

  it('leaves out a 0-minute project and lists an unknown id as its own Unassigned entry', () => {
    const times = projectTimes(records, [
      { id: 'site', name: 'Website', color: '#ff0000' },
      { id: 'docs', name: 'Docs', color: '#0000ff' },
    ]);
    expect(times.map((t) => [t.id, t.name, t.minutes])).toEqual([
      ['site', 'Website', 90],
      ['gone', 'Unassigned', 30],
      ['unassigned', 'Unassigned', 20],
    ]);
  });

  it('labels the donut and opens a project from its row', async () => {
    const onProject = vi.fn();
    render(<TimeByProject records={records} onProject={onProject} />);
    await act(async () => void (await new Promise((resolve) => setTimeout(resolve, 0))));
    expect(screen.getByRole('img', { name: 'Website: 1h 30m, Unassigned: 30m, Unassigned: 20m' })).toBeTruthy();
    expect(screen.getByText('projects')).toBeTruthy();
    const row = screen.getByRole('button', { name: /Website/ });
    fireEvent.focus(row);
    expect(screen.getByText('64%', { selector: 'strong' })).toBeTruthy();
    fireEvent.click(row);
    expect(onProject).toHaveBeenCalledWith('site');
    expect(screen.queryByText('Docs')).toBeNull();
  });

  it('shows the empty state without time', () => {
    render(<TimeByProject records={[]} />);
    expect(screen.getByText('No tracked time in this period.')).toBeTruthy();
  });
});
