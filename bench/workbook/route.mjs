// In the test host with Chromium: the time from the "calendar/edit" route to the workbook's drawn
// timeline over a heavy day (40 sessions, 3,000 app segments over the day and its neighbours, 300
// notes) written into the profile's store while the host is down. Printed; no goal.
import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { answerIn, onboardedMain, openDashboard, signedInMain, tempHome, withApp } from '../../tests/e2e/harness.js';

process.env.TZ = 'UTC';
const RUNS = Number(process.env.ZENDARO_BENCH_RUNS ?? 7);
const DAY_MS = 86_400_000;
const MIN = 60_000;
const TODAY_MS = Math.floor(Date.now() / DAY_MS) * DAY_MS;
const dayKey = (ms) => new Date(ms).toISOString().slice(0, 10);
const iso = (ms) => new Date(ms).toISOString();
const quote = (v) => (v === null ? 'NULL' : typeof v === 'number' ? String(v) : `'${String(v).replace(/'/g, "''")}'`);
const insert = (table, row) => `INSERT INTO ${table} (${Object.keys(row).join(', ')}) VALUES (${Object.values(row).map(quote).join(', ')});`;
const uuid = (n) => `${String(n).padStart(8, '0')}-0000-4000-8000-000000000000`;
const APPS = ['Code', 'Firefox', 'Slack', 'Figma', 'Mail', 'Notes', 'Terminal', 'Calendar'];

function heavyDay(owner, project) {
  const statements = ['BEGIN;'];
  // Sessions of 15 minutes every 20 minutes from 07:00 today, and one on each neighbouring day.
  const sessions = [];
  for (let i = 0; i < 40; i += 1) sessions.push({ id: uuid(i), start: TODAY_MS + 7 * 60 * MIN + i * 20 * MIN, day: dayKey(TODAY_MS) });
  for (const [n, offset] of [[90, -1], [91, 1]]) sessions.push({ id: uuid(n), start: TODAY_MS + offset * DAY_MS + 12 * 60 * MIN, day: dayKey(TODAY_MS + offset * DAY_MS) });
  for (const { id, start, day } of sessions) {
    statements.push(insert('time_entries', {
      id, user_id: owner, project_id: project, entry_type: 'work', start_time: iso(start), end_time: iso(start + 15 * MIN),
      duration: 900, is_active: 0, productive_time: 840, idle_time: 60, break_time: 0, created_at: iso(start), updated_at: iso(start),
      status: 'FINALIZED', total_seconds: 900, productive_seconds: 840, idle_seconds: 60, date_local: day, start_at: start,
      end_at: start + 15 * MIN, duration_ms: 900_000, productive_ms: 840_000, idle_ms: 60_000, break_ms: 0,
    }));
  }
  for (let i = 0; i < 3000; i += 1) {
    const session = sessions[i % 3 === 0 ? 40 + (i % 2) : i % 40];
    const start = session.start + (i % 30) * 20_000;
    statements.push(insert('app_entries', {
      id: `bench-app-${i}`, user_id: owner, time_entry_id: session.id, app_name: APPS[i % APPS.length], window_title: 'w',
      start_time: iso(start), end_time: iso(start + 20_000), duration: 20, productive_time: 20, idle_time: 0, break_time: 0,
      created_at: iso(start), updated_at: iso(start), project_id: project,
    }));
  }
  for (let i = 0; i < 300; i += 1) {
    const at = TODAY_MS + 6 * 60 * MIN + i * 3 * MIN;
    statements.push(insert('workbook_notes', {
      id: `bench-note-${i}`, user_id: owner, note_time: iso(at), date_local: dayKey(TODAY_MS), body: `Note ${i}`, source: 'manual',
      time_entry_id: null, project_id: null, created_at: iso(at), updated_at: iso(at),
    }));
  }
  statements.push('COMMIT;');
  return statements.join('\n');
}

const home = tempHome();
const t = { name: 'workbook route bench' };
try {
  let user;
  let owner;
  let project;
  await withApp({ name: `${t.name} seed` }, async (app) => {
    const main = app.pages.get('main');
    // Onboarded and agreed, so the next run's start-up goes to tracking and the dashboard opens.
    ({ user } = await onboardedMain(app, main, { prefix: 'wbbench' }));
    const call = (cmd, args) => answerIn(main, cmd, args, { activeUser: true });
    owner = await call('get_canonical_user_id');
    project = (await call('create_project_local', { name: 'Bench', color: '#e9a45a', billingMethod: 'none' })).id;
  }, { home });
  // Through the shell's input: the statements are far beyond one argument's limit.
  execFileSync('sqlite3', ['-batch', '-cmd', '.timeout 5000', join(home.env.XDG_DATA_HOME, 'Zendaro', 'profiles', owner, 'data.db')],
    { input: heavyDay(owner, project) });

  const times = [];
  // The second run is on the same data folder: a fresh one would be a new device, whose start-up
  // asks the account through setup again.
  await withApp(t, async (app) => {
    // The trace's DOM snapshots of 40 blocks and 300 notes would cost more than the runs.
    await app.context.tracing.stop();
    const main = app.pages.get('main');
    await signedInMain(app.control, main, { user, onboard: false });
    await main.getByRole('region', { name: 'Zendaro tracking popup' }).waitFor();
    const dashboard = await openDashboard(app, { page: 'dashboard' });
    await dashboard.locator('#page-content h1').first().waitFor();
    for (let run = 0; run < RUNS; run += 1) {
      // From the route as the shell receives it to the frame after the day's 40 blocks are in the page.
      times.push(await dashboard.evaluate(async () => {
        const limit = performance.now() + 30_000;
        const start = performance.now();
        await window.__e2e.emit('dashboard:navigate', 'dashboard', 'calendar/edit');
        return new Promise((done, fail) => {
          const check = () => {
            if (document.querySelectorAll('.wb-timeline .wb-block').length >= 40) requestAnimationFrame(() => done(performance.now() - start));
            else if (performance.now() > limit) fail(new Error('the timeline was not drawn within 30 s'));
            else requestAnimationFrame(check);
          };
          check();
        });
      }));
      await dashboard.evaluate(() => window.__e2e.emit('dashboard:navigate', 'dashboard', 'dashboard'));
      await dashboard.waitForFunction(() => !document.querySelector('.wb-timeline'));
    }
  }, { home, timezoneId: 'UTC' });
  const sorted = [...times].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  console.log(`route "calendar/edit" to the drawn timeline of a heavy day (${RUNS} runs): ${median.toFixed(1)} ms median, ${sorted[0].toFixed(1)} ms fastest, ${sorted.at(-1).toFixed(1)} ms slowest`);
  rmSync(home.base, { recursive: true, force: true });
  process.exit(0);
} catch (error) {
  // The script says the figure is missing; the reason goes to the log.
  console.error(error);
  rmSync(home.base, { recursive: true, force: true });
  process.exit(1);
}
