import { describe, expect, it } from 'vitest';
import { dateKeyStartMs } from '../../../services/dateKeys';
import type { SessionRecord } from '../../../services/timeline/sessionAdapter';
import { checkInSpans } from '../../../services/timeline/sessionSegmentation';
import { timeFrame } from '../planGeometry';
import {
  enrichSessions,
  groupCardName,
  inTask,
  layoutSessionCards,
  listInRows,
  maxShortMs,
  noteRows,
  sessionCardName,
  sessionLabel,
  sessionTimeText,
  sizeClass,
  type CalendarNote,
  type EnrichedSession,
  type SessionCardLayout,
} from './sessionCards';

const DAY = '2026-03-10';
const MIN = 60_000;
const at = (hhmm: string) => {
  const [h, m] = hhmm.split(':').map(Number);
  return dateKeyStartMs(DAY) + (h! * 60 + m!) * MIN;
};

function record(id: string, start: string, end: string, extra: Partial<SessionRecord> = {}): SessionRecord {
  const startMs = at(start);
  const endMs = at(end);
  const minutes = (endMs - startMs) / MIN;
  return {
    id, entryId: id, date: DAY, projectId: 'p1', title: `Session ${id}`, start, end, duration: minutes, active: minutes, idle: 0, break: 0,
    apps: [{ id: 'figma', name: 'Figma', minutes, tracked: minutes }], segments: [], entryType: 'work', isLive: false, startMs, endMs, ...extra,
  };
}

const names = (id: string) => (id === 'p1' ? 'Brand Refresh' : null);
const enrich = (records: SessionRecord[], notes: CalendarNote[] = [], interval = 15) =>
  enrichSessions(records, names, checkInSpans(notes, records, { checkInIntervalMin: interval }));
const checkIn = (id: string, time: string, text: string, entry = 's1'): CalendarNote => ({
  id, noteTime: new Date(at(time)).toISOString(), source: 'check_in', timeEntryId: entry, projectId: 'p1', text,
});

const dayFrame = timeFrame([], []);
const layout = (sessions: EnrichedSession[], view: 'day' | 'week' = 'day') =>
  layoutSessionCards(sessions, dayFrame, DAY, maxShortMs(view, dayFrame)).cards;
const shape = (card: SessionCardLayout) => (card.kind === 'group' ? `group of ${card.group!.count}` : card.key);

describe('session cards', () => {
  it.each([
    ['three 2-minute sessions 3 minutes apart form one group', [['a', '10:00', '10:02'], ['b', '10:05', '10:07'], ['c', '10:10', '10:12']], 'day', ['group of 3']],
    [
      'a 6-minute session between them splits the run',
      [['a', '10:00', '10:02'], ['b', '10:05', '10:07'], ['x', '10:08', '10:14'], ['c', '10:17', '10:19']],
      'day',
      ['group of 2', 'x', 'c'],
    ],
    ['in Week view at 608 px, 28 minutes counts as short', [['a', '10:00', '10:28'], ['b', '10:40', '11:08']], 'week', ['group of 2']],
    ['in Week view at 608 px, 29 minutes does not', [['a', '10:00', '10:29'], ['b', '10:40', '11:09']], 'week', ['a', 'b']],
    ['in Day view 28 minutes is not short', [['a', '10:00', '10:28'], ['b', '10:40', '11:08']], 'day', ['a', 'b']],
    ['a session under a minute draws nothing', [['a', '10:00', '10:00'], ['b', '11:00', '12:00']], 'day', ['b']],
  ] as const)('%s', (_name, rows, view, expected) => {
    const sessions = enrich(rows.map(([id, s, e]) => record(id, s, e)));
    expect(layout(sessions, view).map(shape)).toEqual(expected);
  });

  it('a group is titled with its count in its accessible name', () => {
    const [card] = layout(enrich([record('a', '10:00', '10:02'), record('b', '10:05', '10:07'), record('c', '10:10', '10:12')]));
    expect(groupCardName(card!.group!, ['Brand Refresh'], '24h')).toBe('3 short sessions, 10:00–10:12, 6m tracked, Brand Refresh. Show them.');
  });

  it('puts two overlapping sessions in two lanes', () => {
    const cards = layout(enrich([record('a', '10:00', '11:00'), record('b', '10:30', '11:30'), record('c', '12:00', '13:00')]));
    expect(cards.map((c) => [c.key, c.lane, c.lanes])).toEqual([['a', 0, 2], ['b', 1, 2], ['c', 0, 1]]);
  });

  it('moves a short card up to end 4 px above the next one, and shrinks it to no less than 10 px', () => {
    const ppm = 608 / 540;
    const y = (hhmm: string) => ((at(hhmm) - at('09:00')) / MIN) * ppm;
    const [a, b] = layout(enrich([record('a', '10:00', '10:10'), record('b', '10:15', '11:00')]));
    expect(a!.height).toBe(28);
    expect(a!.top + a!.height).toBeCloseTo(b!.top - 4, 6);
    expect(b!.top).toBeCloseTo(y('10:15'), 6);

    const [x, s, z] = layout(enrich([record('x', '10:00', '10:05'), record('y', '10:06', '10:11'), record('z', '10:12', '10:40')]));
    expect(x!.top + x!.height).toBeCloseTo(s!.top - 4, 6);
    expect(s!.top).toBeCloseTo(x!.top + x!.height + 4, 6);
    expect(s!.height).toBe(10);
    expect(z!.top).toBeCloseTo(y('10:12'), 6);
  });

  it('holds a card inside the frame and draws nothing for an unreadable session', () => {
    const broken = { ...record('bad', '10:00', '11:00'), startMs: Number.NaN };
    const cards = layout(enrich([record('late', '17:50', '19:00'), broken, record('early', '07:00', '07:30')]));
    expect(cards.map((c) => c.key)).toEqual(['early', 'late']);
    const late = cards[1]!;
    expect(late.top + late.height).toBeLessThanOrEqual(608);
    expect(cards[0]!).toMatchObject({ top: 0, height: 28, lanes: 1 });
  });

  it.each([
    ['day', [[47, 'slim'], [48, 'short'], [71, 'short'], [72, 'medium'], [97, 'medium'], [98, 'tall']]],
    ['week', [[43, 'slim'], [44, 'short'], [63, 'short'], [64, 'medium'], [89, 'medium'], [90, 'tall']]],
  ] as const)('size classes in %s view', (view, cases) => {
    for (const [height, expected] of cases) expect([height, sizeClass(height, view)]).toEqual([height, expected]);
  });

  it('gives note rows to tall cards only, and cuts a long list with "+<k> more"', () => {
    expect([97, 98, 119, 120, 136].map((h) => noteRows(h, 'day'))).toEqual([0, 0, 0, 1, 2]);
    expect([89, 110, 111].map((h) => noteRows(h, 'week'))).toEqual([0, 0, 1]);
    expect(listInRows(['a', 'b'], 2)).toEqual({ shown: ['a', 'b'], more: 0 });
    expect(listInRows(['a', 'b', 'c'], 2)).toEqual({ shown: ['a'], more: 2 });
    expect(listInRows(['a', 'b', 'c'], 0)).toEqual({ shown: [], more: 0 });
  });

  it('reads a live session as "<start> – now" with an "In progress" trailing gap', () => {
    const live = record('s1', '10:00', '11:00', { isLive: true });
    const [session] = enrich([live], [checkIn('n1', '10:30', 'Wrote the intro')], 30);
    expect(sessionTimeText(session!, '24h')).toBe('10:00 – now');
    expect(sessionTimeText(session!, '12h')).toBe('10:00 AM – now');
    expect(session!.slices.map((s) => [s.kind, s.gap ?? null, s.text])).toEqual([
      ['check_in', null, 'Wrote the intro'],
      ['gap', 'open', 'In progress'],
    ]);
  });

  it.each([
    ['check-ins 10:00-10:20 and 10:40-11:00 leave a 20-minute "No note" gap', 20, [
      ['check_in', '10:00', '10:20', 'Outline'],
      ['gap', '10:20', '10:40', 'No note'],
      ['check_in', '10:40', '11:00', 'Draft'],
    ]],
    ['a 1-minute gap is dropped', 39, [
      ['check_in', '10:00', '10:20', 'Outline'],
      ['check_in', '10:21', '11:00', 'Draft'],
    ]],
  ] as const)('%s', (_name, interval, expected) => {
    const notes = [checkIn('n1', '10:20', 'Outline'), checkIn('n2', '11:00', 'Draft'), { ...checkIn('n3', '10:50', 'lost'), noteTime: 'yesterday' }];
    const [session] = enrich([record('s1', '10:00', '11:00')], notes, interval);
    const hhmm = (ms: number) => new Date(ms).toTimeString().slice(0, 5);
    expect(session!.slices.map((s) => [s.kind, hhmm(s.startMs), hhmm(s.endMs), s.text])).toEqual(expected);
    // The latest check-in with words describes the session.
    expect(sessionLabel(session!)).toEqual({ text: 'Draft', noted: true });
  });

  it('turns a manual note into a point and drops the gap that holds it', () => {
    const notes: CalendarNote[] = [{ id: 'm', noteTime: new Date(at('10:30')).toISOString(), source: 'note', timeEntryId: 's1', text: ' Call <b>Ana</b> ' }];
    const [session] = enrich([record('s1', '10:00', '11:00')], notes);
    expect(session!.slices.map((s) => [s.kind, s.point, s.text])).toEqual([['manual', true, 'Call <b>Ana</b>']]);
    expect(sessionLabel(session!)).toEqual({ text: 'No note', noted: false });
  });

  it('names a session card for screen readers', () => {
    const [noted] = enrich([record('s1', '10:00', '11:00', { active: 50, idle: 10 })], [checkIn('n1', '10:50', 'Brief')], 60);
    expect(sessionCardName(noted!, 'Brand Refresh', '12h')).toBe('Brief, Brand Refresh, 10 Mar, 10:00–11:00 AM, 50m active / 10m idle, 1 note');
    const [plain] = enrich([record('s2', '13:00', '13:45', { active: 0, idle: 0, projectId: 'unassigned' })]);
    expect(plain!.projectName).toBe('Unassigned');
    expect(sessionCardName(plain!, 'Uncategorized', '24h')).toBe('No note, Uncategorized, 10 Mar, 13:00–13:45, 45m');
    const [brk] = enrich([record('s3', '12:00', '12:20', { entryType: 'break', active: 0, break: 20 })]);
    expect(sessionLabel(brk!)).toEqual({ text: 'Break', noted: true });
    expect(brk!.detail).toBe('20m break');
  });

  it('counts a card in a task when half its time lies in task slots', () => {
    const card = { startMs: at('10:00'), endMs: at('11:00') };
    expect(inTask(card, [{ startMs: at('10:30'), endMs: at('12:00') }])).toBe(true);
    expect(inTask(card, [{ startMs: at('10:31'), endMs: at('12:00') }])).toBe(false);
    // Overlapping slots count once.
    expect(inTask(card, [{ startMs: at('10:00'), endMs: at('10:20') }, { startMs: at('10:10'), endMs: at('10:25') }])).toBe(false);
  });
});
