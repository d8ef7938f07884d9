// The plan layer's page probe, over the test host in Chromium: a year of tasks (5,000) and the
// calendar kit's week of sessions in the store, eight tasks planned on today; then a
// card dragged down two hours and back by the pointer, several times. For every pointer move that
// redraws the card, the time from the move reaching the page to the card's new place committed and
// laid out (the work a frame has to hold), and every animation frame's interval while dragging.
// Prints one JSON line of samples for the shell script.
import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { openDashboard, signedInMain, withApp } from '../../tests/e2e/harness.js';
import { PINNED, SESSIONS, THURSDAY, at, dayKey, insert, seededHome } from '../../tests/e2e/calendar_kit.js';
import { TASKS, yearOfTasks } from '../calendar-page/yearOfTasks.mjs';

process.env.TZ = 'UTC';
const ROUNDS = Number(process.env.ZENDARO_BENCH_ROUNDS ?? 6);
const STEPS = 60;
const PROJECTS = ['brand', 'audit', 'research'];
const iso = (ms) => new Date(ms).toISOString();
// The page clock is not pinned (a pinned clock fakes performance.now and the animation frames), so
// the day's tasks go on the real today, as a day offset from the kit's Thursday.
const DAY_MS = 86_400_000;
const TODAY = Math.round((THURSDAY - Math.floor(Date.now() / DAY_MS) * DAY_MS) / DAY_MS);
// Eight tasks on the day, the dragged one at 10:00 with the afternoon free below it.
const DAY_TASKS = [
  ['Bench drag', '10:00', '11:00'], ['Morning', '09:00', '09:45'], ['Late lunch', '11:15', '12:00'], ['Read', '12:00', '12:30'],
  ['Mail', '13:45', '14:00'], ['Pair', '15:30', '16:30'], ['Review', '16:45', '17:15'], ['Wrap up', '17:30', '18:00'],
];

const say = (line) => process.stderr.write(`[plan-layer bench] ${line}\n`);
const t = { name: 'plan-layer drag bench' };
const extra = (owner, ids) => DAY_TASKS.map(([title, from, to], n) => insert('tasks', {
  id: `bench-day-${n}`, user_id: owner, project_id: ids[PROJECTS[n % 3]], title, done_at: null, estimate_minutes: null, archived_at: null,
  created_at: iso(PINNED - 86_400_000), updated_at: iso(PINNED - 86_400_000), planned_date: dayKey(TODAY), start_time: iso(at(TODAY, from)),
  end_time: iso(at(TODAY, to)), status: 'todo', position: n,
}));
const { home, user, owner, ids, db } = await seededHome(t, SESSIONS, { extra });
const result = { tasks: TASKS, moves: 0, work: [], frames: [] };
try {
  execFileSync('sqlite3', ['-batch', '-cmd', '.timeout 5000', db], {
    input: ['BEGIN;', ...yearOfTasks(owner, PROJECTS.map((key) => ids[key]), PINNED), 'COMMIT;'].join('\n'),
  });
  await withApp(t, async (app) => {
    // Trace snapshots cost more than the drag itself; nothing is replayed.
    await app.context.tracing.stop();
    const main = app.pages.get('main');
    await signedInMain(app.control, main, { user, onboard: false });
    await main.getByRole('region', { name: 'Zendaro tracking popup' }).waitFor();
    const dashboard = await openDashboard(app, { page: 'calendar' });
    const card = dashboard.getByRole('button', { name: /^Bench drag, / });
    await card.waitFor({ timeout: 30_000 });
    await dashboard.evaluate(() => {
      const probe = { start: null, work: [], frames: [], last: null, on: false };
      window.__planProbe = probe;
      // Before React's own listener: the move has reached the page.
      window.addEventListener('pointermove', () => void (probe.start = performance.now()), { capture: true });
      const layer = document.querySelector('.cal-grid.is-day .plan-layer');
      new MutationObserver(() => {
        if (probe.start === null) return;
        // Style and layout of the new place are part of the frame's work.
        layer.querySelector('.plan-card.is-active')?.getBoundingClientRect();
        probe.work.push(performance.now() - probe.start);
        probe.start = null;
      }).observe(layer, { attributes: true, subtree: true, attributeFilter: ['style', 'class'] });
      const tick = (now) => {
        if (probe.on && probe.last !== null) probe.frames.push(now - probe.last);
        probe.last = probe.on ? now : null;
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });

    for (let round = 0; round < ROUNDS; round++) {
      const box = await card.boundingBox();
      const x = box.x + 30;
      const y = box.y + box.height / 2;
      // Two hours down is about 135 px in the 09:00-18:00 frame; Pair at 15:30 stops the hour there.
      const down = round % 2 === 0 ? 1 : -1;
      await dashboard.evaluate(() => void (window.__planProbe.on = true));
      await dashboard.mouse.move(x, y);
      await dashboard.mouse.down();
      for (let step = 1; step <= STEPS; step++) await dashboard.mouse.move(x, y + down * (step * 135) / STEPS);
      for (let step = STEPS; step >= 0; step--) await dashboard.mouse.move(x, y + down * (step * 135) / STEPS);
      await dashboard.mouse.up();
      await dashboard.evaluate(() => void (window.__planProbe.on = false));
      say(`round ${round + 1}`);
    }
    const probe = await dashboard.evaluate(() => ({ work: window.__planProbe.work, frames: window.__planProbe.frames }));
    result.work = probe.work;
    result.frames = probe.frames;
    result.moves = ROUNDS * (STEPS * 2 + 1);
  }, { home, timezoneId: 'UTC' });
} finally {
  rmSync(home.base, { recursive: true, force: true });
}
console.log(JSON.stringify(result));
// The harness closes its shared browser from a test runner's hook; a plain script ends it here.
process.exit(0);
