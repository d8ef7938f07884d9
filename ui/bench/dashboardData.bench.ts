// @vitest-environment node
// The dashboard's pure aggregation over synthetic replies, against JSON.parse of the same replies
// (the bridge's own floor). Data: a year of ~3,000 time entries and ~35,000 app rows.
import { bench, describe } from 'vitest';
import { buildSessionRecords, type SessionAppRow, type SessionEntry } from '../src/services/timeline/sessionAdapter';
import { dailySeries, mergeAppMinutes, sumRecords, weekdayHourMatrix } from '../src/newlook/data/rangeAggregates';
import { setProjects } from '../src/newlook/data/projectModel';
import { addDaysToKey, dateKeyStartMs } from '../src/services/dateKeys';

const APPS = ['Google Chrome', 'Code', 'Slack', 'Figma', 'Notion', 'Terminal', 'Mail', 'Zoom', 'Finder', 'Spotify', 'Preview', 'Calendar'];
const YEAR_END = '2026-12-31';

// A small deterministic generator, so every run measures the same replies.
function random(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

function replies(days: number) {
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

setProjects(Array.from({ length: 8 }, (_, i) => ({
  id: `p${i}`, user_id: 'u', name: `Project ${i}`, color: '', billing_method: i % 3 === 0 ? 'hourly' : i % 3 === 1 ? 'fixed' : 'none',
  rate: 50 + i, status: 'active', created_at: '', updated_at: '',
})));

const NOW = Date.parse('2027-01-01T00:00:00Z');
// Enough warm-up that the first group is not measured on cold code.
const OPTIONS = { warmupIterations: 20, warmupTime: 500, time: 1500 };

for (const [label, days] of [['28 days', 28], ['year', 365]] as const) {
  const data = replies(days);
  const range = { start: data.start, end: YEAR_END };
  const records = buildSessionRecords(data.entries, data.rows, { nowMs: NOW });
  describe(`${label}: ${data.entries.length} entries, ${data.rows.length} app rows`, () => {
    bench('JSON.parse of the replies', () => {
      JSON.parse(data.entriesText);
      JSON.parse(data.rowsText);
    }, OPTIONS);
    bench('all five', () => {
      const built = buildSessionRecords(data.entries, data.rows, { nowMs: NOW });
      sumRecords(built);
      dailySeries(built, range);
      weekdayHourMatrix(built);
      mergeAppMinutes(built);
    }, OPTIONS);
    bench('buildSessionRecords', () => {
      buildSessionRecords(data.entries, data.rows, { nowMs: NOW });
    }, OPTIONS);
    bench('sumRecords', () => void sumRecords(records), OPTIONS);
    bench('dailySeries', () => void dailySeries(records, range), OPTIONS);
    bench('weekdayHourMatrix', () => void weekdayHourMatrix(records), OPTIONS);
    bench('mergeAppMinutes', () => void mergeAppMinutes(records), OPTIONS);
  });
}
