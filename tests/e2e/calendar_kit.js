// What the calendar's e2e cases and its benchmark share: a week of sessions, app segments and
// check-in notes written into the active profile's store while the host is down, around a
// Thursday whose 14:00 the page clock is pinned to. Day keys are read in UTC.
import { join } from 'node:path';
import { answerIn, onboardedMain, sql, tempHome, withApp } from './harness.js';

const quote = (value) => (value === null ? 'NULL' : typeof value === 'number' ? String(value) : `'${String(value).replace(/'/g, "''")}'`);
export const insert = (table, row) => `INSERT INTO ${table} (${Object.keys(row).join(', ')}) VALUES (${Object.values(row).map(quote).join(', ')});`;
const DAY_MS = 86_400_000;
const MIN = 60_000;
// The page's clock is pinned to 14:00 on a Thursday, so the week around it has days on both sides.
const NOW_DAY = Math.floor(Date.now() / DAY_MS) * DAY_MS;
export const THURSDAY = NOW_DAY - ((new Date(NOW_DAY).getUTCDay() + 3) % 7) * DAY_MS;
export const PINNED = THURSDAY + 14 * 3_600_000;
export const dayKey = (offset) => new Date(THURSDAY - offset * DAY_MS).toISOString().slice(0, 10);
export const at = (offset, hhmm) => {
  const [h, m] = hhmm.split(':').map(Number);
  return THURSDAY - offset * DAY_MS + (h * 60 + m) * MIN;
};
export const dayMonth = (offset) => new Date(THURSDAY - offset * DAY_MS).toLocaleDateString('en-GB', { day: 'numeric', month: 'short', timeZone: 'UTC' }).replace('Sept', 'Sep');
export const fullDay = (offset) => {
  const date = new Date(THURSDAY - offset * DAY_MS);
  const part = (o) => date.toLocaleDateString('en-GB', { ...o, timeZone: 'UTC' });
  return `${part({ weekday: 'long' })} ${part({ day: 'numeric', month: 'long', year: 'numeric' })}`;
};

export const firstOfMonth = (months) => {
  const thursday = new Date(THURSDAY);
  const date = new Date(Date.UTC(thursday.getUTCFullYear(), thursday.getUTCMonth() + months, 1, 12));
  const part = (o) => date.toLocaleDateString('en-GB', { ...o, timeZone: 'UTC' });
  return `${part({ weekday: 'long' })} ${part({ day: 'numeric', month: 'long', year: 'numeric' })}`;
};

// [project, day offset, start, seconds, productive, idle, apps [[name, productive]], check-ins [[time, text]], entry note?]
export const SESSIONS = [
  ['brand', 0, '09:00', 7200, 6400, 800, [['Figma', 4000], ['Slack', 1600], ['Firefox', 800]], [['09:45', 'Drafted the brief'], ['10:30', 'Sent it to Ana']]],
  ['audit', 0, '11:00', 2700, 2400, 300, [['Firefox', 2400]], []],
  ['research', 0, '12:00', 120, 120, 0, [['Code', 120]], []],
  ['research', 0, '12:05', 120, 120, 0, [['Slack', 120]], []],
  ['research', 0, '12:10', 120, 120, 0, [['Code', 120]], []],
  ['research', 0, '12:30', 3600, 3000, 600, [['Code', 3000]], []],
  ['brand', 1, '10:00', 3600, 3300, 300, [['Figma', 3300]], [['10:50', 'Logo variants']]],
  ['audit', 2, '14:00', 3600, 3000, 600, [['Firefox', 3000]], []],
  ['research', 3, '09:30', 2400, 2400, 0, [['Code', 2400]], []],
  ['brand', -1, '13:00', 1800, 1500, 300, [['Figma', 1500]], []],
];

/** `extra` (owner, project ids by key) answers more statements, written with the sessions. */
export async function seededHome(t, sessions = SESSIONS, { extra } = {}) {
  const home = tempHome();
  let user;
  let owner;
  const ids = {};
  await withApp({ name: `${t.name} seed` }, async (app) => {
    const main = app.pages.get('main');
    ({ user } = await onboardedMain(app, main, { prefix: 'calendar' }));
    const call = (cmd, args) => answerIn(main, cmd, args, { activeUser: true });
    owner = await call('get_canonical_user_id');
    for (const [key, name, color] of [['brand', 'Brand Refresh', '#e9a45a'], ['audit', 'Site Audit', '#809de0'], ['research', 'Research', '#60bb98']]) {
      ids[key] = (await call('create_project_local', { name, color, billingMethod: 'none' })).id;
    }
  }, { home });

  const db = join(home.env.XDG_DATA_HOME, 'Zendaro', 'profiles', owner, 'data.db');
  const statements = [];
  const iso = (ms) => new Date(ms).toISOString();
  sessions.forEach(([key, offset, start, seconds, productive, idle, apps, checkIns, note = null], n) => {
    const startMs = at(offset, start);
    const entry = `seed-entry-${n}`;
    statements.push(insert('time_entries', {
      id: entry, user_id: owner, project_id: ids[key], entry_type: 'work', start_time: iso(startMs), end_time: iso(startMs + seconds * 1000),
      duration: seconds, is_active: 0, productive_time: productive, idle_time: idle, break_time: 0, created_at: iso(startMs),
      updated_at: iso(startMs + seconds * 1000), status: 'FINALIZED', total_seconds: seconds, productive_seconds: productive,
      idle_seconds: idle, date_local: dayKey(offset), start_at: startMs, end_at: startMs + seconds * 1000, duration_ms: seconds * 1000,
      productive_ms: productive * 1000, idle_ms: idle * 1000, break_ms: 0, note,
    }));
    let cursor = startMs;
    apps.forEach(([name, active], i) => {
      statements.push(insert('app_entries', {
        id: `seed-app-${n}-${i}`, user_id: owner, time_entry_id: entry, app_name: name, window_title: name, start_time: iso(cursor),
        end_time: iso(cursor + active * 1000), duration: active, productive_time: active, idle_time: 0, break_time: 0,
        created_at: iso(startMs), updated_at: iso(startMs), project_id: ids[key],
      }));
      cursor += active * 1000;
    });
    checkIns.forEach(([time, text], i) => {
      statements.push(insert('workbook_notes', {
        id: `seed-note-${n}-${i}`, user_id: owner, note_time: iso(at(offset, time)), date_local: dayKey(offset), body: text,
        source: 'check_in', time_entry_id: entry, project_id: ids[key], created_at: iso(at(offset, time)), updated_at: iso(at(offset, time)),
      }));
    });
  });
  if (extra) statements.push(...extra(owner, ids));
  // In parts, so a busy week stays within the length of one command-line argument.
  for (let i = 0; i < statements.length; i += 100) sql(db, ['BEGIN;', ...statements.slice(i, i + 100), 'COMMIT;'].join('\n'));
  return { home, user, owner, ids, db };
}

