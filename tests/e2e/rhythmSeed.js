// Rows of a rhythm history for the active profile's store, written with sqlite3 while the host is
// down: one hour from 05:00 (UTC) on each day `offset` days before today, all of it active in Code.
const quote = (value) => (value === null ? 'NULL' : typeof value === 'number' ? String(value) : `'${String(value).replace(/'/g, "''")}'`);
const insert = (table, row) => `INSERT INTO ${table} (${Object.keys(row).join(', ')}) VALUES (${Object.values(row).map(quote).join(', ')});`;
export const DAY_MS = 86_400_000;
export const TODAY_MS = Math.floor(Date.now() / DAY_MS) * DAY_MS;
const dayKey = (offset) => new Date(TODAY_MS - offset * DAY_MS).toISOString().slice(0, 10);

export function sessions(owner, projectId, offsets) {
  const iso = (ms) => new Date(ms).toISOString();
  const statements = [];
  for (const offset of offsets) {
    const startMs = TODAY_MS - offset * DAY_MS + 5 * 3_600_000;
    const seconds = 3600;
    const entry = `seed-rhythm-${offset}`;
    statements.push(insert('time_entries', {
      id: entry, user_id: owner, project_id: projectId, entry_type: 'work', start_time: iso(startMs), end_time: iso(startMs + seconds * 1000),
      duration: seconds, is_active: 0, productive_time: seconds, idle_time: 0, break_time: 0, created_at: iso(startMs),
      updated_at: iso(startMs + seconds * 1000), status: 'FINALIZED', total_seconds: seconds, productive_seconds: seconds,
      idle_seconds: 0, date_local: dayKey(offset), start_at: startMs, end_at: startMs + seconds * 1000, duration_ms: seconds * 1000,
      productive_ms: seconds * 1000, idle_ms: 0, break_ms: 0,
    }));
    statements.push(insert('app_entries', {
      id: `seed-rhythm-app-${offset}`, user_id: owner, time_entry_id: entry, app_name: 'Code', window_title: 'Code', start_time: iso(startMs),
      end_time: iso(startMs + seconds * 1000), duration: seconds, productive_time: seconds, idle_time: 0, break_time: 0,
      created_at: iso(startMs), updated_at: iso(startMs), project_id: projectId,
    }));
  }
  return statements;
}
