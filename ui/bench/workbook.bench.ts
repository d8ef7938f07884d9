// @vitest-environment node
// The workbook's day model of a heavy day: 40 sessions, 3,000 app segments over the day and its
// neighbours (as the page reads them) and 300 notes, built the way the page builds it on every
// load and every change of the live session.
import { bench, describe } from 'vitest';
import type { WorkbookNote } from '../src/services/workbookNotes';
import { buildTimesheetRows, buildWorkbookDay, timesheetCsv, type DayEntry, type DaySegment } from '../src/newlook/workbook/workbookDay';

const OPTIONS = { warmupIterations: 20, warmupTime: 500, time: 1500 };
const DAY = '2025-03-04';
const dayStart = new Date(2025, 2, 4, 0, 0, 0).getTime();
const MIN = 60_000;
const iso = (ms: number) => new Date(ms).toISOString();
const uuid = (n: number) => `${String(n).padStart(8, '0')}-0000-4000-8000-000000000000`;

// Sessions of 15 minutes every 20 minutes from 07:00, a break every fifth.
const entries: DayEntry[] = Array.from({ length: 40 }, (_, i) => {
  const start = dayStart + 7 * 60 * MIN + i * 20 * MIN;
  return {
    id: uuid(i), project_id: `p${i % 6}`, entry_type: i % 5 === 4 ? 'break' : 'work', date_local: DAY,
    start_time: iso(start), end_time: iso(start + 15 * MIN), productive_time: 800, idle_time: 60, break_time: i % 5 === 4 ? 900 : 40,
    note: i % 7 === 0 ? 'Weekly review' : undefined,
  };
});
// Segments of the day's sessions and of sessions on the neighbouring days, which the day drops.
const apps = ['Code', 'Firefox', 'Slack', 'Figma', 'Mail', 'Notes', 'Terminal', 'Calendar'];
const segments: DaySegment[] = Array.from({ length: 3000 }, (_, i) => ({
  time_entry_id: i % 3 === 0 ? `neighbour-${i % 50}` : uuid(i % 40), app_name: apps[i % apps.length]!,
  icon_key: i % 4 === 0 ? '' : `icon-${i % apps.length}`, duration: 30 + (i % 50), productive_time: 20 + (i % 40), idle_time: i % 3, break_time: 0,
}));
// Notes every 3 minutes across the day, linked to the session they fall in (or none).
const notes: WorkbookNote[] = Array.from({ length: 300 }, (_, i) => {
  const at = dayStart + 6 * 60 * MIN + i * 3 * MIN;
  const session = Math.floor((at - (dayStart + 7 * 60 * MIN)) / (20 * MIN));
  return {
    id: `note-${i}`, userId: 'u', noteTime: iso(at), dateLocal: DAY, body: i % 10 === 0 ? `=note ${i}, "quoted"` : `Note ${i}`,
    source: i % 4 === 0 ? 'check_in' : 'manual', timeEntryId: session >= 0 && session < 40 ? uuid(session) : undefined,
    projectId: i % 3 === 0 ? 'p1' : undefined, createdAt: iso(at), updatedAt: iso(at),
  };
});
const live = { id: 'temp-live', projectId: 'p2', entryType: 'work', startTime: iso(dayStart + 21 * 60 * MIN) };
const names = (id: string | null) => (id ? `Project ${id}` : '');
const day = buildWorkbookDay(DAY, entries, segments, notes, live);
const rows = buildTimesheetRows(day);

describe(`heavy day: ${entries.length} sessions, ${segments.length} segments, ${notes.length} notes`, () => {
  bench('buildWorkbookDay', () => {
    buildWorkbookDay(DAY, entries, segments, notes, live);
  }, OPTIONS);
  bench('buildTimesheetRows', () => {
    buildTimesheetRows(day);
  }, OPTIONS);
  bench('timesheetCsv', () => {
    timesheetCsv(rows, DAY, names);
  }, OPTIONS);
  bench('all three', () => {
    const model = buildWorkbookDay(DAY, entries, segments, notes, live);
    timesheetCsv(buildTimesheetRows(model), DAY, names);
  }, OPTIONS);
});
