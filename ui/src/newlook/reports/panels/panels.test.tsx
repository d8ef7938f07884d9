import { act, fireEvent, render, screen } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../../test/fakeHost';
import { resetBridge } from '../../../platform/host';
import type { AppIconProps } from '../../data/AppIcon';
import { projectRow, record } from './panelFixtures';

vi.mock('../../../services/user', () => ({ useUser: () => ({ currentUser: { id: 'u', time_format: '24h' }, loading: false }) }));

const { DailyAllocation, allocationScaleTop } = await import('./DailyAllocation');
const { TopAppsPanel } = await import('./TopAppsPanel');
const { ActivityHeatmap, heatShade } = await import('./ActivityHeatmap');
const { ActiveShareChart } = await import('./ActiveShareChart');
const { SessionLog } = await import('./SessionLog');
const { panelProjects } = await import('./panelKit');

const Icon = ({ label, size }: AppIconProps) => <span data-icon={label} data-size={size} />;
const WEEK = { start: '2025-03-03', end: '2025-03-09' }; // Monday to Sunday
const MONTH = { start: '2025-02-10', end: '2025-03-09' }; // 28 days

let host: FakeHost;
const settle = () => act(async () => void (await new Promise((resolve) => setTimeout(resolve, 0))));
async function show(element: ReactElement) {
  const view = render(element);
  await settle();
  return view;
}

beforeEach(() => {
  host = new FakeHost('dashboard');
  host.commands.set('get_projects_local', () => [projectRow('site', 'Website', '#ff0000'), projectRow('docs', 'Docs', '#0000ff')]);
  host.commands.set('get_clients_local', () => []);
  host.commands.set('get_app_icons_dir', () => null);
});
afterEach(() => resetBridge());

const FILLED = [
  record({ id: 'a', date: '2025-03-03', duration: 90, active: 60, projectId: 'site', apps: [{ id: 'chrome', name: 'Chrome', minutes: 40 }, { id: 'slack', name: 'Slack', minutes: 20 }] }),
  record({ id: 'b', date: '2025-03-04', start: '10:00', duration: 30, active: 30, projectId: 'docs', apps: [{ id: 'chrome', name: 'Chrome', minutes: 30 }] }),
  record({ id: 'c', date: '2025-03-05', start: '09:30', duration: 40, active: 30, apps: [{ id: 'figma', name: 'Figma', minutes: 30 }] }),
];

describe('each panel, empty and filled', () => {
  const cases: Array<{ name: string; view: (records: ReturnType<typeof record>[]) => ReactElement; empty: string[]; filled: string[] }> = [
    {
      name: 'DailyAllocation',
      view: (records) => <DailyAllocation records={records} range={WEEK} />,
      empty: ['Daily allocation', 'Mar 3 \u2013 Mar 9', 'Click a day for details'],
      filled: ['1h 30m', '30m', '40m', 'Website', 'Docs', 'Unassigned'],
    },
    {
      name: 'TopAppsPanel',
      view: (records) => <TopAppsPanel records={records} icon={Icon} />,
      empty: ['Top apps', 'Detected activity, across all projects.', 'No tracked time in this period.'],
      filled: ['Chrome', '1h 10m', '58%', 'Figma', '25%', 'Slack', '17%'],
    },
    {
      name: 'ActivityHeatmap',
      view: (records) => <ActivityHeatmap records={records} range={WEEK} />,
      empty: ['Activity through the day', 'Hover an hour to see its average', 'Track at least three days to reveal an activity window.'],
      filled: ['09:00\u201311:00 is your busiest activity window in this period.'],
    },
    {
      name: 'ActiveShareChart',
      view: (records) => <ActiveShareChart records={records} range={WEEK} />,
      empty: ['Active % over time', 'Daily share of tracked time with detected activity.', '\u2014', 'Activity is a measure of input, not the quality of your work.'],
      filled: ['75%', '67%', '100%', 'Mar 3 \u2013 Mar 9'],
    },
    {
      name: 'SessionLog',
      view: (records) => <SessionLog records={records} icon={Icon} />,
      empty: ['Session log', '0 sessions · open a row for the details', 'No tracked time in this period.'],
      filled: ['3 sessions · open a row for the details', 'Website', 'Docs', 'Unassigned', '09:00\u201310:30'],
    },
  ];

  it.each(cases)('$name shows its empty state', async ({ view, empty }) => {
    const { container } = await show(view([]));
    for (const text of empty) expect(container.textContent).toContain(text);
  });

  it.each(cases)('$name shows its records', async ({ view, filled, empty }) => {
    const { container } = await show(view(FILLED));
    for (const text of filled) expect(container.textContent).toContain(text);
    // The empty texts proper are gone once there is time.
    for (const text of empty.filter((t) => t.startsWith('No ') || t.startsWith('Track at least'))) expect(container.textContent).not.toContain(text);
  });
});

describe('panelProjects', () => {
  it('appends Unassigned, then an Unassigned-named entry per unknown project id, once each', () => {
    const known = [{ id: 'site', name: 'Website', color: '#f00' }];
    const records = [record({ id: 'a', date: '2025-03-03', projectId: 'gone' }), record({ id: 'b', date: '2025-03-03', projectId: 'gone' }), record({ id: 'c', date: '2025-03-03', projectId: 'site' })];
    expect(panelProjects(records, known)).toEqual([
      { id: 'site', name: 'Website', color: '#f00' },
      { id: 'unassigned', name: 'Unassigned', color: '#99958e' },
      { id: 'gone', name: 'Unassigned', color: '#99958e' },
    ]);
  });
});

describe('DailyAllocation', () => {
  it.each([
    [[310, 20], 360],
    [[60, 0], 240],
    [[], 240],
    [[241], 360],
    [[480], 480],
  ])('scales days %j to %i minutes', (totals, top) => {
    expect(allocationScaleTop(totals)).toBe(top);
  });

  it('reads the scale in hours and labels a week by weekday', async () => {
    await show(<DailyAllocation records={[record({ id: 'a', date: '2025-03-04', duration: 310 })]} range={WEEK} />);
    const axis = document.querySelector('.an-axis')!;
    expect([...axis.children].map((span) => span.textContent)).toEqual(['6h', '3h', '0h']);
    const belows = [...document.querySelectorAll('.an-col-below')].map((span) => span.textContent);
    expect(belows).toEqual(['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun']);
    expect(screen.getByRole('button', { name: 'Mar 4: 5h 10m' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Mar 3: 0m' }).textContent).toContain('\u2014');
  });

  it('labels 28 days by day of month and is at least 1540 px wide', async () => {
    await show(<DailyAllocation records={[]} range={MONTH} />);
    const belows = [...document.querySelectorAll('.an-col-below')].map((span) => span.textContent);
    expect(belows).toHaveLength(28);
    expect(belows.slice(0, 3)).toEqual(['10', '11', '12']);
    expect((document.querySelector('.an-columns-frame') as HTMLElement).style.minWidth).toBe('1540px');
  });

  it('stacks time on a deleted project as its own Unassigned part, and inspects a clicked day', async () => {
    const records = [
      record({ id: 'a', date: '2025-03-03', duration: 60, projectId: 'site' }),
      record({ id: 'b', date: '2025-03-03', duration: 30, projectId: 'gone' }),
      record({ id: 'c', date: '2025-03-04', duration: 45, projectId: 'docs' }),
    ];
    await show(<DailyAllocation records={records} range={WEEK} />);
    const monday = screen.getByRole('button', { name: 'Mar 3: 1h 30m' });
    expect([...monday.querySelectorAll('.an-col-part')].map((part) => part.getAttribute('data-part'))).toEqual(['site', 'gone']);
    expect([...document.querySelectorAll('.rp-legend li')].map((li) => li.textContent)).toEqual(['Website', 'Docs', 'Unassigned', 'Click a day for details']);

    fireEvent.click(monday);
    const inspector = screen.getByRole('region', { name: 'Mon Mar 3' });
    expect(inspector.textContent).toContain('1h 30m tracked this day');
    expect([...inspector.querySelectorAll('li')].map((li) => li.textContent)).toEqual(['Website1h', 'Docs0m', 'Unassigned30m']);
    fireEvent.click(monday);
    expect(screen.queryByRole('region', { name: 'Mon Mar 3' })).toBeNull();
    fireEvent.click(monday);
    fireEvent.click(screen.getByRole('button', { name: 'Close day details' }));
    expect(screen.queryByRole('region', { name: 'Mon Mar 3' })).toBeNull();
  });

  it('leaves the selection to the caller when given an action', async () => {
    const onSelectDay = vi.fn();
    await show(<DailyAllocation records={FILLED} range={WEEK} selectedDay="2025-03-04" onSelectDay={onSelectDay} />);
    expect(screen.getByRole('region', { name: 'Tue Mar 4' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Mar 4: 30m' }));
    expect(onSelectDay).toHaveBeenLastCalledWith(null);
    fireEvent.click(screen.getByRole('button', { name: 'Mar 5: 40m' }));
    expect(onSelectDay).toHaveBeenLastCalledWith('2025-03-05');
  });
});

describe('TopAppsPanel', () => {
  it('shows the first apps up to its limit and sums the rest', async () => {
    const apps = ['a', 'b', 'c', 'd'].map((id, i) => ({ id, name: id.toUpperCase(), minutes: 40 - i * 10 }));
    const { container } = await show(<TopAppsPanel records={[record({ id: 'r', date: '2025-03-03', apps })]} icon={Icon} limit={2} caption="Just here." />);
    expect([...container.querySelectorAll('[data-icon]')].map((icon) => [icon.getAttribute('data-icon'), icon.getAttribute('data-size')])).toEqual([['A', '30'], ['B', '30']]);
    expect(container.textContent).toContain('+ 2 more · 30m');
    expect(container.textContent).toContain('Just here.');
  });
});

describe('ActivityHeatmap', () => {
  it('divides a weekday by its number of days in the range and reads a pointed cell', async () => {
    const range = { start: '2025-03-03', end: '2025-03-12' }; // two Mondays
    const records = [
      record({ id: 'a', date: '2025-03-03', start: '09:00', duration: 60 }),
      record({ id: 'b', date: '2025-03-10', start: '09:00', duration: 30 }),
      record({ id: 'c', date: '2025-03-04', start: '09:00', duration: 45 }),
    ];
    await show(<ActivityHeatmap records={records} range={range} />);
    const monday = screen.getByRole('button', { name: 'Mon, 09:00\u201310:00: 45 active minutes per day on average' });
    expect(screen.getByRole('button', { name: 'Tue, 09:00\u201310:00: 23 active minutes per day on average' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Sun, 09:00\u201310:00: 0 active minutes per day on average' }).getAttribute('data-shade')).toBe('0');
    fireEvent.focus(monday);
    expect(document.querySelector('.rp-heat-readout')!.textContent).toBe('Mon 09:00 · 45 min / hour');
    const ticks = [...document.querySelectorAll('.an-heat-hour')].map((span) => span.textContent).filter(Boolean);
    expect(ticks).toEqual(['00', '03', '06', '09', '12', '15', '18', '21']);
  });

  it.each([
    [0, 0],
    [1, 0.14],
    [30, 0.5],
    [90, 1],
  ])('shades %i minutes as %f', (value, shade) => {
    expect(heatShade(value)).toBeCloseTo(shade);
  });
});

describe('ActiveShareChart', () => {
  it('shows one bar per week keyed by its Monday over 28 days', async () => {
    const records = [record({ id: 'a', date: '2025-02-12', duration: 60, active: 30 }), record({ id: 'b', date: '2025-03-05', duration: 60, active: 60 })];
    const { container } = await show(<ActiveShareChart records={records} range={MONTH} showPeriod={false} />);
    expect(container.textContent).toContain('Weekly share of tracked time with detected activity.');
    expect([...container.querySelectorAll('.an-col')].map((col) => col.getAttribute('data-column'))).toEqual(['2025-02-10', '2025-02-17', '2025-02-24', '2025-03-03']);
    expect([...container.querySelectorAll('.an-col-above')].map((span) => span.textContent)).toEqual(['50%', '\u2014', '\u2014', '100%']);
    expect([...container.querySelectorAll('.an-col-below')].map((span) => span.textContent)).toEqual(['Feb 10', 'Feb 17', 'Feb 24', 'Mar 3']);
    expect(container.querySelector('.rp-period')).toBeNull();
  });
});
