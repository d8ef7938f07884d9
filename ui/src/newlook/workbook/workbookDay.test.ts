// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { WorkbookNote } from '../../services/workbookNotes';
import {
  buildTimesheetRows, buildWorkbookDay, clockLabel, defaultNoteTime, durationLabel, entryDurationSeconds, findBlockAt,
  timesheetCsv, topAppsOf, type DayEntry, type DaySegment, type LiveSessionRef, type WorkbookGap,
} from './workbookDay';

const DAY = '2025-03-04';
const PREV = '2025-03-03';
// Local wall-clock instants on the test day (the workers run in a zone with daylight saving).
const at = (hhmm: string, seconds = 0, key = DAY) => {
  const [y, m, d] = key.split('-').map(Number);
  const [h, mi] = hhmm.split(':').map(Number);
  return new Date(y!, m! - 1, d!, h!, mi!, seconds).getTime();
};
const iso = (hhmm: string, seconds = 0, key = DAY) => new Date(at(hhmm, seconds, key)).toISOString();
const uuid = (n: number) => `0000000${n}-0000-4000-8000-000000000000`;

function entry(id: string, from: string, to: string | null, extra: Partial<DayEntry> = {}): DayEntry {
  const [fh, fs] = from.split('+');
  const [th, ts] = (to ?? '').split('+');
  return {
    id, date_local: DAY, start_time: iso(fh!, Number(fs ?? 0)), end_time: to ? iso(th!, Number(ts ?? 0)) : undefined,
    productive_time: to ? Math.round((at(th!, Number(ts ?? 0)) - at(fh!, Number(fs ?? 0))) / 1000) : 0,
    idle_time: 0, break_time: 0, entry_type: 'work', ...extra,
  };
}

let noteSeq = 0;
function note(hhmm: string, extra: Partial<WorkbookNote> = {}): WorkbookNote {
  noteSeq += 1;
  return {
    id: `n${noteSeq}`, userId: 'u', noteTime: iso(hhmm), dateLocal: DAY, body: `at ${hhmm}`, source: 'manual',
    createdAt: 'c', updatedAt: 'u', ...extra,
  };
}

const gaps = (entries: DayEntry[], live: LiveSessionRef | null = null) =>
  buildWorkbookDay(DAY, entries, [], [], live).items.filter((item): item is WorkbookGap => item.kind === 'gap')
    .map((gap) => `${clockLabel(gap.startMs)}-${clockLabel(gap.endMs)} ${durationLabel(gap.seconds)} untracked`);

describe('gaps between sessions', () => {
  it.each<[string, DayEntry[], string[]]>([
    ['30 s apart: none', [entry('a', '09:00', '10:00'), entry('b', '10:00+30', '11:00')], []],
    ['one minute apart', [entry('a', '09:00', '10:00'), entry('b', '10:01', '11:00')], ['10:00-10:01 1m untracked']],
    ['a session inside another: none', [entry('a', '09:00', '12:00'), entry('b', '10:00', '11:00')], []],
    ['a later session after a nested one measures from the outer end', [entry('a', '09:00', '12:00'), entry('b', '10:00', '11:00'), entry('c', '12:30', '13:00')], ['12:00-12:30 30m untracked']],
    ['never before the first or after the last block', [entry('a', '09:00', '10:00')], []],
  ])('%s', (_name, entries, expected) => {
    expect(gaps(entries)).toEqual(expected);
  });

  it('shows the gap before the live block and nothing after it', () => {
    const live = { id: 'tmp-live', entryType: 'work', startTime: iso('11:00') };
    const later = entry('late', '12:00', '12:30', { start_time: iso('12:00') });
    expect(gaps([entry('a', '09:00', '10:00'), later], live)).toEqual(['10:00-11:00 1h 0m untracked']);
  });
});

describe('the live session', () => {
  it('a temporary id adopts the one stored open entry of the day, with its linked notes, shown once', () => {
    const stored = entry(uuid(1), '10:00', null);
    const live = { id: 'local-123', projectId: 'p1', entryType: 'work', startTime: iso('10:00', 0) + '' };
    const linked = note('10:20', { timeEntryId: uuid(1) });
    const day = buildWorkbookDay(DAY, [entry(uuid(2), '08:00', '09:00'), stored], [{ time_entry_id: uuid(1), app_name: 'Code', duration: 60 }], [linked], live);
    expect(day.liveBlockId).toBe(uuid(1));
    expect(day.blocks.map((b) => [b.id, b.isLive])).toEqual([[uuid(2), false], [uuid(1), true]]);
    const liveBlock = day.blocks[1]!;
    expect(liveBlock).toMatchObject({ endMs: null, projectId: 'p1', durationSeconds: 0, topApps: [{ appName: 'Code', seconds: 60 }] });
    expect(liveBlock.notes.map((n) => n.note.id)).toEqual([linked.id]);
    expect(day.totals.sessions).toBe(2);
    expect(findBlockAt(day, at('23:59'))?.id).toBe(uuid(1));
  });

  it("a running session that started yesterday gives today no block and no session", () => {
    const open: DayEntry = { ...entry(uuid(3), '22:00', null), date_local: PREV, start_time: iso('22:00', 0, PREV) };
    const live = { id: uuid(3), entryType: 'work', startTime: open.start_time };
    const day = buildWorkbookDay(DAY, [open], [], [], live);
    expect(day).toMatchObject({ blocks: [], items: [], liveBlockId: null, totals: { sessions: 0, trackedSeconds: 0 } });
  });

  it('a live id whose stored entry already ended shows the stored block and no live one', () => {
    const ended = entry(uuid(4), '09:00', '10:00');
    const day = buildWorkbookDay(DAY, [ended], [], [], { id: uuid(4), entryType: 'work', startTime: ended.start_time });
    expect(day.liveBlockId).toBeNull();
    expect(day.blocks.map((b) => [b.id, b.isLive, b.durationSeconds])).toEqual([[uuid(4), false, 3600]]);
  });
});

describe('placing notes', () => {
  const early = entry('early', '09:00', '10:00');
  const later = entry('later', '10:15', '11:00');

  it.each<[string, DayEntry[], string]>([
    ['a note linked to 09:00-10:00 written at 10:30 lands in the 10:15 session', [early, later], 'later'],
    ['with no session at 10:30 it stands loose', [early], 'loose'],
  ])('%s', (_name, entries, home) => {
    const n = note('10:30', { timeEntryId: 'early' });
    const day = buildWorkbookDay(DAY, entries, [], [n], null);
    const block = day.blocks.find((b) => b.notes.some((p) => p.note.id === n.id));
    expect(block?.id ?? 'loose').toBe(home);
    if (home === 'loose') expect(day.items.at(-1)).toEqual({ kind: 'note', note: n, atMs: at('10:30') });
  });

  it('two sessions holding the time: the linked one, else the earlier', () => {
    const outer = entry('outer', '09:00', '12:00');
    const inner = entry('inner', '10:00', '11:00');
    const linked = note('10:30', { timeEntryId: 'inner' });
    const free = note('10:40');
    const day = buildWorkbookDay(DAY, [inner, outer], [], [linked, free], null);
    expect(day.blocks.map((b) => [b.id, b.notes.map((p) => p.note.id)])).toEqual([['outer', [free.id]], ['inner', [linked.id]]]);
  });

  it('an unparsable note time counts in the totals only', () => {
    const bad = note('09:30', { noteTime: 'not a time' });
    const good = note('09:10');
    const day = buildWorkbookDay(DAY, [entry('a', '09:00', '10:00')], [], [bad, good], null);
    expect(day.totals.notes).toBe(2);
    expect(day.blocks[0]!.notes.map((p) => p.note.id)).toEqual([good.id]);
    expect(buildTimesheetRows(day).map((r) => r.noteId)).toEqual([good.id]);
  });

  it('orders items by time, blocks before notes at the same instant, notes in a block by time', () => {
    const n2 = note('09:40');
    const n1 = note('09:10');
    const looseAtStart = note('11:00');
    const day = buildWorkbookDay(DAY, [entry('a', '09:00', '10:00'), entry('b', '11:00', '11:00+30', { start_time: iso('11:00', 0) })], [], [n2, looseAtStart, n1], null);
    expect(day.blocks[0]!.notes.map((p) => p.note.id)).toEqual([n1.id, n2.id]);
    // The 11:00 note sits at the second block's start, so it is inside it.
    expect(day.items.map((i) => i.kind)).toEqual(['block', 'gap', 'block']);
    expect(day.blocks[1]!.notes.map((p) => p.note.id)).toEqual([looseAtStart.id]);
  });

  it('keeps only entries of the day, by date_local else the start day', () => {
    const other = { ...entry('other', '09:00', '10:00'), date_local: PREV };
    const undated = { ...entry('undated', '11:00', '12:00'), date_local: '' };
    expect(buildWorkbookDay(DAY, [other, undated], [], [], null).blocks.map((b) => b.id)).toEqual(['undated']);
  });
});

describe('entry rules', () => {
  it.each<[string, Partial<DayEntry>, number]>([
    ['the parts when above 0 (negatives as 0)', { productive_time: 100, idle_time: 20, break_time: -5, duration: 999 }, 120],
    ['else the stored duration', { productive_time: 0, idle_time: 0, break_time: 0, duration: 300 }, 300],
    ['else the span from start to end', { productive_time: 0, duration: 0 }, 3600],
    ['else 0 for an open entry', { productive_time: 0, duration: 0, end_time: undefined }, 0],
  ])('duration: %s', (_name, extra, seconds) => {
    expect(entryDurationSeconds(entry('a', '09:00', '10:00', extra))).toBe(seconds);
  });

  it('an open stored entry without a live session ends at start plus its duration', () => {
    const day = buildWorkbookDay(DAY, [entry('a', '09:00', null, { duration: 600 })], [], [], null);
    expect(day.blocks[0]!.endMs).toBe(at('09:10'));
  });

  it('top apps: summed per app, first icon key kept, zero dropped, three kept', () => {
    const seg = (app_name: string, extra: Partial<DaySegment>): DaySegment => ({ time_entry_id: 'e', app_name, ...extra });
    const segments = [
      seg('Slack', { productive_time: 50, icon_key: '' }),
      seg('Slack', { productive_time: 20, idle_time: 10, icon_key: 'slack-1' }),
      seg('Slack', { duration: 5, icon_key: 'slack-2' }),
      seg('Code', { duration: 85 }),
      seg('Arc', { productive_time: 40 }),
      seg('Bear', { productive_time: 40 }),
      seg('Zero', { duration: -4 }),
      { ...seg('Other entry', { duration: 900 }), time_entry_id: 'x' },
    ];
    // Ties fall back to the name: Code before Slack, Arc before Bear.
    expect(topAppsOf('e', segments)).toEqual([
      { appName: 'Code', seconds: 85 },
      { appName: 'Slack', iconKey: 'slack-1', seconds: 85 },
      { appName: 'Arc', seconds: 40 },
    ]);
  });

  it('totals count break durations as tracked and break entries as no session, the live block as a session', () => {
    const work = entry('w', '09:00', '10:00', { productive_time: 3000, idle_time: 600 });
    const pause = entry('b', '10:00', '10:15', { entry_type: 'break', productive_time: 0, break_time: 900 });
    const live = { id: uuid(9), entryType: 'work', startTime: iso('11:00') };
    expect(buildWorkbookDay(DAY, [work, pause], [], [note('09:30')], live).totals).toEqual({
      trackedSeconds: 4500, idleSeconds: 600, breakSeconds: 900, sessions: 2, notes: 1,
    });
  });
});

describe('timesheet rows and CSV', () => {
  const session = entry('s', '09:00', '10:00', { project_id: 'p1' });
  const first = note('09:20');
  const second = note('09:50', { projectId: 'p2', source: 'check_in' });
  const loose = note('11:00');
  const rows = () => buildTimesheetRows(buildWorkbookDay(DAY, [session], [], [loose, second, first], null));

  it('periods run from the previous note in the block, a loose note has none', () => {
    expect(rows().map((r) => [r.noteId, r.periodStartMs && clockLabel(r.periodStartMs), r.periodEndMs && clockLabel(r.periodEndMs), r.periodSeconds, r.projectId, r.blockId])).toEqual([
      [first.id, '09:00', '09:20', 1200, 'p1', 's'],
      [second.id, '09:20', '09:50', 1800, 'p2', 's'],
      [loose.id, null, null, null, null, null],
    ]);
  });

  const names: Record<string, string> = { p1: 'Acme, Inc', p2: '-x' };
  const lookup = (id: string | null) => (id ? names[id] ?? '' : '');

  it('writes a byte-order mark, the header, guarded and quoted fields and a final line feed', () => {
    const [a, b, c] = rows();
    const csv = timesheetCsv([{ ...a!, body: '=SUM(A1)' }, { ...b!, body: 'said "hi"' }, { ...c!, body: 'a\nb' }], DAY, lookup);
    expect(csv.startsWith('\uFEFFdate,time,period_start,period_end,period_minutes_in_session,project,source,note,note_time_utc\n')).toBe(true);
    expect(csv.endsWith('\n')).toBe(true);
    expect(csv).not.toContain('\r');
    expect(csv.slice(1).split('\n').slice(1)).toEqual([
      `${DAY},09:20,09:00,09:20,20,"Acme, Inc",manual,'=SUM(A1),${first.noteTime}`,
      `${DAY},09:50,09:20,09:50,30,'-x,check_in,"said ""hi""",${second.noteTime}`,
      `${DAY},11:00,,,,,manual,"a\nb",${loose.noteTime}`,
      '',
    ].join('\n').split('\n'));
  });

  it.each<[string, number, string]>([
    ['29 s rounds down', 29, '0'],
    ['30 s rounds up', 30, '1'],
    ['89 s is one minute', 89, '1'],
    ['90 s is two', 90, '2'],
  ])('period minutes: %s', (_name, seconds, minutes) => {
    const [row] = rows();
    expect(timesheetCsv([{ ...row!, periodSeconds: seconds }], DAY, lookup).split('\n')[1]!.split(',')[4]).toBe(minutes);
  });

  it.each(['+1', '@x', '\tx', '\rx'])('guards a body starting with %j', (body) => {
    const [row] = rows();
    expect(timesheetCsv([{ ...row!, body }], DAY, lookup)).toContain(`'${body[0]}`);
  });

  it('no rows give the header alone', () => {
    expect(timesheetCsv([], DAY, lookup)).toBe('\uFEFFdate,time,period_start,period_end,period_minutes_in_session,project,source,note,note_time_utc\n');
  });
});

describe('labels and the proposed note time', () => {
  it.each<[number, string]>([[-5, '0s'], [40, '40s'], [300, '5m'], [7500, '2h 5m'], [59.6, '1m']])('durationLabel(%s) is %s', (seconds, label) => {
    expect(durationLabel(seconds)).toBe(label);
  });

  it('clockLabel is a two-digit 24-hour clock', () => {
    expect(clockLabel(at('09:05'))).toBe('09:05');
    expect(clockLabel(at('23:59'))).toBe('23:59');
  });

  it.each<[string, string, DayEntry[], string]>([
    ['today: now', DAY, [entry('a', '09:00', '10:00')], '16:42'],
    ['a past day: the end of its last finished block', PREV, [entry('a', '09:00', '10:00'), entry('b', '13:00', '14:30'), entry('c', '11:00', '12:00')], '14:30'],
    ['a past day without blocks', PREV, [], '12:00'],
  ])('%s', (_name, today, entries, expected) => {
    const day = buildWorkbookDay(DAY, entries, [], [], null);
    expect(defaultNoteTime(DAY, today === DAY ? DAY : '2025-03-05', at('16:42'), day)).toBe(expected);
  });
});
