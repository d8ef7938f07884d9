// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { SessionRecord } from './sessionAdapter';
import {
  assignLanes,
  checkInSpans,
  groupShortSessions,
  itemDetail,
  longStretches,
  mergeStretches,
  recordStretches,
  spansInWindow,
  splitVisibleSessions,
  timelineGaps,
  topApps,
  type SpanNote,
  type TypeStretch,
} from './sessionSegmentation';

const MIN = 60_000;
// 2026-01-14 09:00 local (London is on UTC in January).
const T0 = Date.parse('2026-01-14T09:00:00Z');
const at = (minutes: number) => T0 + minutes * MIN;
const iso = (minutes: number) => new Date(at(minutes)).toISOString();

function record(id: string, fromMin: number, toMin: number, over: Partial<SessionRecord> = {}): SessionRecord {
  const minutes = toMin - fromMin;
  return {
    id, entryId: id, date: '2026-01-14', projectId: 'p1', title: id, start: '', end: '',
    duration: minutes, active: minutes, idle: 0, break: 0, apps: [], segments: [],
    entryType: 'work', isLive: false, startMs: at(fromMin), endMs: at(toMin), ...over,
  };
}
const checkIn = (id: string, minute: number, over: Partial<SpanNote> = {}): SpanNote => ({ id, noteTime: iso(minute), source: 'check_in', ...over });

describe('checkInSpans', () => {
  it.each([
    {
      name: 'speaks back to the previous check-in of its session',
      records: [record('s', 0, 60)],
      notes: [checkIn('a', 6, { timeEntryId: 's' }), checkIn('b', 10, { timeEntryId: 's' })],
      want: { id: 'b', startMs: at(6), endMs: at(10), bound: 'previous-check-in', homeId: 's' },
    },
    {
      name: 'covers one full interval deep in a session',
      records: [record('s', 0, 60)],
      notes: [checkIn('b', 40, { timeEntryId: 's' })],
      want: { startMs: at(25), endMs: at(40), bound: 'interval' },
    },
    {
      name: 'reaches into the work session just before its own',
      records: [record('before', -20, 0, { projectId: 'p0' }), record('s', 0, 60)],
      notes: [checkIn('b', 5, { timeEntryId: 's' })],
      want: { startMs: at(-10), endMs: at(5), bound: 'interval', reachIds: ['before'] },
    },
    {
      name: 'stops the reach at an earlier check-in before the session',
      records: [record('before', -20, 0), record('s', 0, 60)],
      notes: [checkIn('old', -8, { timeEntryId: 'before' }), checkIn('b', 5, { timeEntryId: 's' })],
      want: { startMs: at(-8), endMs: at(5), bound: 'previous-check-in', reachIds: ['before'] },
    },
    {
      name: 'reaches only as far as the earlier work goes',
      records: [record('before', -4, -2), record('s', 0, 60)],
      notes: [checkIn('b', 5, { timeEntryId: 's' })],
      want: { startMs: at(-4), endMs: at(5), bound: 'session-start', reachIds: ['before'] },
    },
    {
      name: 'starts at its session when nothing came before',
      records: [record('s', 0, 60)],
      notes: [checkIn('b', 5, { timeEntryId: 's' })],
      want: { startMs: at(0), endMs: at(5), bound: 'session-start' },
    },
    {
      name: 'a manual note outside any session is a point without a home',
      records: [record('s', 0, 60)],
      notes: [{ id: 'm', noteTime: iso(90), source: 'manual' }],
      want: { kind: 'manual', startMs: at(90), endMs: at(90), bound: 'point', homeId: null },
    },
    {
      name: 'a note after its finished home is pulled back to the session end',
      records: [record('s', 0, 30)],
      notes: [{ id: 'm', noteTime: iso(45), source: 'manual', timeEntryId: 's' }],
      want: { startMs: at(30), endMs: at(30), bound: 'point', homeId: 's' },
    },
  ])('$name', ({ records, notes, want }) => {
    const spans = checkInSpans(notes, records, { checkInIntervalMin: 15 });
    const span = spans[spans.length - 1]!;
    expect(span).toMatchObject(want);
    if (!('reachIds' in want)) expect(span.reachIds).toBeUndefined();
  });

  it('uses the default interval for a bad setting and drops notes without a time', () => {
    const spans = checkInSpans([checkIn('b', 40), { id: 'x', noteTime: 'later', source: 'check_in' }], [record('s', 0, 60)], { checkInIntervalMin: 'soon' });
    expect(spans).toHaveLength(1);
    expect(spans[0]).toMatchObject({ startMs: at(25), homeId: 's', projectId: 'p1' });
  });

  it('spansInWindow picks by overlap, and marks spans taken only for reaching into a wanted session', () => {
    const records = [record('before', -20, 0), record('s', 0, 60)];
    const spans = checkInSpans([checkIn('b', 5, { timeEntryId: 's' }), checkIn('c', 50, { timeEntryId: 's' })], records, { checkInIntervalMin: 15 });
    expect(spansInWindow(spans, at(60), at(0)).map((s) => s.id)).toEqual(['b', 'c']);
    expect(spansInWindow(spans, at(20), at(30))).toEqual([]);
    const reached = spansInWindow(spans, at(-20), at(0), { homeIds: 'before' });
    expect(reached).toEqual([expect.objectContaining({ id: 'b', reached: true })]);
    expect(spansInWindow(spans, at(-20), at(60), { homeIds: ['s'] }).every((s) => !s.reached)).toBe(true);
  });
});

describe('hiding, grouping and lanes', () => {
  it('hides finished sessions under a minute, never a live one', () => {
    const { visible, hidden } = splitVisibleSessions([
      record('short', 0, 0.99),
      record('minute', 1, 2),
      record('live', 3, 3, { isLive: true, duration: 0 }),
    ]);
    expect(visible.map((r) => r.id)).toEqual(['minute', 'live']);
    expect(hidden.map((r) => r.id)).toEqual(['short']);
  });

  it('groups runs of short sessions and leaves a lone one as a session item', () => {
    const run = groupShortSessions([record('a', 0, 2), record('b', 7, 10), record('c', 15, 19, { projectId: 'p2' }), record('d', 20, 21, { projectId: 'p3' })]);
    expect(run).toEqual([expect.objectContaining({ kind: 'group', key: 'group:a', count: 4, minutes: 10, projectIds: ['p1', 'p2', 'p3'], startMs: at(0), endMs: at(21) })]);

    const split = groupShortSessions([record('a', 0, 2), record('b', 7, 10), record('c', 22, 26)]);
    expect(split.map((item) => item.key)).toEqual(['group:a', 'c']);

    const lone = groupShortSessions([record('long1', 0, 30), record('x', 31, 33), record('long2', 34, 60)]);
    expect(lone.map((item) => item.kind)).toEqual(['session', 'session', 'session']);
  });

  it('gives overlapping items separate lanes within their cluster only', () => {
    const lanes = assignLanes([
      { id: 'a', startMs: at(0), endMs: at(30) },
      { id: 'b', startMs: at(10), endMs: at(20) },
      { id: 'c', startMs: at(40), endMs: at(50) },
      { id: 'odd', startMs: undefined, endMs: at(5) },
    ]);
    expect(lanes.map(({ id, lane, lanes: count }) => [id, lane, count])).toEqual([
      ['a', 0, 2], ['b', 1, 2], ['c', 0, 1], ['odd', 0, 1],
    ]);
  });
});

describe('stretches', () => {
  it('lays a record out from its segments and cuts it at its end', () => {
    const rec = record('r', 0, 10, {
      segments: [
        { start: 540, minutes: 4, type: 'active' },
        { start: 999, minutes: 2, type: 'active' },
        { start: 546, minutes: 6, type: 'idle' },
      ],
    });
    expect(recordStretches(rec).map(({ startMs, endMs, type }) => [startMs - T0, endMs - T0, type])).toEqual([
      [0, 6 * MIN, 'active'],
      [6 * MIN, 10 * MIN, 'idle'],
    ]);
    const live = record('l', 0, 5, { isLive: true, segments: [] });
    expect(recordStretches(live, { nowMs: at(8) })).toEqual([{ startMs: at(0), endMs: at(8), type: 'active', recordId: 'l' }]);
  });

  it('folds short stretches into their neighbour and keeps their time in the split', () => {
    const s = (from: number, to: number, type: TypeStretch['type']): TypeStretch => ({ startMs: T0 + from, endMs: T0 + to, type, recordId: 'r' });
    const blocks = mergeStretches([s(0, 30_000, 'active'), s(30_000, 630_000, 'idle'), s(630_000, 660_000, 'active')]);
    expect(blocks).toHaveLength(1);
    expect(blocks[0]).toMatchObject({ type: 'idle', startMs: T0, endMs: T0 + 660_000, split: { active: 60_000, idle: 600_000 } });
    expect(blocks[0]!.members).toHaveLength(3);

    // Another session's stretch, or one past the join gap, is never folded in.
    const apart = mergeStretches([s(0, 30_000, 'active'), { ...s(30_000, 630_000, 'idle'), recordId: 'other' }, s(900_000, 930_000, 'active')]);
    expect(apart.map((b) => b.type)).toEqual(['active', 'idle', 'active']);
  });

  it('finds gaps and long stretches', () => {
    const items = [
      { startMs: at(0), endMs: at(10) },
      { startMs: at(5), endMs: at(20) },
      { startMs: at(30), endMs: at(31) },
    ];
    expect(timelineGaps(items)).toEqual([{ startMs: at(20), endMs: at(30) }]);
    expect(longStretches(items)).toEqual(items.slice(0, 2));
  });
});

describe('topApps and itemDetail', () => {
  const app = (id: string, minutes: number, tracked = minutes) => ({ id, name: id, minutes, tracked });

  it('shows the first n and labels the rest', () => {
    const top = topApps([app('a', 1), app('b', 5), app('c', 3), app('d', 0, 2), app('e', 4), app('zero', 0, 0)], 3);
    expect(top.shown.map((a) => a.id)).toEqual(['b', 'e', 'c']);
    expect(top).toMatchObject({ more: 2, label: '+2', total: 5 });
    expect(topApps([app('a', 1)])).toMatchObject({ more: 0, label: null });
  });

  it('details a group from its members and a live session up to now', () => {
    const members = [
      record('a', 0, 2, { apps: [app('chrome', 2)] }),
      record('b', 5, 8, { apps: [app('chrome', 1), app('slack', 2)] }),
    ];
    const [group] = groupShortSessions(members);
    const detail = itemDetail(group!, null, [], { nowMs: at(10) });
    expect(detail).toMatchObject({ kind: 'group', title: '2 short sessions', count: 2, projectId: 'p1', minutes: 5, hasNote: false });
    expect(detail.apps.map((a) => [a.id, a.minutes])).toEqual([['chrome', 3], ['slack', 2]]);

    const live = record('l', 0, 5, { isLive: true, segments: [{ start: 540, minutes: 5, type: 'active' }] });
    const spans = checkInSpans([checkIn('n', 7, { timeEntryId: 'l' })], [live], {});
    const liveDetail = itemDetail(live, null, spans, { nowMs: at(12) });
    expect(liveDetail).toMatchObject({ kind: 'session', endMs: at(12), active: 12, minutes: 12, hasNote: true, isLive: true });
  });
});
