// The dashboard's leaderboard auto-submit in the real app: sessions of this and last week written
// into the profile's store while the host is down, an account that joined the board from its own
// client and had joined on this device before. Opening the dashboard sends both weeks' sums,
// capped at 600 minutes a day, through the main window's relay only; the dashboard page itself
// never talks to the hosted backend and never holds a token. An hour later, still open, it sends
// them again.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { answerIn, holdingLock, HOME_HEADING, installClock, openDashboard, runClock, shot, signedInMain, sql, tempHome, waitUntil, withApp } from '../harness.js';
import { url as hostedUrl } from '../../../hosted/tests/helpers.mjs';

// Day keys of the seed and of the pages are read in one zone.
process.env.TZ = 'UTC';

const DAY_MS = 86_400_000;
const MIN_MS = 60_000;
const TODAY_MS = Math.floor(Date.now() / DAY_MS) * DAY_MS;
const MONDAY_MS = TODAY_MS - ((new Date(TODAY_MS).getUTCDay() + 6) % 7) * DAY_MS;
const LAST_MONDAY_MS = MONDAY_MS - 7 * DAY_MS;
const dayKey = (ms) => new Date(ms).toISOString().slice(0, 10);
const iso = (ms) => new Date(ms).toISOString();

// [day start, start "HH:MM", productive minutes]
const SESSIONS = [
  // This Monday: 420 + 300 active minutes, of which the board counts 600.
  [MONDAY_MS, '00:10', 420],
  [MONDAY_MS, '08:00', 300],
  // Last week: 200 on Tuesday, 700 on Wednesday (600 count), and 120 from Sunday 23:00 into this
  // Monday, which count wholly on the Sunday.
  [LAST_MONDAY_MS + DAY_MS, '09:00', 200],
  [LAST_MONDAY_MS + 2 * DAY_MS, '06:00', 700],
  [LAST_MONDAY_MS + 6 * DAY_MS, '23:00', 120],
];
const EXPECTED = { this: { active_minutes: 600, days_counted: 1 }, last: { active_minutes: 920, days_counted: 3 } };
// Written while the dashboard stays open: 50 more minutes on last week's Thursday.
const LATE_SESSION = [LAST_MONDAY_MS + 3 * DAY_MS, '10:00', 50];

const quote = (value) => (value === null ? 'NULL' : typeof value === 'number' ? String(value) : `'${String(value).replace(/'/g, "''")}'`);
const insert = (table, row) => `INSERT INTO ${table} (${Object.keys(row).join(', ')}) VALUES (${Object.values(row).map(quote).join(', ')});`;

function seedSessions(dataDb, owner, sessions, prefix = 'lb-seed') {
  const statements = ['BEGIN;'];
  sessions.forEach(([day, hhmm, minutes], n) => {
    const [h, m] = hhmm.split(':').map(Number);
    const start = day + (h * 60 + m) * MIN_MS;
    const seconds = minutes * 60 + 300;
    const end = start + seconds * 1000;
    statements.push(insert('time_entries', {
      id: `${prefix}-${n}`, user_id: owner, project_id: null, entry_type: 'work', start_time: iso(start), end_time: iso(end),
      duration: seconds, is_active: 0, productive_time: minutes * 60, idle_time: 300, break_time: 0, created_at: iso(start),
      updated_at: iso(end), status: 'FINALIZED', total_seconds: seconds, productive_seconds: minutes * 60, idle_seconds: 300,
      date_local: dayKey(day), start_at: start, end_at: end, duration_ms: seconds * 1000, productive_ms: minutes * 60_000,
      idle_ms: 300_000, break_ms: 0,
    }));
  });
  statements.push('COMMIT;');
  sql(dataDb, statements.join('\n'));
}

async function standing(user, monday) {
  const { data, error } = await user.client.rpc('leaderboard_me', { p_week: dayKey(monday) });
  assert.equal(error, null, JSON.stringify(error));
  return data;
}

test('opening the dashboard submits this and last week\'s sums, capped at 600 a day, and again an hour later, through main\'s relay only', (t) => holdingLock('leaderboard', async () => {
  const home = tempHome();
  t.after(() => rmSync(home.base, { recursive: true, force: true }));
  let user;
  let owner;
  await withApp({ name: `${t.name} seed` }, async (app) => {
    const main = app.pages.get('main');
    ({ user } = await signedInMain(app.control, main, { prefix: 'lb-submit' }));
    owner = await answerIn(main, 'get_canonical_user_id', {}, { activeUser: true });
  }, { home });
  const dataDb = join(home.env.XDG_DATA_HOME, 'Zendaro', 'profiles', owner, 'data.db');
  seedSessions(dataDb, owner, SESSIONS);

  // Joined from the account's own client; nothing is on the board yet.
  const joined = await user.client.rpc('leaderboard_join', { p_name: 'Seeded Submitter', p_country: 'DE' });
  assert.equal(joined.data, true, JSON.stringify(joined.error));
  assert.equal((await standing(user, MONDAY_MS)).active_minutes, 0);

  // Off the board again at the end, still under the lock: the board page's case counts the people
  // of these weeks.
  try {
    await withApp(t, async (app) => {
      const main = app.pages.get('main');
      const relayLines = [];
      main.on('console', (message) => {
        if (message.text().startsWith('[HOSTED_RELAY]')) relayLines.push(message.text());
      });
      // Every request any page but main's sends to the hosted backend.
      const fromOthers = [];
      app.context.on('request', (request) => {
        if (request.url().startsWith(hostedUrl) && request.frame().page() !== main) fromOthers.push(request.url());
      });
      // The page clock, so the next hourly check can be brought forward.
      await installClock(app);
      await signedInMain(app.control, main, { user, onboard: false });
      // This device's mark of the join, as a join from this device's leaderboard page leaves it.
      await main.evaluate((id) => localStorage.setItem(`zendaro:leaderboard:${id}:joined`, '1'), user.id);

      const dashboard = await openDashboard(app, { page: 'dashboard' });
      const sent = await waitUntil(async () => {
        const [now, before] = await Promise.all([standing(user, MONDAY_MS), standing(user, LAST_MONDAY_MS)]);
        return now.active_minutes > 0 && before.active_minutes > 0 ? { now, before } : null;
      }, 'both weeks on the board');
      assert.deepEqual({ active_minutes: sent.now.active_minutes, days_counted: sent.now.days_counted }, EXPECTED.this);
      assert.deepEqual({ active_minutes: sent.before.active_minutes, days_counted: sent.before.days_counted }, EXPECTED.last);
      assert.equal(sent.now.display_name, 'Seeded Submitter');

      // The attempt is stamped on this device, for this account.
      const stamp = await dashboard.evaluate((id) => localStorage.getItem(`zendaro:leaderboard:${id}:submitted-at`), user.id);
      assert.match(stamp ?? '', /^\d+$/);
      assert.ok(Math.abs(Number(stamp) - Date.now()) < 5 * MIN_MS, `stamp ${stamp}`);

      const submits = () => relayLines.filter((l) => l.includes('leaderboard.submit')).length;
      await waitUntil(() => submits() >= 2, 'the relay\'s submit lines');
      await shot(dashboard, 'leaderboard-submit-dashboard', { heading: HOME_HEADING, settleMs: 300 });
      assert.equal(submits(), 2, relayLines.join('\n'));

      // A session added while the dashboard stays open goes out at the first check after the hour:
      // the last attempt is put an hour back, and the page clock runs to the next 60 s check.
      seedSessions(dataDb, owner, [LATE_SESSION], 'lb-late');
      await runClock(dashboard, 5_000);
      assert.equal(submits(), 2, 'sent again before the hour was up');
      await dashboard.evaluate(([id, back]) => {
        const key = `zendaro:leaderboard:${id}:submitted-at`;
        localStorage.setItem(key, String(Number(localStorage.getItem(key)) - back));
      }, [user.id, 60 * MIN_MS]);
      await runClock(dashboard, 60_000);
      const later = await waitUntil(async () => {
        const before = await standing(user, LAST_MONDAY_MS);
        return before.active_minutes !== EXPECTED.last.active_minutes ? before : null;
      }, 'last week sent again');
      assert.deepEqual([later.active_minutes, later.days_counted], [EXPECTED.last.active_minutes + 50, EXPECTED.last.days_counted + 1]);
      await waitUntil(() => submits() >= 4, 'the second pair of submit lines');
      assert.equal(submits(), 4, relayLines.join('\n'));
      assert.deepEqual(relayLines.filter((l) => !/^\[HOSTED_RELAY\] leaderboard\.(submit|me): ok$/.test(l)), [], relayLines.join('\n'));
      assert.deepEqual(fromOthers, [], 'the dashboard page sent a request of its own to the hosted backend');
      const wire = JSON.stringify(await dashboard.evaluate(() => window.__e2e.wire));
      assert.ok(!/refresh_token|access_token/.test(wire), 'a token crossed into the dashboard page');
    }, { home });
  } finally {
    await user.client.rpc('leaderboard_leave');
  }
}));
