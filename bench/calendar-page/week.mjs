// The calendar page's second part of its benchmark, over the test host in Chromium: a year of tasks
// and a week of 300 overlapping sessions (with app segments and a check-in on every fifth) written into the
// profile's store while the host is down; then the time from navigating to "calendar" in Week view
// (back from the workbook, as the page state keeps the view) until its cards and totals line are
// drawn, and from choosing the Board view until each column shows its first screen of cards.
// Prints one JSON line of samples for the shell script.
import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { answerIn, installClock, openDashboard, signedInMain, withApp } from '../../tests/e2e/harness.js';
import { PINNED, seededHome } from '../../tests/e2e/calendar_kit.js';
import { TASKS, yearOfTasks } from './yearOfTasks.mjs';

process.env.TZ = 'UTC';
const ROUNDS = Number(process.env.ZENDARO_BENCH_ROUNDS ?? 12);
const SESSIONS = 300;
const PROJECTS = ['brand', 'audit', 'research'];
const clock = (minutes) => `${String(Math.floor(minutes / 60)).padStart(2, '0')}:${String(minutes % 60).padStart(2, '0')}`;
// 90-minute sessions every 30 minutes from 01:00, 43 a day (42 on the Sunday): three lanes over the
// whole day, each long enough at that scale to be drawn as a card of its own.
const sessions = [];
for (let offset = 3; offset >= -3 && sessions.length < SESSIONS; offset--) {
  for (let i = 0; i < 43 && sessions.length < SESSIONS; i++) {
    const start = 60 + i * 30;
    sessions.push([PROJECTS[i % 3], offset, clock(start), 5400, 4800, 600, [['Figma', 3000], ['Code', 1800]], i % 5 === 0 ? [[clock(start + 45), `Step ${i}`]] : []]);
  }
}

const say = (line) => process.stderr.write(`[week bench] ${line}\n`);
const t = { name: 'calendar-page week bench' };
const { home, user, owner, ids, db } = await seededHome(t, sessions);
const result = { tasks: TASKS, sessions: sessions.length, cards: 0, listed: 0, week: [], board: [] };
try {
  execFileSync('sqlite3', ['-batch', '-cmd', '.timeout 5000', db], {
    input: ['BEGIN;', ...yearOfTasks(owner, PROJECTS.map((key) => ids[key]), PINNED), 'COMMIT;'].join('\n'),
  });
  await withApp(t, async (app) => {
    // Trace snapshots of thousands of cards cost more than the run itself; nothing is replayed.
    await app.context.tracing.stop();
    const main = app.pages.get('main');
    await signedInMain(app.control, main, { user, onboard: false });
    await main.getByRole('region', { name: 'Zendaro tracking popup' }).waitFor();
    await installClock(app, { time: new Date(PINNED) });
    await app.context.clock.setFixedTime(new Date(PINNED));
    const dashboard = await openDashboard(app, { page: 'calendar' });
    const listed = await answerIn(dashboard, 'get_tasks_local');
    result.listed = listed.length;
    const counts = { 'To do': 0, 'In progress': 0, Done: 0 };
    for (const task of listed) counts[{ todo: 'To do', doing: 'In progress', done: 'Done' }[task.status]] += 1;
    const views = dashboard.getByRole('group', { name: 'Calendar view' });
    await views.getByRole('button', { name: 'Week' }).click();
    const totalsText = `${SESSIONS} sessions`;
    // Short runs fold into group cards: the week's card count is what it draws once read.
    await dashboard.waitForFunction((text) => document.querySelector('.cal-totals-line')?.textContent?.includes(text), totalsText, { timeout: 30_000 });
    await dashboard.waitForFunction(() => document.querySelectorAll('.cal-grid.is-week .cal-card').length > 0);
    result.cards = await dashboard.evaluate(() => document.querySelectorAll('.cal-grid.is-week .cal-card').length);
    say(`${result.cards} cards for ${SESSIONS} sessions, ${result.listed} tasks listed`);

    for (let run = 0; run < ROUNDS; run++) {
      await dashboard.evaluate(() => window.dispatchEvent(new CustomEvent('newlook:navigate', { detail: 'calendar/edit' })));
      await dashboard.waitForFunction(() => !document.querySelector('.cal-page'));
      const ms = await dashboard.evaluate(
        ({ cards, text }) =>
          new Promise((done) => {
            const start = performance.now();
            window.dispatchEvent(new CustomEvent('newlook:navigate', { detail: 'calendar' }));
            const check = () => {
              const drawn = document.querySelectorAll('.cal-grid.is-week .cal-card').length === cards;
              if (drawn && document.querySelector('.cal-totals-line')?.textContent?.includes(text)) requestAnimationFrame(() => done(performance.now() - start));
              else requestAnimationFrame(check);
            };
            check();
          }),
        { cards: result.cards, text: totalsText },
      );
      result.week.push(ms);
      say(`week ${ms.toFixed(1)} ms`);
    }

    for (let run = 0; run < ROUNDS; run++) {
      const ms = await dashboard.evaluate(
        (want) =>
          new Promise((done, fail) => {
            const FIRST = 30;
            const shown = (name) => document.querySelectorAll(`section[aria-label="${name}"] .nl-board-card`).length;
            const button = [...document.querySelectorAll('[aria-label="Calendar view"] button')].find((b) => b.textContent === 'Board');
            const limit = performance.now() + 30_000;
            const start = performance.now();
            button.click();
            const check = () => {
              if (Object.entries(want).every(([name, n]) => shown(name) >= Math.min(n, FIRST))) requestAnimationFrame(() => done(performance.now() - start));
              else if (performance.now() > limit) fail(new Error('the board did not draw within 30 s'));
              else requestAnimationFrame(check);
            };
            check();
          }),
        counts,
      );
      result.board.push(ms);
      say(`board ${ms.toFixed(1)} ms`);
      await views.getByRole('button', { name: 'Week' }).click();
      await dashboard.waitForFunction((n) => document.querySelectorAll('.cal-grid.is-week .cal-card').length === n, result.cards);
    }
  }, { home, timezoneId: 'UTC' });
} finally {
  rmSync(home.base, { recursive: true, force: true });
}
console.log(JSON.stringify(result));
// The harness closes its shared browser from a test runner's hook; a plain script ends it here.
process.exit(0);
