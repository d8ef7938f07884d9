// The tasks board's first part of the calendar-page benchmark, over the test host in Chromium:
// a year of tasks (5,000, a third done across the year, so get_tasks_local answers the open ones
// and the last 14 days' done ones) written into the profile's store while the host is down; then
// the time from a "dashboard:navigate" to "board" until its cards are drawn (the frame after the
// last card is in the page), cold (each round on a freshly loaded dashboard) and warm (the board
// opened again on the same page), to each column's first screen of cards and to every card.
// Prints one JSON line of samples for the shell script.
import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { TASKS, yearOfTasks } from './yearOfTasks.mjs';
import { HOME_HEADING, answerIn, onboardedMain, openDashboard, signedInMain, tempHome, withApp } from '../../tests/e2e/harness.js';

process.env.TZ = 'UTC';
const COLD_ROUNDS = Number(process.env.ZENDARO_BENCH_ROUNDS ?? 7);
const WARM_ROUNDS = 15;

// In the page: emit the navigation, then note the frame after each column shows its first screen
// of cards (the first 30, or all when fewer) and the frame after every card is in the page.
const timeBoard = (page, counts) => page.evaluate(async (want) => {
  const FIRST = 30;
  const frameAfter = (ready) => new Promise((done, fail) => {
    const limit = performance.now() + 30000;
    const check = () => {
      if (ready()) requestAnimationFrame(() => done(performance.now()));
      else if (performance.now() > limit) fail(new Error(`the board's cards did not come within 30 s`));
      else requestAnimationFrame(check);
    };
    check();
  });
  const shown = (name) => document.querySelectorAll(`section[aria-label="${name}"] .nl-board-card`).length;
  const start = performance.now();
  await window.__e2e.emit('dashboard:navigate', 'dashboard', 'board');
  const first = frameAfter(() => Object.entries(want).every(([name, n]) => shown(name) >= Math.min(n, FIRST)));
  const all = frameAfter(() => Object.entries(want).every(([name, n]) => shown(name) >= n));
  return { first: (await first) - start, all: (await all) - start };
}, counts);

// The home shown and every request it made answered, so its loads do not run into the board's.
const homeSettled = async (page) => {
  await page.locator('#page-content h1').filter({ hasText: HOME_HEADING }).waitFor();
  await page.waitForFunction(() => {
    const { sent, received } = window.__e2e.wire;
    const answered = new Set(received.filter((m) => m.kind === 'reply').map((m) => m.id));
    return sent.every((m) => m.kind !== 'invoke' || answered.has(m.id));
  }, null, { polling: 50 });
};

const leaveBoard = async (page) => {
  await page.evaluate(() => window.__e2e.emit('dashboard:navigate', 'dashboard', 'dashboard'));
  await page.waitForFunction(() => document.querySelectorAll('.nl-board-card').length === 0);
};

const say = (line) => process.stderr.write(`[board bench] ${line}\n`);
const home = tempHome();
const result = { tasks: TASKS, listed: 0, cold: [], warm: [], coldAll: [], warmAll: [] };
try {
  let user;
  let owner;
  const projects = [];
  const quiet = { name: 'calendar-page bench' };
  await withApp(quiet, async (app) => {
    const main = app.pages.get('main');
    ({ user } = await onboardedMain(app, main, { prefix: 'bench-board' }));
    owner = await answerIn(main, 'get_canonical_user_id', {}, { activeUser: true });
    for (const name of ['Deep Work', 'Errands', 'Clients', 'Admin']) {
      projects.push((await answerIn(main, 'create_project_local', { name, color: '#e9a45a', billingMethod: 'none' }, { activeUser: true })).id);
    }
  }, { home });
  say('seeding');
  const db = join(home.env.XDG_DATA_HOME, 'Zendaro', 'profiles', owner, 'data.db');
  // Through the shell's input: the statements are far beyond one argument's limit.
  execFileSync('sqlite3', ['-batch', '-cmd', '.timeout 5000', db], { input: ['BEGIN;', ...yearOfTasks(owner, projects), 'COMMIT;'].join('\n') });

  await withApp(quiet, async (app) => {
    // The harness's trace snapshots every page at each step: with thousands of cards that costs
    // more than the run itself, and nothing here is replayed.
    await app.context.tracing.stop();
    const main = app.pages.get('main');
    await signedInMain(app.control, main, { user, onboard: false });
    await main.getByRole('region', { name: 'Zendaro tracking popup' }).waitFor();
    const dashboard = await openDashboard(app, { page: 'dashboard' });
    const listed = await answerIn(dashboard, 'get_tasks_local');
    result.listed = listed.length;
    const counts = { 'To do': 0, 'In progress': 0, Done: 0 };
    for (const task of listed) counts[{ todo: 'To do', doing: 'In progress', done: 'Done' }[task.status]] += 1;
    say(`${result.listed} tasks listed`);
    for (let round = 0; round < COLD_ROUNDS; round += 1) {
      if (round > 0) {
        await dashboard.reload();
        await dashboard.locator('#navigation').waitFor();
      }
      await homeSettled(dashboard);
      const { first, all } = await timeBoard(dashboard, counts);
      result.cold.push(first);
      result.coldAll.push(all);
      say(`cold ${first.toFixed(1)} ms first screen, ${all.toFixed(1)} ms all`);
      await leaveBoard(dashboard);
    }
    for (let round = 0; round < WARM_ROUNDS; round += 1) {
      const { first, all } = await timeBoard(dashboard, counts);
      result.warm.push(first);
      result.warmAll.push(all);
      say(`warm ${first.toFixed(1)} ms first screen, ${all.toFixed(1)} ms all`);
      await leaveBoard(dashboard);
    }
  }, { home });
} finally {
  rmSync(home.base, { recursive: true, force: true });
}
console.log(JSON.stringify(result));
// The harness closes its shared browser from a test runner's hook; a plain script ends it here.
process.exit(0);
