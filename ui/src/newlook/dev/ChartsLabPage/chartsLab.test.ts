import { describe, expect, it } from 'vitest';
import { dateKeyStartMs } from '../../../services/dateKeys';
import { allocation, auditRows, dayBuckets, durationText, entryDuration, heatLevel, hourLabel, proofCard, rangeKeys, weeklyFocus, type LabEntry } from './chartsLab';

// Local instants on a day key, as the lab reads them.
const at = (key: string, hour: number, minute = 0) => new Date(dateKeyStartMs(key) + (hour * 60 + minute) * 60_000).toISOString();
const TODAY = '2026-12-18';
const keys = rangeKeys(7, TODAY);

describe('an entry\'s duration', () => {
  it.each([
    ['its duration when a number of at least 0', { duration: 90, start_time: at(TODAY, 9), end_time: at(TODAY, 10) }, 90],
    ['0 counts as a duration', { duration: 0, productive_time: 40 }, 0],
    ['start to end when the duration is negative', { duration: -5, start_time: at(TODAY, 9), end_time: at(TODAY, 9, 30) }, 1800],
    ['never negative when the end is before the start', { start_time: at(TODAY, 9), end_time: at(TODAY, 8) }, 0],
    ['the parts without an end, a negative part as 0', { start_time: at(TODAY, 9), productive_time: 60, idle_time: 30, break_time: -100 }, 90],
  ] as Array<[string, LabEntry, number]>)('%s', (_, entry, seconds) => {
    expect(entryDuration(entry)).toBe(seconds);
  });
});

describe('the weekly focus score', () => {
  it('is 0 with no data, and the delta compares the last day with the first, an empty first day as 0 %', () => {
    expect(weeklyFocus(dayBuckets([], keys), keys)).toMatchObject({ score: 0, delta: 0, deltaText: '+0% vs last week', scale: 0 });
    const entries: LabEntry[] = [
      { date_local: TODAY, duration: 4000, productive_time: 3000, idle_time: 500, break_time: 500 },
      { date_local: keys[3], duration: 1000, productive_time: 0, idle_time: 1000 },
    ];
    const week = weeklyFocus(dayBuckets(entries, keys), keys);
    expect(week).toMatchObject({ score: 60, delta: 75, deltaText: '+75% vs last week', deep: 3000, lost: 2000, scale: 4000 });
    expect(week.days).toHaveLength(7);
    const falling = weeklyFocus(dayBuckets([{ date_local: keys[0], productive_time: 10, duration: 10 }], keys), keys);
    expect(falling.deltaText).toBe('-100% vs last week');
  });
});

describe('a session across midnight', () => {
  it('adds half of its overlap to the 22-24 bucket and nothing past midnight on its own day', () => {
    const day = keys[5];
    const entry = { id: 'late', date_local: day, start_time: at(day, 23), end_time: at(keys[6], 1), duration: 7200, productive_time: 3600 };
    const card = proofCard([entry], dayBuckets([entry], keys), keys, [], []);
    expect(card.day).toBe(day);
    expect(card.peaks[11]).toBe(1800);
    expect(card.peaks.reduce((a, b) => a + b, 0)).toBe(1800);
    // Started past the timeline's last hour: one hour from its start.
    expect(card).toMatchObject({ peakIndex: 11, peakLabel: '10 PM', startHour: 23, endHour: 24 });
  });
});

describe('the proof card', () => {
  it('takes the latest day with entries, its hours and first four blocks, and the range\'s score', () => {
    const day = keys[4];
    const entries: LabEntry[] = [
      { id: 'a', project_id: 'p1', date_local: day, start_time: at(day, 9), end_time: at(day, 10), duration: 3600, productive_time: 2700, idle_time: 900 },
      { id: 'b', date_local: day, start_time: at(day, 13), end_time: at(day, 13, 5), duration: 300, productive_time: 300 },
      { id: 'c', date_local: keys[1], start_time: at(keys[1], 9), duration: 600, productive_time: 0 },
    ];
    const card = proofCard(entries, dayBuckets(entries, keys), keys, [{ app_name: 'Code', duration: 1 }, { app_name: 'Code', duration: 2 }, { app_name: 'Mail', duration: 1 }], [{ id: 'p1', name: 'Site', color: '#f00' }], 'accent');
    expect(card).toMatchObject({ day, totalFocus: 3000, appsUsed: 2, activityScore: 67, startHour: 9, endHour: 14, peakIndex: 4, peakLabel: '8 AM' });
    expect(card.labels).toHaveLength(7);
    expect(card.labels[0]).toBe('9 AM');
    expect(card.labels[6]).toBe('2 PM');
    expect(card.blocks.map((b) => [b.label, b.color])).toEqual([['Site', '#f00'], ['Focus', 'accent']]);
    // Five minutes of a five-hour span still shows at 4 %.
    expect(card.blocks[1].width).toBe(4);
  });

  it('falls back to the range\'s last day and 8 AM to 6 PM without entries', () => {
    const card = proofCard([], dayBuckets([], keys), keys, [], []);
    expect(card).toMatchObject({ day: TODAY, totalFocus: 0, appsUsed: 0, activityScore: 0, startHour: 8, endHour: 18, blocks: [] });
    expect(card.labels[0]).toBe('8 AM');
  });
});

describe('the allocation', () => {
  it('keeps the four largest projects, three apps each plus "Other", and "Unassigned" for a missing project', () => {
    const rows = [
      ...['A', 'B', 'C', 'D', 'E'].map((app, n) => ({ project_id: 'p1', app_name: app, duration: 1000 - n * 100 })),
      { project_id: null, app_name: 'Mail', duration: 900 },
      { project_id: 'gone', app_name: 'Mail', duration: 200 },
      { project_id: 'p2', app_name: 'Figma', duration: 800 },
      { project_id: 'p3', app_name: 'Docs', duration: 300 },
      { project_id: 'p4', app_name: 'Slack', duration: 100 },
    ];
    const result = allocation(rows, [{ id: 'p1', name: 'Site' }, { id: 'p2', name: '' }, { id: 'p3', name: 'Docs' }, { id: 'p4', name: 'Tiny' }]);
    expect(result.projects.map((p) => [p.name, p.duration])).toEqual([['Site', 4000], ['Unassigned', 1100], ['Project', 800], ['Docs', 300]]);
    expect(result.projects[0].apps.map((a) => [a.label, a.duration])).toEqual([['A', 1000], ['B', 900], ['C', 800], ['Other', 1300]]);
    expect(result.legend).toEqual(['A', 'B', 'C', 'Other']);
    expect(result).toMatchObject({ totalApps: 9, topProject: 'Site', topShare: 63, total: 6300, focus: { project: 'Site', app: 'A', duration: 1000, share: 25 } });
    expect(allocation([], [])).toMatchObject({ projects: [], topProject: 'Unassigned', topShare: 0, total: 0, focus: null });
  });
});

describe('the audit', () => {
  it('lists the day\'s most productive, idle and break sessions and drops a "0m" row', () => {
    const entries: LabEntry[] = [
      { date_local: TODAY, start_time: at(TODAY, 9), productive_time: 3000, idle_time: 20, break_time: 0 },
      { date_local: TODAY, start_time: at(TODAY, 11), productive_time: 100, idle_time: 600, break_time: 59 },
      { date_local: keys[0], start_time: at(keys[0], 9), productive_time: 9999, idle_time: 9999, break_time: 9999 },
    ];
    const { rows, totalIdle } = auditRows(entries, TODAY);
    expect(rows.map((r) => [r.label, durationText(r.seconds)])).toEqual([['Deep Work Session', '50m'], ['No Input Detected', '10m']]);
    expect(rows[0].startMs).toBe(Date.parse(at(TODAY, 9)));
    expect(totalIdle).toBe(620);
    expect(auditRows([], TODAY).rows).toEqual([]);
  });
});

describe('the texts and levels', () => {
  it.each([
    [0.76, 4],
    [0.56, 3],
    [0.36, 2],
    [0.16, 1],
    [0.15, 0],
    [0, 0],
  ])('a share of %f is level %i', (share, level) => {
    expect(heatLevel(share)).toBe(level);
  });

  it.each([
    [7500, '2h 5m'],
    [300, '5m'],
    [59, '0m'],
    [-10, '0m'],
  ])('%i seconds read %s', (seconds, text) => {
    expect(durationText(seconds)).toBe(text);
  });

  it('writes hours in 12-hour form', () => {
    expect([0, 8, 12, 13, 22, 9.5, 24].map(hourLabel)).toEqual(['12 AM', '8 AM', '12 PM', '1 PM', '10 PM', '9:30 AM', '12 AM']);
    expect(rangeKeys(3, TODAY)).toEqual(['2026-12-16', '2026-12-17', TODAY]);
  });
});
