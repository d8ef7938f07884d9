// The Calendar in the test host: from a navigation to "calendar" in Week view (back from the
// workbook, as the page state keeps the view) to its week of cards drawn, over a busy seeded week
// of 140 sessions, in Chromium through the e2e harness. Prints the median beside 100 ms.
import { rmSync } from 'node:fs';
import { installClock, openDashboard, signedInMain, withApp } from '../../tests/e2e/harness.js';
import { PINNED, seededHome } from '../../tests/e2e/calendar_kit.js';
import { figure } from '../figures.mjs';

process.env.TZ = 'UTC';
const RUNS = 12;
const GOAL_MS = 100;
const PROJECTS = ['brand', 'audit', 'research'];
const clock = (minutes) => `${String(Math.floor(minutes / 60)).padStart(2, '0')}:${String(minutes % 60).padStart(2, '0')}`;
// 20 sessions of 40 minutes a day, one every 50 minutes from 07:00; every fourth with a check-in.
const sessions = [];
for (let offset = 3; offset >= -3; offset--) {
  for (let i = 0; i < 20; i++) {
    const start = 420 + i * 50;
    sessions.push([PROJECTS[i % 3], offset, clock(start), 2400, 2100, 300, [['Figma', 1200], ['Code', 900]], i % 4 === 0 ? [[clock(start + 30), `Step ${i}`]] : []]);
  }
}
const CARDS = sessions.length;

const t = { name: 'calendar open bench' };
const { home, user } = await seededHome(t, sessions);
const times = [];
try {
  await withApp(t, async (app) => {
    // The harness's trace snapshots the page around every call, inside the timed window too, and
    // nothing here is replayed.
    await app.context.tracing.stop();
    const main = app.pages.get('main');
    await signedInMain(app.control, main, { user, onboard: false });
    await main.getByRole('region', { name: 'Zendaro tracking popup' }).waitFor();
    await installClock(app, { time: new Date(PINNED) });
    await app.context.clock.setFixedTime(new Date(PINNED));
    const dashboard = await openDashboard(app, { page: 'calendar' });
    await dashboard.getByRole('group', { name: 'Calendar view' }).getByRole('button', { name: 'Week' }).click();
    await dashboard.waitForFunction((n) => document.querySelectorAll('.cal-grid.is-week .cal-card').length === n, CARDS, { timeout: 30_000 }).catch(async (error) => {
      const drawn = await dashboard.evaluate(() => document.querySelectorAll('.cal-grid.is-week .cal-card').length);
      throw new Error(`the week drew ${drawn} of ${CARDS} cards: ${error.message}`);
    });
    for (let run = 0; run < RUNS; run++) {
      await dashboard.evaluate(() => window.dispatchEvent(new CustomEvent('newlook:navigate', { detail: 'calendar/edit' })));
      await dashboard.waitForFunction(() => !document.querySelector('.cal-page'));
      times.push(
        await dashboard.evaluate(
          (n) =>
            new Promise((done) => {
              const start = performance.now();
              window.dispatchEvent(new CustomEvent('newlook:navigate', { detail: 'calendar' }));
              const check = () => {
                if (document.querySelectorAll('.cal-grid.is-week .cal-card').length === n) {
                  // The frame that shows them.
                  requestAnimationFrame(() => done(performance.now() - start));
                } else requestAnimationFrame(check);
              };
              check();
            }),
          CARDS,
        ),
      );
    }
  }, { home, timezoneId: 'UTC' });
} finally {
  rmSync(home.base, { recursive: true, force: true });
}
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(`calendar in the test host, Week view of ${CARDS} sessions`);
console.log(`  navigate to "calendar" to cards drawn  ${median.toFixed(1)} ms median, ${times[0].toFixed(1)} ms fastest (${(median / GOAL_MS).toFixed(2)} of ${GOAL_MS} ms)`);
figure('calendar week open to cards drawn', median, GOAL_MS, '<=', 'ms');
// The harness closes its shared browser from a test runner's hook; a plain script ends it here.
process.exit(0);
