// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { dateKeyStartMs } from '../dateKeys';
import type { SessionRecord } from './sessionAdapter';
import {
  buildDayTimeline,
  minutesInWords,
  noteLinesOf,
  timelineFrame,
  type TimelineRow,
  type TimelineSpan,
} from './dayTimeline';

const DAY = '2026-03-10';
const MIN = 60_000;
const at = (hhmm: string) => {
  const [h, m] = hhmm.split(':').map(Number);
  return dateKeyStartMs(DAY) + (h! * 60 + m!) * MIN;
};

interface RecordSpec {
  id: string;
  start: string;
  active?: number;
  idle?: number;
  brk?: number;
  live?: boolean;
  startOffsetMs?: number;
  projectId?: string;
  title?: string;
}

function record({ id, start, active = 0, idle = 0, brk = 0, live = false, startOffsetMs = 0, projectId = 'p1', title }: RecordSpec): SessionRecord {
  const startMs = at(start) + startOffsetMs;
  const duration = active + idle + brk;
  return {
    id, entryId: id, date: DAY, projectId, title: title ?? `Session ${id}`, start, end: '', duration, active, idle, break: brk,
    apps: [], segments: [], entryType: 'work', isLive: live, startMs, endMs: startMs + duration * MIN,
  };
}

function checkIn(id: string, homeId: string, from: string, to: string, text: string): TimelineSpan {
  return {
    note: { id, noteTime: new Date(at(to)).toISOString(), source: 'check_in', text },
    id, kind: 'check_in', atMs: at(to), homeId, projectId: null, startMs: at(from), endMs: at(to), bound: 'interval',
  };
}

const window = (frame: { start: number; end: number }) => [frame.start / 60, frame.end / 60];

describe('the window', () => {
  it.each([
    ['an empty past day at 23:59:59', null, at('23:59') + 59_000, null, [21, 24]],
    ['activity near midnight stops at 24:00 and keeps 3 hours', { start: 1390, end: 1420 }, at('23:50'), null, [21, 24]],
    ['activity after midnight starts no earlier than 00:00', { start: 10, end: 30 }, at('00:40'), null, [0, 3]],
    ['no activity, no schedule, inside 09:00–17:00', null, at('10:00'), null, [9, 17]],
    ['no activity, in the lead-in of the work window', null, at('07:00'), { startMinutes: 480, endMinutes: 960 }, [7, 16]],
    ['no activity, outside every window', null, at('06:00'), null, [4, 7]],
    ['activity inside the work window widens to all of it', { start: 600, end: 660 }, at('11:00'), { startMinutes: 480, endMinutes: 1020 }, [8, 17]],
  ])('%s', (_name, activity, nowMs, work, hours) => {
    expect(window(timelineFrame(DAY, nowMs, activity, work))).toEqual(hours);
  });

  it.each([
    ['14 hours tick every 2', { start: 360, end: 1200 }, [6, 8, 10, 12, 14, 16, 18, 20]],
    ['20 hours tick every 3', { start: 120, end: 1320 }, [2, 5, 8, 11, 14, 17, 20]],
    ['12 hours tick every hour', { start: 480, end: 1200 }, [8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20]],
  ])('%s', (_name, activity, ticks) => {
    expect(timelineFrame(DAY, dateKeyStartMs(DAY) + activity.start * MIN, activity, null).ticks).toEqual(ticks);
  });
});

describe('slots and gaps', () => {
  const build = (records: SessionRecord[], nowMs: number, extra: { spans?: TimelineSpan[]; rows?: TimelineRow[] } = {}) =>
    buildDayTimeline({ records, nowMs, today: DAY, workWindow: null, ...extra });
  const ranges = (slots: Array<{ startMs: number; endMs: number }>) =>
    slots.map((s) => [new Date(s.startMs).toISOString().slice(11, 16), new Date(s.endMs).toISOString().slice(11, 16)]);

  it('draws nothing for no records and for sessions under a minute', () => {
    for (const records of [[], [record({ id: 'a', start: '10:00', active: 0.9 })]]) {
      const day = build(records, at('12:00'));
      expect(day.slots).toEqual([]);
      expect(day.gaps).toEqual([]);
    }
  });

  it('cuts a session at a check-in in its middle into three slots', () => {
    const a = record({ id: 'a', start: '10:00', active: 90 });
    const day = build([a], at('11:30'), { spans: [checkIn('n1', 'a', '10:30', '11:00', 'Wrote the brief')] });
    expect(ranges(day.slots)).toEqual([['10:00', '10:30'], ['10:30', '11:00'], ['11:00', '11:30']]);
    expect(day.slots.map((s) => s.description)).toEqual([null, 'Wrote the brief', null]);
    expect(day.slots[1]!.title).toBe('Wrote the brief');
    expect(day.slots[1]!.fallback).toBe('Session a');
  });

  it('makes one slot of two touching check-ins with the same text', () => {
    const a = record({ id: 'a', start: '10:00', active: 120 });
    const spans = [checkIn('n1', 'a', '10:20', '10:40', 'Writing  brief'), checkIn('n2', 'a', '10:40', '11:00', 'writing brief ')];
    const day = build([a], at('12:00'), { spans });
    expect(ranges(day.slots)).toEqual([['10:00', '10:20'], ['10:20', '11:00'], ['11:00', '12:00']]);
    // The two lines make one, and the note covers the whole slot, so nothing more is said.
    expect(noteLinesOf(day.slots[1]!)).toEqual({ lines: [], noted: null });
  });

  it.each([
    ['1 minute after a longer one is folded into it', 1, [['09:00', '12:02']]],
    ['5 minutes away from everything stays its own slot', 5, [['09:00', '12:00'], ['12:05', '12:06']]],
  ])('in a 9-hour window a 90 s session %s', (_name, away, expected) => {
    const long = record({ id: 'long', start: '09:00', active: 180 });
    const short = record({ id: 'short', start: '12:00', active: 1.5, startOffsetMs: away * MIN });
    const day = build([long, short], at('17:45'));
    expect(window(day.frame)).toEqual([9, 18]);
    expect(day.minMs).toBe(216_000);
    expect(ranges(day.slots).map(([s, e]) => [s, e.slice(0, 5)])).toEqual(expected);
    if (away === 1) expect(day.slots[0]!.recordIds).toEqual(['long', 'short']);
  });

  it.each([
    ['a live session reaches to now with no trailing gap', true, '10:40', 0, false],
    ['a finished session 10 minutes before now leaves a trailing gap', false, '10:40', 1, true],
    ['a finished session 1 minute before now leaves none', false, '10:31', 0, false],
  ])('%s', (_name, live, now, gaps, trailing) => {
    const a = record({ id: 'a', start: '10:00', active: 30, live });
    const day = build([a], at(now));
    expect(day.slots[0]!.isLive).toBe(live);
    if (live) expect(day.slots[0]!.endMs).toBe(at(now));
    expect(day.gaps).toHaveLength(gaps);
    if (trailing) expect(day.gaps[0]).toMatchObject({ trailing: true, startMs: at('10:30'), endMs: at('10:40'), minutes: 10 });
  });

  it('keeps gaps between slots of at least the smallest gap', () => {
    const records = [record({ id: 'a', start: '09:00', active: 60 }), record({ id: 'b', start: '11:00', active: 60 }), record({ id: 'c', start: '12:01', active: 60 })];
    const day = build(records, at('13:01'));
    expect(day.gaps.map((g) => [g.startMs, g.endMs, g.trailing])).toEqual([[at('10:00'), at('11:00'), false]]);
  });

  it('scales app minutes from the rows down to the slot', () => {
    const a = record({ id: 'a', start: '10:00', active: 30 });
    const row = (app: string, productive: number): TimelineRow => ({
      time_entry_id: 'a', app_name: app, start_time: new Date(at('10:00')).toISOString(), duration: productive, productive_time: productive, idle_time: 0, break_time: 0,
    });
    const day = build([a], at('10:30'), { rows: [row('Code', 1800), row('Figma', 1800), { ...row('Other', 600), time_entry_id: 'elsewhere' }] });
    const apps = day.slots[0]!.apps;
    expect(apps.map((app) => [app.name, app.minutes, app.tracked])).toEqual([['Code', 15, 15], ['Figma', 15, 15]]);
    expect(day.slots[0]!.title).toBe('Code');
  });

  it.each([
    ['with no note titles a 90 % idle slot "Idle"', [], 'Idle', null],
    ['a check-in note names it', [checkIn('n1', 'a', '10:00', '10:30', 'Reading')], 'Reading', 'Reading'],
  ])('%s', (_name, spans, title, description) => {
    const a = record({ id: 'a', start: '10:00', active: 3, idle: 27 });
    a.apps = [{ id: 'code', name: 'Code', minutes: 3, tracked: 30 }];
    const day = build([a], at('10:30'), { spans });
    expect(day.slots[0]).toMatchObject({ type: 'idle', app: null, title, description });
  });
});

describe('minutesInWords', () => {
  it.each([
    [65, '1 hour 5 minutes'],
    [0, '0 minutes'],
    [120, '2 hours'],
    [1, '1 minute'],
  ])('%s minutes', (minutes, words) => {
    expect(minutesInWords(minutes)).toBe(words);
  });
});
