// The leaderboard page's second part of its benchmark, over the test host in Chromium: twelve other
// accounts on this week's board through their own clients, the signed-in user joined below them;
// the dashboard's Leaderboard page opened, both weeks fetched once through main's relay. Then the
// time from a press of "This week" (from "Last week") to the frame after the cached board's ten
// places and the user's own slot are drawn. The first open of the page (fetch included) is printed
// beside it. Prints one JSON line of samples for the shell script.
import { rmSync } from 'node:fs';
import { onboardedMain, openDashboard, signedInMain, sql, tempHome, withApp } from '../../tests/e2e/harness.js';
import { newUser } from '../../hosted/tests/helpers.mjs';

process.env.TZ = 'UTC';
const OTHERS = 12;
const ROUNDS = Number(process.env.ZENDARO_BENCH_ROUNDS ?? 25);
const DAY_MS = 86_400_000;
const TODAY_MS = Math.floor(Date.now() / DAY_MS) * DAY_MS;
const MONDAY_MS = TODAY_MS - ((new Date(TODAY_MS).getUTCDay() + 6) % 7) * DAY_MS;
const MONDAY = new Date(MONDAY_MS).toISOString().slice(0, 10);
const iso = (ms) => new Date(ms).toISOString();

// The user's own 30 minutes on Monday, which the dashboard submits when it opens: below the others.
function ownSession(dataDb, owner) {
  const seconds = 30 * 60;
  const [start, end] = [MONDAY_MS, MONDAY_MS + seconds * 1000];
  sql(dataDb, `INSERT INTO time_entries (id, user_id, project_id, entry_type, start_time, end_time, duration, is_active,
    productive_time, idle_time, break_time, created_at, updated_at, status, total_seconds, productive_seconds, idle_seconds,
    date_local, start_at, end_at, duration_ms, productive_ms, idle_ms, break_ms) VALUES ('bench-lb-own', '${owner}', NULL,
    'work', '${iso(start)}', '${iso(end)}', ${seconds}, 0, ${seconds}, 0, 0, '${iso(start)}', '${iso(end)}', 'FINALIZED',
    ${seconds}, ${seconds}, 0, '${MONDAY}', ${start}, ${end}, ${seconds * 1000}, ${seconds * 1000}, 0, 0);`);
}

async function rpc(user, name, args) {
  const { data, error } = await user.client.rpc(name, args);
  if (error) throw new Error(`${name}: ${error.message}`);
  return data;
}

// In the page: press the week's button, then note the frame after the podium's three, places 4 to
// 10 and the user's own row are all in the page under the asked week's heading.
const timeWeek = (page, { button, heading }) => page.evaluate(async ({ button: name, heading: title }) => {
  const board = () => document.querySelector('section.lb-board');
  const drawn = () => {
    const root = board();
    if (!root || root.querySelector('h2')?.textContent !== title) return false;
    return root.querySelectorAll('.lb-podium > li').length === 3
      && root.querySelectorAll('ol[aria-label="Places 4 to 10"] > .lb-row').length === 7
      && document.querySelector('ol[aria-label="Your place"] .lb-row') !== null;
  };
  const press = [...document.querySelectorAll('[role="group"][aria-label="Week"] button')].find((b) => b.textContent.trim() === name);
  if (!press) throw new Error(`no "${name}" button`);
  const start = performance.now();
  press.click();
  return new Promise((done, fail) => {
    const limit = start + 30000;
    const check = () => {
      if (drawn()) requestAnimationFrame(() => done(performance.now() - start));
      else if (performance.now() > limit) fail(new Error(`"${title}" with its places did not come within 30 s`));
      else requestAnimationFrame(check);
    };
    check();
  });
}, { button, heading });

const say = (line) => process.stderr.write(`[leaderboard bench] ${line}\n`);
const home = tempHome();
const result = { others: OTHERS, firstOpen: 0, cached: [] };
try {
  let user;
  const quiet = { name: 'leaderboard bench' };
  let dataDb;
  await withApp(quiet, async (app) => {
    ({ user, dataDb } = await onboardedMain(app, app.pages.get('main'), { prefix: 'bench-lb' }));
  }, { home });
  ownSession(dataDb, user.id);
  for (let n = 0; n < OTHERS; n += 1) {
    const other = await newUser('bench-lb-other');
    await rpc(other, 'leaderboard_join', { p_name: `Member Number ${n + 1}`, p_country: ['DE', 'IT', 'JP', 'BR', null][n % 5] });
    await rpc(other, 'leaderboard_submit', { p_week: MONDAY, p_minutes: 590 - n * 20, p_days: 1 });
  }
  await rpc(user, 'leaderboard_join', { p_name: 'Ada L', p_country: 'IT' });
  say('seeded');

  await withApp(quiet, async (app) => {
    await app.context.tracing.stop();
    const main = app.pages.get('main');
    await signedInMain(app.control, main, { user, onboard: false });
    await main.getByRole('region', { name: 'Zendaro tracking popup' }).waitFor();
    const dashboard = await openDashboard(app, { page: 'dashboard' });
    // The first open: the page's code, both relay reads and the draw.
    result.firstOpen = await dashboard.evaluate(async () => {
      const start = performance.now();
      await window.__e2e.emit('dashboard:navigate', 'dashboard', 'leaderboard');
      return new Promise((done, fail) => {
        const check = () => {
          const root = document.querySelector('section.lb-board');
          if (root && root.getAttribute('aria-hidden') !== 'true' && root.querySelectorAll('.lb-row').length >= 8) requestAnimationFrame(() => done(performance.now() - start));
          else if (performance.now() - start > 30000) fail(new Error(`the board did not come within 30 s: ${document.querySelector('#page-content')?.innerText.slice(0, 600)}`));
          else requestAnimationFrame(check);
        };
        check();
      });
    });
    say(`first open ${result.firstOpen.toFixed(1)} ms`);
    // Both weeks fetched once, so each press below draws a cached board.
    await dashboard.getByRole('group', { name: 'Week' }).getByRole('button', { name: 'Last week' }).click();
    await dashboard.getByRole('heading', { name: 'Around the world, last week.' }).waitFor();
    for (let round = 0; round < ROUNDS; round += 1) {
      result.cached.push(await timeWeek(dashboard, { button: 'This week', heading: 'Around the world, this week.' }));
      await dashboard.getByRole('group', { name: 'Week' }).getByRole('button', { name: 'Last week' }).click();
      await dashboard.getByRole('heading', { name: 'Around the world, last week.' }).waitFor();
      await dashboard.waitForTimeout(50);
    }
    say(`cached ${result.cached.map((v) => v.toFixed(1)).join(' ')}`);
  }, { home });
} finally {
  rmSync(home.base, { recursive: true, force: true });
}
console.log(JSON.stringify(result));
// The harness closes its shared browser from a test runner's hook; a plain script ends it here.
process.exit(0);
