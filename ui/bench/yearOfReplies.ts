// The dashboard benchmarks' synthetic replies: a deterministic year (or its last days) of time
// entries and app rows, as JSON text and as the objects JSON.parse makes of them.
import type { SessionAppRow, SessionEntry } from '../src/services/timeline/sessionAdapter';
import { addDaysToKey, dateKeyStartMs } from '../src/services/dateKeys';

const APPS = ['Google Chrome', 'Code', 'Slack', 'Figma', 'Notion', 'Terminal', 'Mail', 'Zoom', 'Finder', 'Spotify', 'Preview', 'Calendar'];
export const YEAR_END = '2026-12-31';

// A small deterministic generator, so every run measures the same replies.
function random(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

export function replies(days: number) {
  const next = random(7);
  const entries: Record<string, unknown>[] = [];
  const rows: Record<string, unknown>[] = [];
  const start = addDaysToKey(YEAR_END, -(days - 1));
  for (let d = 0; d < days; d++) {
    const date = addDaysToKey(start, d);
    let at = dateKeyStartMs(date) + 8 * 3_600_000;
    const sessions = 6 + Math.floor(next() * 5);
    for (let s = 0; s < sessions; s++) {
      const seconds = 900 + Math.floor(next() * 3600);
      const id = `e-${date}-${s}`;
      const idle = Math.floor(seconds * 0.1);
      entries.push({
        id, user_id: 'u', project_id: `p${Math.floor(next() * 8)}`, entry_type: s % 5 === 4 ? 'break' : 'work', date_local: date,
        start_time: new Date(at).toISOString(), end_time: new Date(at + seconds * 1000).toISOString(), duration: seconds,
        productive_time: seconds - idle, idle_time: idle, break_time: 0, note: s % 3 === 0 ? 'Planning' : null, is_active: 0,
      });
      const pieces = 10 + Math.floor(next() * 5);
      let rowAt = at;
      for (let r = 0; r < pieces; r++) {
        const length = Math.floor(seconds / pieces);
        rows.push({
          id: `${id}-${r}`, user_id: 'u', time_entry_id: id, app_name: APPS[Math.floor(next() * APPS.length)], icon_key: 'abc',
          start_time: new Date(rowAt).toISOString(), end_time: new Date(rowAt + length * 1000).toISOString(), duration: length,
          productive_time: Math.floor(length * 0.9), idle_time: length - Math.floor(length * 0.9), break_time: 0,
        });
        rowAt += length * 1000;
      }
      at += (seconds + 600 + Math.floor(next() * 1800)) * 1000;
    }
  }
  const entriesText = JSON.stringify(entries);
  const rowsText = JSON.stringify(rows);
  // The functions get what the bridge hands over: objects as JSON.parse makes them.
  return { start, entriesText, rowsText, entries: JSON.parse(entriesText) as SessionEntry[], rows: JSON.parse(rowsText) as SessionAppRow[] };
}

/** One busy day: `sessions` sessions of 10 to 20 minutes a few minutes apart, `rowsEach` app rows each, a check-in every third. */
export function busyDay(sessions: number, rowsEach: number, day = YEAR_END) {
  const next = random(11);
  const entries: Record<string, unknown>[] = [];
  const rows: Record<string, unknown>[] = [];
  const notes: Array<{ id: string; noteTime: string; source: string; timeEntryId: string; text: string }> = [];
  let at = dateKeyStartMs(day) + 6 * 3_600_000;
  for (let s = 0; s < sessions; s++) {
    const seconds = 600 + Math.floor(next() * 600);
    const id = `busy-${s}`;
    const idle = Math.floor(seconds * 0.15);
    entries.push({
      id, user_id: 'u', project_id: `p${s % 4}`, entry_type: 'work', date_local: day, start_time: new Date(at).toISOString(),
      end_time: new Date(at + seconds * 1000).toISOString(), duration: seconds, productive_time: seconds - idle, idle_time: idle, break_time: 0,
    });
    const length = Math.floor(seconds / rowsEach);
    for (let r = 0; r < rowsEach; r++) {
      rows.push({
        id: `${id}-${r}`, user_id: 'u', time_entry_id: id, app_name: APPS[Math.floor(next() * APPS.length)], icon_key: 'abc',
        start_time: new Date(at + r * length * 1000).toISOString(), end_time: new Date(at + (r + 1) * length * 1000).toISOString(),
        duration: length, productive_time: Math.floor(length * 0.85), idle_time: length - Math.floor(length * 0.85), break_time: 0,
      });
    }
    if (s % 3 === 0) notes.push({ id: `note-${s}`, noteTime: new Date(at + seconds * 500).toISOString(), source: 'check_in', timeEntryId: id, text: `Step ${s}` });
    at += (seconds + 120 + Math.floor(next() * 300)) * 1000;
  }
  const parsed = JSON.parse(JSON.stringify({ entries, rows }));
  return { day, endMs: at, entries: parsed.entries as SessionEntry[], rows: parsed.rows as SessionAppRow[], notes };
}
