// A year of tasks for the calendar page's Board and Week figures: 5,000 from a year ago up to
// yesterday, a third done across the year (so get_tasks_local answers the open ones and the last 14 days' done ones),
// a quarter with a day and an eighth with a 09:00 slot on it, spread over the given projects and none.
// Statements for sqlite3's input: far beyond one command-line argument's limit.
export const TASKS = 5000;
const DAY_MS = 86_400_000;
const iso = (ms) => new Date(ms).toISOString();

export function yearOfTasks(owner, projects, now = Date.now()) {
  const rows = [];
  for (let n = 0; n < TASKS; n += 1) {
    // From a year ago up to yesterday, so every done stamp lies in the past.
    const created = now - DAY_MS - Math.floor((n / TASKS) * 364 * DAY_MS);
    const done = n % 3 === 0;
    const status = done ? 'done' : n % 3 === 1 ? 'todo' : 'doing';
    const doneAt = done ? iso(created + 3_600_000) : null;
    const day = n % 4 === 0 ? iso(created).slice(0, 10) : null;
    const start = day && n % 8 === 0 ? created - (created % DAY_MS) + 9 * 3_600_000 : null;
    const project = n % 5 === 0 ? null : projects[n % projects.length];
    const value = (v) => (v === null ? 'NULL' : typeof v === 'number' ? String(v) : `'${v}'`);
    rows.push(`(${[`bench-task-${n}`, owner, project, `Task ${n} of the year`, doneAt, null, null, iso(created), doneAt ?? iso(created),
      day, start === null ? null : iso(start), start === null ? null : iso(start + 3_600_000), status, n].map(value).join(', ')})`);
  }
  const columns = 'id, user_id, project_id, title, done_at, estimate_minutes, archived_at, created_at, updated_at, planned_date, start_time, end_time, status, position';
  const statements = [];
  for (let at = 0; at < rows.length; at += 500) statements.push(`INSERT INTO tasks (${columns}) VALUES ${rows.slice(at, at + 500).join(',\n')};`);
  return statements;
}
