// The dashboard's Leaderboard page in the real app: the signed-in account joins, renames and
// leaves through the page's own screens, while four more accounts join, submit and report from
// their own Node clients. The dashboard window itself never loads a hosted client nor sends a
// request to the backend: every call goes through main's relay, offline retry included.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { answerIn, holdingLock, openDashboard, root, routedTo, shot, signedInMain, sql, tempHome, waitUntil, withApp, withDarkTheme } from '../harness.js';
import { newUser, url as hostedUrl } from '../../../hosted/tests/helpers.mjs';

process.env.TZ = 'UTC';

const DAY_MS = 86_400_000;
const MIN_MS = 60_000;
const TODAY_MS = Math.floor(Date.now() / DAY_MS) * DAY_MS;
const MONDAY_MS = TODAY_MS - ((new Date(TODAY_MS).getUTCDay() + 6) % 7) * DAY_MS;
const LAST_MONDAY_MS = MONDAY_MS - 7 * DAY_MS;
const dayKey = (ms) => new Date(ms).toISOString().slice(0, 10);
const iso = (ms) => new Date(ms).toISOString();
// The chunks of the embedded web app that carry the hosted client library.
const ASSETS = join(root, 'ui', 'dist', 'assets');
const CLIENT_CHUNKS = readdirSync(ASSETS).filter((file) => file.endsWith('.js') && readFileSync(join(ASSETS, file), 'utf8').includes('GoTrueClient'));
const REST_ROUTE = '**/rest/v1/**';

const quote = (value) => (value === null ? 'NULL' : typeof value === 'number' ? String(value) : `'${String(value).replace(/'/g, "''")}'`);
const insert = (table, row) => `INSERT INTO ${table} (${Object.keys(row).join(', ')}) VALUES (${Object.values(row).map(quote).join(', ')});`;

/** One finished session of `minutes` active minutes from this Monday's first minute. */
function seedSession(dataDb, owner, minutes) {
  const start = MONDAY_MS;
  const seconds = minutes * 60;
  const end = start + seconds * 1000;
  sql(dataDb, insert('time_entries', {
    id: 'lb-page-0', user_id: owner, project_id: null, entry_type: 'work', start_time: iso(start), end_time: iso(end),
    duration: seconds, is_active: 0, productive_time: seconds, idle_time: 0, break_time: 0, created_at: iso(start),
    updated_at: iso(end), status: 'FINALIZED', total_seconds: seconds, productive_seconds: seconds, idle_seconds: 0,
    date_local: dayKey(start), start_at: start, end_at: end, duration_ms: seconds * 1000, productive_ms: seconds * 1000,
    idle_ms: 0, break_ms: 0,
  }));
}

async function rpc(user, name, args) {
  const { data, error } = await user.client.rpc(name, args);
  assert.equal(error, null, `${name}: ${JSON.stringify(error)}`);
  return data;
}

const OTHERS = [
  ['Bo One', 500, 100],
  ['Cy Two', 400, 80],
  ['Di Three', 300, 0],
  ['Ed Four', 200, 0],
];

test('a person joins under a checked name and a country, renames once a day, reports, is hidden by reports, leaves, and the board survives offline and sign-out', (t) => holdingLock('leaderboard', async () => {
  const home = tempHome();
  t.after(() => rmSync(home.base, { recursive: true, force: true }));
  let user;
  let owner;
  await withApp({ name: `${t.name} seed` }, async (app) => {
    const main = app.pages.get('main');
    ({ user } = await signedInMain(app.control, main, { prefix: 'lb-page' }));
    owner = await answerIn(main, 'get_canonical_user_id', {}, { activeUser: true });
  }, { home });
  seedSession(join(home.env.XDG_DATA_HOME, 'Zendaro', 'profiles', owner, 'data.db'), owner, 90);

  const others = [];
  for (const [name, thisWeek, lastWeek] of OTHERS) {
    const other = await newUser('lb-other');
    assert.equal(await rpc(other, 'leaderboard_join', { p_name: name, p_country: null }), true);
    assert.equal(await rpc(other, 'leaderboard_submit', { p_week: dayKey(MONDAY_MS), p_minutes: thisWeek, p_days: 1 }), true);
    if (lastWeek) assert.equal(await rpc(other, 'leaderboard_submit', { p_week: dayKey(LAST_MONDAY_MS), p_minutes: lastWeek, p_days: 1 }), true);
    others.push(other);
  }

  await withApp(t, async (app) => {
    const main = app.pages.get('main');
    // Every request a page other than main's sends to the backend, and every script it loads.
    const fromOthers = [];
    const scripts = [];
    app.context.on('request', (request) => {
      const page = request.frame().page();
      if (page === main) return;
      if (request.url().startsWith(hostedUrl)) fromOthers.push(request.url());
      if (request.resourceType() === 'script') scripts.push(request.url());
    });
    await signedInMain(app.control, main, { user, onboard: false });
    const dashboard = await openDashboard(app, { page: 'leaderboard' });
    const shots = async (name) => {
      await shot(dashboard, `${name}-light`, { heading: 'Leaderboard', settleMs: 300 });
      await withDarkTheme(main, async () => {
        await dashboard.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'dark');
        await shot(dashboard, `${name}-dark`, { heading: 'Leaderboard', settleMs: 300 });
      });
    };
    const board = dashboard.getByRole('region', { name: 'Leaderboard' });

    // Four people: the podium and place 4; the user's ghost row asks them to join.
    await board.getByRole('heading', { name: 'Around the world, this week.' }).waitFor();
    await dashboard.getByText('Your place appears here once you join.').waitFor();

    const nameField = dashboard.getByLabel('Display name');
    await nameField.fill('  Ada   L ');
    await dashboard.getByRole('button', { name: "Don't show" }).click();
    const search = dashboard.getByLabel('Find a country');
    await search.fill('ital');
    await dashboard.getByRole('option').first().filter({ hasText: 'Italy' }).waitFor();
    await shots('leaderboard-join-country');
    await search.press('Enter');
    await dashboard.getByRole('button', { name: /Italy/ }).waitFor();
    await dashboard.getByRole('button', { name: 'Join the leaderboard', exact: true }).click();

    // The join sends the week's sums first: the user's 90 minutes place them fifth.
    const card = dashboard.getByRole('region', { name: 'Your entry' });
    await card.getByText('as Ada L · Italy').waitFor();
    await board.getByRole('list', { name: 'Places 4 to 10' }).getByText('Ada L').waitFor();
    const me = await rpc(user, 'leaderboard_me', { p_week: dayKey(MONDAY_MS) });
    assert.deepEqual([me.display_name, me.country, me.rank, me.active_minutes], ['Ada L', 'IT', 5, 90]);
    await shots('leaderboard-podium-five');
    await shots('leaderboard-entry-card');

    // A first change of name goes through; a second one the same day does not.
    await card.getByRole('button', { name: 'Change name' }).click();
    await nameField.fill('Ada M');
    await dashboard.getByRole('button', { name: 'Save' }).click();
    await card.getByText('as Ada M · Italy').waitFor();
    await card.getByRole('button', { name: 'Change name' }).click();
    await nameField.fill('Ada N');
    await dashboard.getByRole('button', { name: 'Save' }).click();
    await dashboard.getByRole('alert').filter({ hasText: 'You can change your name once a day.' }).waitFor();
    await dashboard.getByRole('button', { name: 'Cancel' }).click();

    // Reporting another person's name: its flag, the confirmation, then a disabled check.
    await board.getByRole('button', { name: 'Report Ed Four' }).click();
    await dashboard.getByText('Report the name \u201CEd Four\u201D? Reports can\u2019t be taken back, and a name three people report is hidden from the board.').waitFor();
    await dashboard.getByRole('group', { name: 'Report a name' }).getByRole('button', { name: 'Report' }).click();
    const reported = board.getByRole('button', { name: 'Reported' });
    await reported.waitFor();
    assert.equal(await reported.isDisabled(), true);

    // Three others report the user's name: it leaves the board.
    const rows = await rpc(others[0], 'leaderboard_top', { p_week: dayKey(MONDAY_MS), p_limit: 10 });
    const mine = rows.find((row) => row.display_name === 'Ada M');
    assert.ok(mine, JSON.stringify(rows));
    for (const other of others.slice(0, 3)) assert.equal(await rpc(other, 'leaderboard_report', { p_row_key: mine.row_key }), true);
    await dashboard.reload();
    await board.getByText('Your entry is hidden after reports.').waitFor();
    await card.getByText('Hidden', { exact: true }).waitFor();

    // Last week: two people, the thin stage.
    await dashboard.getByRole('group', { name: 'Week' }).getByRole('button', { name: 'Last week' }).click();
    await board.getByRole('heading', { name: 'Around the world, last week.' }).waitFor();
    await board.getByText('2 of 3 last week. Everyone who joins is listed below.').waitFor();
    assert.equal(await board.getByRole('list', { name: 'Everyone last week' }).getByRole('listitem').count(), 2);
    await shots('leaderboard-thin-stage');
    await dashboard.getByRole('group', { name: 'Week' }).getByRole('button', { name: 'This week' }).click();

    // Leaving removes the entry at once.
    await card.getByRole('button', { name: 'Leave' }).click();
    await card.getByRole('button', { name: 'Leave the leaderboard' }).click();
    await dashboard.getByRole('heading', { name: 'Join the leaderboard' }).waitFor();
    assert.equal((await rpc(user, 'leaderboard_me', { p_week: dayKey(MONDAY_MS) })).joined, false);

    // Main's calls to the backend fail: the page opened again shows the offline panel. Back online,
    // "Try again" asks main (whose session still stands, so its mirror answers at once) and the
    // board returns.
    await main.route(REST_ROUTE, (route) => route.abort('internetdisconnected'));
    await dashboard.reload();
    await dashboard.getByRole('heading', { name: "You're offline." }).waitFor();
    await shots('leaderboard-offline');
    await main.unroute(REST_ROUTE);
    await dashboard.getByRole('button', { name: 'Try again' }).click();
    await board.getByRole('heading', { name: 'Around the world, this week.' }).waitFor();
    const asked = await dashboard.evaluate(() => window.__e2e.wire.sent.filter((m) => m.kind === 'emit' && m.event === 'zendaro:auth-retry-restore').length);
    assert.equal(asked, 1, 'the retry was not asked of main');

    // Signed out in main: the dashboard window closes, and one opened afterwards holds no board
    // (the window's own sign-in notice stands in front of every page).
    const dashboardWire = JSON.stringify(await dashboard.evaluate(() => window.__e2e.wire));
    assert.ok(!/refresh_token|access_token/.test(dashboardWire), 'a token crossed into the dashboard page');
    await dashboard.evaluate(() => window.__e2e.emit('auth:request-signout', 'main', null)).catch(() => undefined);
    await routedTo(main, 'authentication-0-0');
    const later = await app.open('dashboard', 'index.html?view=dashboard&page=leaderboard');
    await later.setViewportSize({ width: 1280, height: 820 });
    await later.getByRole('heading', { name: 'Sign in to Zendaro' }).waitFor();
    assert.equal(await later.getByRole('heading', { name: /Around the world/ }).count(), 0);
    await shot(later, 'leaderboard-signed-out-light', { settleMs: 300 });

    assert.deepEqual(fromOthers, [], 'a dashboard page sent a request of its own to the hosted backend');
    assert.ok(CLIENT_CHUNKS.length > 0, 'no chunk of the hosted client found to look for');
    assert.ok(scripts.length > 0, 'no script requests seen');
    assert.deepEqual(scripts.filter((url) => CLIENT_CHUNKS.some((file) => url.endsWith(file))), [], 'a dashboard page loaded the hosted client');
    const wire = JSON.stringify(await later.evaluate(() => window.__e2e.wire));
    assert.ok(!/refresh_token|access_token/.test(wire), 'a token crossed into the dashboard page');
  }, { home });
}));
