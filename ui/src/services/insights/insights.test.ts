import { describe, expect, it } from 'vitest';
import { dateKeyList } from '../dateKeys';
import { record } from '../../newlook/reports/panels/panelFixtures';
import { appVisits, conceptScore, dayScore, homeInsights, isBrowser, topHandoff, type VisitRow } from './index';

const DAY = '2026-03-10';
const week = { start: '2026-03-04', end: DAY, days: dateKeyList('2026-03-04', DAY) };

// Two tracked hours, 90 active minutes in one session: 60 in a browser, 30 in an editor.
const exampleDay = (date = DAY) =>
  record({
    id: `ex-${date}`, date, duration: 120, active: 90,
    apps: [{ id: 'firefox', name: 'Firefox', minutes: 60 }, { id: 'vscode', name: 'Visual Studio Code', minutes: 30 }],
  });

describe('day score', () => {
  it('rates the example day 62 from goal 25, sustained 100 and work 66.67', () => {
    const day = dayScore(DAY, [exampleDay()]);
    expect(day.goal).toBe(25);
    expect(day.sustained).toBe(100);
    expect(day.work).toBeCloseTo(66.67, 2);
    expect(day.score).toBe(62);
  });

  it('has sustained 0 when every session is under 45 active minutes', () => {
    const day = dayScore(DAY, [record({ id: 'a', date: DAY, duration: 40, active: 44 }), record({ id: 'b', date: DAY, duration: 30 })]);
    expect(day.sustained).toBe(0);
  });

  it('scores tracked time without activity by the goal alone, and no tracked time not at all', () => {
    expect(dayScore(DAY, [record({ id: 'a', date: DAY, duration: 240, active: 0 })]).score).toBe(20);
    expect(dayScore(DAY, []).score).toBeNull();
  });

  it.each([[0], [-5], [Number.NaN], ['eight']])('reads a goal of %s as 480 minutes', (goal) => {
    expect(dayScore(DAY, [exampleDay()], goal).goal).toBe(25);
  });

  it('counts non-finite minutes as nothing', () => {
    const broken = { ...exampleDay(), duration: Number.NaN, active: Number.POSITIVE_INFINITY };
    const day = dayScore(DAY, [broken, record({ id: 'ok', date: DAY, duration: 60 })]);
    expect(day.total).toBe(60);
    expect(day.active).toBe(60);
    expect(Number.isFinite(day.score)).toBe(true);
  });
});

describe('browsers', () => {
  it.each([
    [{ id: 'arc', name: 'Arc' }, true],
    [{ id: 'microsoft-edge', name: 'Microsoft Edge' }, true],
    [{ id: 'msedge', name: 'msedge.exe' }, true],
    [{ id: 'archive-utility', name: 'Archive Utility' }, false],
    [{ id: 'edgecase', name: 'Edgecase' }, false],
    [{ id: 'vscode', name: 'Visual Studio Code' }, false],
  ])('%o is a browser: %s', (app, expected) => {
    expect(isBrowser(app)).toBe(expected);
  });

  it('weighs a browser half in the work share', () => {
    const one = (app: { id: string; name: string }) =>
      dayScore(DAY, [record({ id: 'a', date: DAY, duration: 60, apps: [{ ...app, minutes: 60 }] })]).work;
    expect(one({ id: 'microsoft-edge', name: 'Microsoft Edge' })).toBe(50);
    expect(one({ id: 'archive-utility', name: 'Archive Utility' })).toBe(100);
  });
});

describe('period score', () => {
  it('means the tracked days only, and finds no peak on two of them', () => {
    const records = [exampleDay('2026-03-05'), record({ id: 'long', date: DAY, duration: 480, active: 480, apps: [{ id: 'vscode', name: 'Code', minutes: 480 }] })];
    const period = conceptScore(week, records);
    expect(period.days).toHaveLength(7);
    expect(period.observedDays).toBe(2);
    expect(period.goal).toBe(Math.round((25 + 100) / 2));
    expect(period.work).toBe(Math.round((200 / 3 + 100) / 2));
    expect(period.score).toBe(Math.round((62 + 100) / 2));
    expect(period.peak).toBeNull();
    expect(period.hasVisits).toBe(false);
    expect(period.contextChanges + period.appHandoffs).toBe(0);

    const home = homeInsights(records, week);
    expect(home.days.map((day) => day.score)).toEqual([null, 62, null, null, null, null, 100]);
    expect(home.today).toBe(100);
    expect(home.scored).toBe(true);
    expect(home.peak).toBeNull();
    expect(home.hours[9]).toBe(120);
  });

  it('leaves records outside the range out and answers today 0 when it has no score', () => {
    const home = homeInsights([exampleDay('2026-03-01'), exampleDay('2026-03-05')], week);
    expect(home.observedDays).toBe(1);
    expect(home.today).toBe(0);
    expect(home.scored).toBe(false);
  });

  it('finds the peak on three tracked days', () => {
    const records = ['2026-03-06', '2026-03-08', DAY].map((date) => record({ id: date, date, start: '14:00', duration: 120 }));
    expect(homeInsights(records, week).peak).toEqual({ hour: 14, minutes: 360 });
  });
});

describe('app visits', () => {
  const at = (date: string, hhmm: string) => `${date}T${hhmm}:00`;
  const row = (app: string, project: string | null, start: string, entry = 'e1'): VisitRow => {
    const ms = Date.parse(start);
    return { time_entry_id: entry, app_name: app, project_id: project, start_time: Number.isFinite(ms) ? new Date(ms).toISOString() : start };
  };

  it('marks each day\'s first visit a start, a new project a context change and the same project a handoff', () => {
    const rows = [
      row('Figma', 'a', at('2026-03-09', '09:00')),
      row('Figma', 'a', at('2026-03-09', '09:10')), // a window change: continues the visit
      row('Slack', 'a', at('2026-03-09', '09:20')),
      row('Slack', 'b', at('2026-03-09', '09:30')),
      row('Slack', null, at(DAY, '08:00')),
      row('Garbage', 'a', 'not a time'),
      row('Figma', 'b', at('2026-03-01', '10:00')),
    ];
    const visits = appVisits(rows, week);
    expect(visits.map((v) => [v.date, v.app, v.context, v.kind, v.minute])).toEqual([
      ['2026-03-09', 'figma', 'a', 'start', 540],
      ['2026-03-09', 'slack', 'a', 'supporting', 560],
      ['2026-03-09', 'slack', 'b', 'context', 570],
      [DAY, 'slack', 'unassigned', 'start', 480],
    ]);
    expect(visits[1]!.previous).toBe(visits[0]);
    expect(visits[3]!.previous).toBeNull();

    const period = conceptScore(week, [], { appRows: rows });
    expect(period.hasVisits).toBe(true);
    expect(period.contextChanges).toBe(1);
    expect(period.appHandoffs).toBe(1);
    expect(period.latestTrace.map((v) => v.app)).toEqual(['slack']);
    expect(period.handoff).toMatchObject({ from: { app: 'figma' }, to: { app: 'slack' }, count: 1 });
  });

  it('leaves break sessions out', () => {
    const pause = { ...record({ id: 'pause', date: DAY, start: '12:00', duration: 30 }), entryType: 'break' };
    const rows = [row('Figma', 'a', at(DAY, '11:00')), row('Slack', 'a', at(DAY, '12:05'), 'pause'), row('Notion', 'a', at(DAY, '13:00'))];
    expect(conceptScore(week, [pause], { appRows: rows }).latestTrace.map((v) => v.app)).toEqual(['figma', 'notion']);
  });

  it('gives a tied handoff to the pair met first', () => {
    const rows = [
      row('Notion', 'a', at(DAY, '09:00')), row('Slack', 'a', at(DAY, '09:10')),
      row('Figma', 'a', at(DAY, '09:20')), row('Code', 'a', at(DAY, '09:30')),
      row('Notion', 'a', at(DAY, '09:40')), row('Slack', 'a', at(DAY, '09:50')),
      row('Figma', 'a', at(DAY, '10:00')), row('Code', 'a', at(DAY, '10:10')),
    ];
    expect(topHandoff(appVisits(rows, week))).toMatchObject({ from: { app: 'notion' }, to: { app: 'slack' }, count: 2 });
  });
});
