// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import type { SessionRecord } from '../../services/timeline/sessionAdapter';
import { setBillingSettings, setClients, setProjects } from './projectModel';
import {
  activePercentSeries,
  dailySeries,
  filterRecords,
  formatDayLabel,
  formatMinutesShort,
  hourlyMinutesByDay,
  hourTotals,
  mergeAppMinutes,
  peakWindow,
  resolveRangePreset,
  sumRecords,
  weekdayHourMatrix,
} from './rangeAggregates';

const project = (id: string, billing_method: string, rate: number) => ({
  id, user_id: 'u', name: id, color: '', billing_method, rate, status: 'active', created_at: '', updated_at: '',
});

function rec(over: Partial<SessionRecord>): SessionRecord {
  return {
    id: 'r', entryId: 'r', date: '2026-01-12', projectId: 'unassigned', title: '', start: '', end: '',
    duration: 60, active: 60, idle: 0, break: 0, apps: [], segments: [], entryType: 'work', isLive: false,
    startMs: 0, endMs: 0, ...over,
  };
}

beforeEach(() => {
  setClients([]);
  setProjects([project('hourly', 'hourly', 60), project('fixed', 'fixed', 500), project('fixed0', 'fixed', 300), project('none', 'none', 90)]);
  setBillingSettings({ billIdle: true });
});

describe('sumRecords', () => {
  it.each([
    {
      name: 'a fixed fee is earned once per project',
      records: [rec({ projectId: 'fixed', duration: 30, active: 30 }), rec({ projectId: 'fixed', duration: 90, active: 60, idle: 30 })],
      want: { total: 120, billable: 120, earnings: 500, sessions: 2 },
    },
    {
      name: 'a fixed-fee project of 0-length records earns nothing but its minutes are billable',
      records: [rec({ projectId: 'fixed0', duration: 0, active: 20 }), rec({ projectId: 'fixed0', duration: 0, active: 10 })],
      want: { billable: 30, earnings: 0 },
    },
    {
      name: 'hourly earns on active and idle minutes',
      records: [rec({ projectId: 'hourly', duration: 90, active: 60, idle: 30 })],
      want: { billable: 90, earnings: 90, activePercent: 67 },
    },
    {
      name: '"none" billing and Unassigned add nothing',
      records: [rec({ projectId: 'none' }), rec({ projectId: 'gone' })],
      want: { total: 120, billable: 0, earnings: 0, activePercent: 100 },
    },
    { name: 'no records', records: [], want: { total: 0, sessions: 0, activePercent: 0, earnings: 0 } },
  ])('$name', ({ records, want }) => {
    expect(sumRecords(records)).toMatchObject(want);
  });

  it('with bill_idle_time false, idle minutes are neither billable nor earned', () => {
    setBillingSettings({ billIdle: false });
    expect(sumRecords([rec({ projectId: 'hourly', duration: 90, active: 60, idle: 30 })])).toMatchObject({ billable: 60, earnings: 60 });
  });
});

describe('hourly buckets and peaks', () => {
  it('a segment from minute 1430 for 30 minutes spills 10 / 20 across midnight', () => {
    const days = hourlyMinutesByDay([rec({ date: '2026-01-12', segments: [{ start: 1430, minutes: 30, type: 'active' }, { start: 600, minutes: 50, type: 'idle' }] })]);
    expect(days.get('2026-01-12')![23]).toBeCloseTo(10);
    expect(days.get('2026-01-13')![0]).toBeCloseTo(20);
    expect(days.get('2026-01-12')!.reduce((a, b) => a + b)).toBeCloseTo(10);
  });

  it('a segment of non-finite start or length counts as nothing', () => {
    const days = hourlyMinutesByDay([rec({ date: '2026-01-12', segments: [
      { start: 600, minutes: Infinity, type: 'active' },
      { start: Number.NaN, minutes: 20, type: 'active' },
      { start: 660, minutes: 15, type: 'active' },
    ] })]);
    expect([...days.keys()]).toEqual(['2026-01-12']);
    expect(days.get('2026-01-12')!.reduce((a, b) => a + b)).toBe(15);
  });

  it('a segment across an hour boundary splits, and the matrix rows are Monday first', () => {
    // 2026-01-18 is a Sunday.
    const matrix = weekdayHourMatrix([
      rec({ date: '2026-01-12', segments: [{ start: 9 * 60 + 45, minutes: 30, type: 'active' }] }),
      rec({ date: '2026-01-18', segments: [{ start: -5, minutes: 15, type: 'active' }] }),
    ]);
    expect(matrix[0]!.slice(9, 11)).toEqual([15, 15]);
    expect(matrix[6]![0]).toBe(15);
    expect(hourTotals(matrix)[9]).toBe(15);
  });

  const hours = (pairs: Record<number, number>) => Array.from({ length: 24 }, (_, h) => pairs[h] ?? 0);
  it.each([
    ['equal windows go to the earliest hour', hours({ 3: 10, 4: 10, 10: 10, 11: 10 }), 5, { hour: 3, minutes: 20 }],
    ['hours 23 and 0 form a window', hours({ 23: 30, 0: 25, 12: 40 }), 5, { hour: 23, minutes: 55 }],
    ['two days give none', hours({ 9: 60 }), 2, null],
    ['an empty day gives none', hours({}), 5, null],
    ['not 24 buckets gives none', [1, 2, 3], 5, null],
  ])('peakWindow: %s', (_name, buckets, days, want) => {
    expect(peakWindow(buckets, days)).toEqual(want);
  });
});

describe('series', () => {
  it('dailySeries has every day and every project, zeros included', () => {
    const rows = dailySeries([rec({ date: '2026-01-13', projectId: 'hourly', duration: 45 }), rec({ date: '2026-01-13', projectId: 'stray', duration: 5 })], { start: '2026-01-12', end: '2026-01-14' });
    expect(rows.map((row) => row.date)).toEqual(['2026-01-12', '2026-01-13', '2026-01-14']);
    expect(rows[1]!.projects).toEqual({ hourly: 45, fixed: 0, fixed0: 0, none: 0, unassigned: 0, stray: 5 });
    expect(rows[0]!.total).toBe(0);
  });

  it('activePercentSeries is daily up to 7 days and weekly by Monday beyond', () => {
    const records = [
      rec({ date: '2026-01-12', duration: 100, active: 50 }),
      rec({ date: '2026-01-18', duration: 100, active: 100 }),
      rec({ date: '2026-01-19', duration: 40, active: 10 }),
    ];
    expect(activePercentSeries(records, { start: '2026-01-12', end: '2026-01-18' }).map((r) => r.percent)).toEqual([50, 0, 0, 0, 0, 0, 100]);
    expect(activePercentSeries(records, { start: '2026-01-10', end: '2026-01-20' })).toEqual([
      { date: '2026-01-05', total: 0, active: 0, percent: 0 },
      { date: '2026-01-12', total: 200, active: 150, percent: 75 },
      { date: '2026-01-19', total: 40, active: 10, percent: 25 },
    ]);
  });

  it('filterRecords keeps the range and the asked project', () => {
    const records = [rec({ id: 'a', date: '2026-01-11' }), rec({ id: 'b', date: '2026-01-12', projectId: 'hourly' }), rec({ id: 'c', date: '2026-01-12' })];
    expect(filterRecords(records, { start: '2026-01-12', end: '2026-01-12' }).map((r) => r.id)).toEqual(['b', 'c']);
    expect(filterRecords(records, { start: '2026-01-01', end: '2026-01-31' }, 'hourly').map((r) => r.id)).toEqual(['b']);
  });

  it('mergeAppMinutes sums by app id, keeps the first name and icon key, drops zeros', () => {
    const apps = mergeAppMinutes([
      rec({ apps: [{ id: 'chrome', name: 'Google Chrome', minutes: 5, tracked: 5 }, { id: 'idle-app', name: 'Idle', minutes: 0, tracked: 3 }] }),
      rec({ apps: [{ id: 'chrome', name: 'chrome', minutes: 7, tracked: 7, iconKey: 'k1' }, { id: 'slack', name: 'Slack', minutes: 8, tracked: 8 }] }),
    ]);
    expect(apps).toEqual([
      { id: 'chrome', name: 'Google Chrome', minutes: 12, iconKey: 'k1' },
      { id: 'slack', name: 'Slack', minutes: 8 },
    ]);
  });
});

describe('ranges and texts', () => {
  it.each([
    ['last7', '2026-03-03', '2026-02-25', 'Last 7 days', 7],
    ['week', '2026-03-03', '2026-03-02', 'This week', 2],
    ['month', '2026-03-03', '2026-03-01', 'This month', 3],
    ['today', '2026-03-03', '2026-03-03', 'Today', 1],
    // British Summer Time began on 2026-03-29: whole days still.
    ['last7', '2026-03-31', '2026-03-25', 'Last 7 days', 7],
    ['last28', '2026-03-31', '2026-03-04', 'Last 28 days', 28],
    ['week', '2026-11-01', '2026-10-26', 'This week', 7],
    ['nonsense', '2026-03-03', '2026-02-25', 'Last 7 days', 7],
  ])('resolveRangePreset(%s) on %s starts %s', (key, today, start, label, days) => {
    const preset = resolveRangePreset(key, today);
    expect(preset).toMatchObject({ start, end: today, label });
    expect(preset.days).toHaveLength(days);
    expect(new Set(preset.days).size).toBe(days);
  });

  it.each([[45, '45m'], [90, '1h 30m'], [120, '2h'], [59.6, '1h'], [0, '0m']])('formatMinutesShort(%d) is %s', (minutes, text) => {
    expect(formatMinutesShort(minutes)).toBe(text);
  });

  it('formatDayLabel writes British short months, "Sep" for September', () => {
    expect(formatDayLabel('2026-09-05')).toBe('5 Sep');
    expect(formatDayLabel('2026-01-12', { weekday: 'short', day: 'numeric', month: 'long' })).toBe('Mon 12 January');
  });
});
