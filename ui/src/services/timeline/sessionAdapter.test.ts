// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { buildSessionRecords, entryParts, type SessionAppRow, type SessionEntry } from './sessionAdapter';

// Europe/London in winter: local time is UTC, so clock texts read straight off the ISO times.
const NOW = Date.parse('2026-01-14T10:00:00Z');
const entry = (over: Partial<SessionEntry> = {}): SessionEntry => ({
  id: 'e1',
  entry_type: 'work',
  date_local: '2026-01-14',
  start_time: '2026-01-14T09:00:00Z',
  end_time: '2026-01-14T09:30:00Z',
  duration: 1800,
  productive_time: 1800,
  idle_time: 0,
  break_time: 0,
  ...over,
});
const row = (over: Partial<SessionAppRow> = {}): SessionAppRow => ({
  time_entry_id: 'e1',
  app_name: 'Figma',
  start_time: '2026-01-14T09:00:00Z',
  productive_time: 600,
  idle_time: 0,
  break_time: 0,
  duration: 600,
  ...over,
});

describe('entryParts', () => {
  it.each([
    ['unexplained time counts as idle', entry({ duration: 3600, productive_time: 3000, end_time: '2026-01-14T10:00:00Z' }), { duration: 3600, productive: 3000, idle: 600, breakTime: 0 }],
    ['a break entry of zero parts is all break', entry({ entry_type: 'break', duration: 600, productive_time: 0 }), { duration: 600, productive: 0, idle: 0, breakTime: 600 }],
    ['no duration falls back to end minus start', entry({ duration: undefined, productive_time: 0 }), { duration: 1800, productive: 0, idle: 1800, breakTime: 0 }],
    ['negative stored values count as 0', entry({ duration: -5, productive_time: -1, idle_time: -1, break_time: -1, end_time: 'bad' }), { duration: 0, productive: 0, idle: 0, breakTime: 0 }],
    ['a running entry grows to now as productive time', entry({ start_time: '2026-01-14T09:50:00Z', end_time: undefined, duration: 300, productive_time: 300 }), { duration: 600, productive: 600, idle: 0, breakTime: 0 }],
    ['a running break grows as break', entry({ entry_type: 'break', start_time: '2026-01-14T09:55:00Z', end_time: undefined, duration: 0, productive_time: 0 }), { duration: 300, productive: 0, idle: 0, breakTime: 300 }],
    ['a running entry starting after now does not shrink', entry({ start_time: '2026-01-14T10:05:00Z', end_time: undefined, duration: 0, productive_time: 0 }), { duration: 0, productive: 0, idle: 0, breakTime: 0 }],
  ])('%s', (_name, input, parts) => {
    expect(entryParts(input, NOW)).toEqual(parts);
  });
});

describe('buildSessionRecords', () => {
  it('turns a finished entry into minutes, clock texts and a strip of its own parts', () => {
    const [record] = buildSessionRecords([entry({ duration: 3600, productive_time: 3000, end_time: '2026-01-14T10:00:00Z', note: '  Wrote spec  ' })], [], { nowMs: NOW });
    expect(record).toMatchObject({
      id: 'e1', entryId: 'e1', date: '2026-01-14', projectId: 'unassigned', title: 'Wrote spec', note: 'Wrote spec',
      start: '09:00', end: '10:00', duration: 60, active: 50, idle: 10, break: 0, isLive: false, apps: [],
    });
    expect(record!.segments).toEqual([
      { start: 540, minutes: 50, type: 'active' },
      { start: 590, minutes: 10, type: 'idle' },
    ]);
  });

  it('a break entry is titled Break, has no apps and one break piece, whatever its rows say', () => {
    const [record] = buildSessionRecords([entry({ entry_type: 'break', duration: 600, productive_time: 0, end_time: '2026-01-14T09:10:00Z' })], [row()], { nowMs: NOW });
    expect(record).toMatchObject({ title: 'Break', break: 10, apps: [], segments: [{ start: 540, minutes: 10, type: 'break' }] });
  });

  it('merges app rows by canonical id, keeps the first name and icon key, lays rows end to end', () => {
    const rows = [
      row({ app_name: 'Google Chrome', start_time: '2026-01-14T09:00:00Z', productive_time: 300, icon_key: '' }),
      row({ app_name: 'chrome', start_time: '2026-01-14T09:02:00Z', productive_time: 300, idle_time: 60, icon_key: 'abc' }),
      row({ app_name: 'Slack', start_time: '2026-01-14T09:20:00Z', productive_time: 120 }),
      row({ time_entry_id: 'other', app_name: 'Notion', productive_time: 9999 }),
    ];
    const [record] = buildSessionRecords([entry({ productive_time: 1740, idle_time: 60 })], rows, { nowMs: NOW });
    expect(record!.apps).toEqual([
      { id: 'chrome', name: 'Google Chrome', minutes: 10, tracked: 11, iconKey: 'abc' },
      { id: 'slack', name: 'Slack', minutes: 2, tracked: 2 },
    ]);
    expect(record!.title).toBe('Google Chrome');
    // Chrome's second row starts inside the first, so it is laid after it; the entry's remaining
    // 17 active minutes follow the last row.
    expect(record!.segments).toEqual([
      { start: 540, minutes: 10, type: 'active' },
      { start: 550, minutes: 1, type: 'idle' },
      { start: 560, minutes: 19, type: 'active' },
    ]);
  });

  it('lays rows in time order whatever order they come in, also for entries with many rows', () => {
    // 80 one-minute rows two minutes apart from 09:00, then one whose start does not parse.
    const many = Array.from({ length: 80 }, (_, i) =>
      row({ app_name: i % 2 ? 'Slack' : 'Figma', start_time: new Date(Date.parse('2026-01-14T09:00:00Z') + i * 120_000).toISOString(), productive_time: 60, duration: 60 }),
    );
    const odd = row({ app_name: 'Notion', start_time: 'soon', productive_time: 0, idle_time: 120, duration: 120 });
    const long = entry({ end_time: '2026-01-14T12:00:00Z', duration: 10_800, productive_time: 4800, idle_time: 120 });
    // The unparsable row goes last; the entry's unexplained 98 minutes join its idle piece.
    const expected = [...many.map((_, i) => ({ start: 540 + 2 * i, minutes: 1, type: 'active' })), { start: 699, minutes: 100, type: 'idle' }];
    for (const rows of [[...many, odd], [odd, ...many].reverse(), [...many].reverse().concat(odd)]) {
      const [record, later] = buildSessionRecords(
        [long, entry({ id: 'e2', start_time: '2026-01-14T13:00:00Z', end_time: '2026-01-14T13:10:00Z', duration: 600, productive_time: 600 })],
        [...rows, row({ time_entry_id: 'e2', start_time: '2026-01-14T13:00:00Z', productive_time: 300 })],
        { nowMs: NOW },
      );
      expect(record!.segments).toEqual(expected);
      expect(later!.segments).toEqual([{ start: 780, minutes: 10, type: 'active' }]);
    }
  });

  it('titles from the project name, else "Session"', () => {
    const named = buildSessionRecords([entry({ project_id: 'p1' })], [], { nowMs: NOW, projectName: (id) => (id === 'p1' ? 'Website' : '') });
    expect(named[0]!.title).toBe('Website');
    expect(buildSessionRecords([entry({ note: '   ' })], [], { nowMs: NOW })[0]).toMatchObject({ title: 'Session' });
    expect(buildSessionRecords([entry({ note: '   ' })], [], { nowMs: NOW })[0]!.note).toBeUndefined();
  });

  it('a running entry runs to now; a live session without an entry is appended; a finished match wins', () => {
    const running = buildSessionRecords([entry({ start_time: '2026-01-14T09:50:00Z', end_time: undefined, duration: 300, productive_time: 300 })], [], { nowMs: NOW });
    expect(running[0]).toMatchObject({ active: 10, duration: 10, isLive: true, endMs: NOW, end: '10:00' });

    const appended = buildSessionRecords([entry()], [], { nowMs: NOW, live: { startTime: '2026-01-14T09:45:00Z', projectId: 'p2', productive: 60 } });
    expect(appended.map((r) => r.id)).toEqual(['e1', 'live-2026-01-14T09:45:00Z']);
    expect(appended[1]).toMatchObject({ isLive: true, projectId: 'p2', active: 15, entryType: 'work' });

    const finished = buildSessionRecords([entry()], [], { nowMs: NOW, live: { id: 'e1', startTime: '2026-01-14T09:45:00Z', productive: 5000 } });
    expect(finished).toHaveLength(1);
    expect(finished[0]).toMatchObject({ active: 30, isLive: false });
  });

  it('a live session matched by start raises a running entry to its larger parts', () => {
    const records = buildSessionRecords(
      [entry({ id: 'run', start_time: '2026-01-14T09:40:00Z', end_time: undefined, duration: 600, productive_time: 500, idle_time: 100 })],
      [],
      { nowMs: NOW, live: { startTime: '2026-01-14T09:40:00.000Z', productive: 900, idle: 50 } },
    );
    expect(records).toHaveLength(1);
    // 900 productive + 100 idle stored; the other 200 s since then count as productive.
    expect(records[0]).toMatchObject({ id: 'run', active: 1100 / 60, idle: 100 / 60, duration: 20 });
  });

  it.each([
    ['a summer day', '2026-07-01', '2026-07-01T08:15:00Z', '2026-07-01T09:45:00Z', '09:15', '10:45', 555],
    ['the day the clocks go forward', '2026-03-29', '2026-03-29T10:00:00Z', '2026-03-29T11:30:00Z', '11:00', '12:30', 600],
    ['the day the clocks go back', '2026-10-25', '2026-10-25T00:30:00Z', '2026-10-25T02:00:00Z', '01:30', '02:00', 90],
    ['a session past midnight', '2026-01-14', '2026-01-14T23:30:00Z', '2026-01-15T00:20:00Z', '23:30', '00:20', 1410],
  ])('clock texts and the strip start on %s', (_name, date, start, end, startText, endText, stripStart) => {
    const [record] = buildSessionRecords([entry({ date_local: date, start_time: start, end_time: end })], [], { nowMs: NOW });
    expect(record).toMatchObject({ start: startText, end: endText });
    expect(record!.segments[0]!.start).toBe(stripStart);
  });

  it('drops entries whose start does not parse and sorts by start, stable on ties', () => {
    const records = buildSessionRecords(
      [entry({ id: 'b', start_time: '2026-01-14T08:00:00Z' }), entry({ id: 'bad', start_time: 'soon' }), entry({ id: 'a' }), entry({ id: 'a2' })],
      [],
      { nowMs: NOW },
    );
    expect(records.map((r) => r.id)).toEqual(['b', 'a', 'a2']);
  });
});
