// Today's timeline on the dashboard's home, over a week of sessions, app segments and check-in
// notes written into the active profile's store while the host is down: the slots and their
// labels, the hover card, the session drawer, a live session started from the popup, and the
// turn of the day under the page clock.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { HOME_HEADING, answerIn, onboardedMain, openDashboard, shot, signedInMain, sql, tempHome, waitUntil, withApp, installClock } from '../harness.js';

// Day keys of the seed and of the page are read in one zone.
process.env.TZ = 'UTC';

const quote = (value) => (value === null ? 'NULL' : typeof value === 'number' ? String(value) : `'${String(value).replace(/'/g, "''")}'`);
const insert = (table, row) => `INSERT INTO ${table} (${Object.keys(row).join(', ')}) VALUES (${Object.values(row).map(quote).join(', ')});`;
const DAY_MS = 86_400_000;
const MIN = 60_000;
const TODAY_MS = Math.floor(Date.now() / DAY_MS) * DAY_MS;
// The page's clock is pinned to 14:00 of today; the seed's other days are the six before it.
const PINNED = TODAY_MS + 14 * 3_600_000;
const dayKey = (offset) => new Date(TODAY_MS - offset * DAY_MS).toISOString().slice(0, 10);
const at = (offset, hhmm) => {
  const [h, m] = hhmm.split(':').map(Number);
  return TODAY_MS - offset * DAY_MS + (h * 60 + m) * MIN;
};

// [project, day offset, start, seconds, productive, idle, apps [[name, productive]], check-ins [[time, text]]]
const SESSIONS = [
  ['brand', 0, '09:00', 5400, 4800, 600,
    [['Slack', 300], ['Code', 300], ['Firefox', 300], ['Mail', 300], ['Notes', 300], ['Figma', 2400], ['Slack', 900]],
    [['09:45', 'Drafted the brief']]],
  ['audit', 0, '11:00', 2700, 2400, 300, [['Firefox', 2400]], []],
  ['research', 0, '12:30', 3600, 3000, 600, [['Code', 3000]], []],
  ['brand', 1, '10:00', 3600, 3300, 300, [['Figma', 3300]], []],
  ['audit', 2, '14:00', 3600, 3000, 600, [['Firefox', 3000]], []],
  ['research', 4, '09:30', 2400, 2400, 0, [['Code', 2400]], []],
  ['brand', 6, '13:00', 1800, 1500, 300, [['Figma', 1500]], []],
];

async function seededHome(t) {
  const home = tempHome();
  let user;
  let owner;
  const ids = {};
  await withApp({ name: `${t.name} seed` }, async (app) => {
    const main = app.pages.get('main');
    // Onboarded and agreed, so the popup opens on main in the next run.
    ({ user } = await onboardedMain(app, main, { prefix: 'timeline' }));
    const call = (cmd, args) => answerIn(main, cmd, args, { activeUser: true });
    owner = await call('get_canonical_user_id');
    for (const [key, name, color] of [['brand', 'Brand Refresh', '#e9a45a'], ['audit', 'Site Audit', '#809de0'], ['research', 'Research', '#60bb98']]) {
      ids[key] = (await call('create_project_local', { name, color, billingMethod: 'none' })).id;
    }
  }, { home });

  const db = join(home.env.XDG_DATA_HOME, 'Zendaro', 'profiles', owner, 'data.db');
  const statements = ['BEGIN;'];
  SESSIONS.forEach(([key, offset, start, seconds, productive, idle, apps, checkIns], n) => {
    const startMs = at(offset, start);
    const entry = `seed-entry-${n}`;
    const iso = (ms) => new Date(ms).toISOString();
    statements.push(insert('time_entries', {
      id: entry, user_id: owner, project_id: ids[key], entry_type: 'work', start_time: iso(startMs), end_time: iso(startMs + seconds * 1000),
      duration: seconds, is_active: 0, productive_time: productive, idle_time: idle, break_time: 0, created_at: iso(startMs),
      updated_at: iso(startMs + seconds * 1000), status: 'FINALIZED', total_seconds: seconds, productive_seconds: productive,
      idle_seconds: idle, date_local: dayKey(offset), start_at: startMs, end_at: startMs + seconds * 1000, duration_ms: seconds * 1000,
      productive_ms: productive * 1000, idle_ms: idle * 1000, break_ms: 0,
    }));
    let cursor = startMs;
    apps.forEach(([app, active], i) => {
      statements.push(insert('app_entries', {
        id: `seed-app-${n}-${i}`, user_id: owner, time_entry_id: entry, app_name: app, window_title: app, start_time: iso(cursor),
        end_time: iso(cursor + active * 1000), duration: active, productive_time: active, idle_time: 0, break_time: 0,
        created_at: iso(startMs), updated_at: iso(startMs), project_id: ids[key],
      }));
      cursor += active * 1000;
    });
    checkIns.forEach(([time, text], i) => {
      statements.push(insert('workbook_notes', {
        id: `seed-note-${n}-${i}`, user_id: owner, note_time: iso(at(offset, time)), date_local: dayKey(offset), body: text,
        source: 'check_in', time_entry_id: entry, project_id: ids[key], created_at: iso(at(offset, time)), updated_at: iso(at(offset, time)),
      }));
    });
  });
  statements.push('COMMIT;');
  sql(db, statements.join('\n'));
  return { home, user };
}

async function setTheme(page, theme) {
  const current = await page.evaluate(() => document.documentElement.dataset.theme ?? 'light');
  if (current === theme) return;
  await page.getByRole('button', { name: theme === 'dark' ? 'Dark theme' : 'Light theme' }).click();
  await page.waitForFunction((t) => document.documentElement.dataset.theme === t, theme);
}

// The session clock closes a session when two of its ticks lie more than 15 s apart, so the page
// clock moves in steps below that, each given a real second for the tick to land.
const TICK_STEP_MS = 10_000;
const setPageTime = (app, ms) => app.context.clock.setFixedTime(new Date(ms));

async function advance(app, step, ms) {
  for (let done = 0; done < ms; done += TICK_STEP_MS) {
    await setPageTime(app, step());
    await new Promise((resolve) => setTimeout(resolve, 1_100));
  }
}

const slotLabels = (timeline) => timeline.locator('.nl-tl-slot').evaluateAll((list) => list.map((b) => b.getAttribute('aria-label')));
// The home's title is its greeting.
const timelineShot = (page, name) => shot(page, `timeline-${name}`, { heading: HOME_HEADING, settleMs: 300 });

test('the home shows today\'s timeline: noted slots, the hover card, the drawer, a live session and the turn of the day', async (t) => {
  const { home, user } = await seededHome(t);
  try {
    await withApp(t, async (app) => {
      const main = app.pages.get('main');
      await signedInMain(app.control, main, { user, onboard: false });
      await main.getByRole('region', { name: 'Zendaro tracking popup' }).waitFor();
      // Installed, so every window the app opens later runs on the page clock too.
      await installClock(app, { time: new Date(PINNED) });
      await setPageTime(app, PINNED);
      const dashboard = await openDashboard(app, { page: 'dashboard' });
      const timeline = dashboard.getByRole('region', { name: "Today's timeline" });
      await timeline.getByRole('button', { name: /^Drafted the brief, / }).waitFor();

      // The noted session in three slots, the note's slot with the pen; the others by their app.
      const labels = await slotLabels(timeline);
      assert.deepEqual(labels, [
        'Code, 9:00–9:30 AM, 30 minutes, no note',
        'Drafted the brief, 9:30–9:45 AM, 15 minutes',
        'Figma, 9:45–10:30 AM, 45 minutes, no note',
        'Firefox, 11:00–11:45 AM, 45 minutes, no note',
        'Code, 12:30–1:30 PM, 1 hour, no note',
      ]);
      assert.equal(await timeline.locator('.nl-tl-slot.is-noted .nl-tl-pen').count(), 1);
      await timeline.getByRole('img', { name: 'Untracked, 10:30–11:00 AM, 30 minutes' }).waitFor();
      await timeline.getByRole('img', { name: 'Not tracking, 1:30–2:00 PM, 30 minutes' }).waitFor();

      for (const theme of ['light', 'dark']) {
        await setTheme(dashboard, theme);
        await dashboard.mouse.move(5, 5);
        await timelineShot(dashboard, `data-${theme}`);
        await timeline.locator('.nl-tl-slot').first().hover();
        const card = dashboard.getByRole('tooltip');
        await card.waitFor();
        await timelineShot(dashboard, `hover-${theme}`);
      }
      await setTheme(dashboard, 'light');

      // The card: the split and at most four apps, the rest counted.
      const first = timeline.locator('.nl-tl-slot').first();
      await first.hover();
      const card = dashboard.getByRole('tooltip');
      assert.equal(await first.getAttribute('aria-describedby'), 'nl-timeline-card');
      for (const label of ['Active', 'Idle', 'Break']) await card.getByText(label, { exact: true }).waitFor();
      assert.equal(await card.locator('.nl-tlc-apps li').count(), 4);
      assert.equal(await card.locator('.nl-tlc-more').first().textContent(), '2 more apps · 10m');

      // A click opens the session in the drawer.
      await first.click();
      const drawer = dashboard.getByRole('dialog', { name: 'Session details' });
      await drawer.waitFor();
      await drawer.getByText('Brand Refresh').waitFor();
      await drawer.getByRole('button', { name: 'Close panel' }).click();
      await drawer.waitFor({ state: 'hidden' });
      // The drawer hands the focus back to the slot, which opens its card; Escape closes it.
      await dashboard.keyboard.press('Escape');
      await card.waitFor({ state: 'detached' });

      // Started from the popup, the live slot reads "–now" and grows with the clock. A session
      // with no time yet has no slot; a later read brings its first minutes.
      await dashboard.mouse.move(5, 5);
      await main.getByRole('button', { name: 'Start tracking' }).click();
      await main.getByRole('button', { name: 'Stop tracking' }).waitFor();
      let pageNow = PINNED;
      const live = timeline.locator('.nl-tl-slot.is-live');
      await advance(app, () => (pageNow += TICK_STEP_MS), 3 * MIN);
      await live.waitFor({ timeout: 90_000 });
      assert.match(await live.getAttribute('aria-label'), /–now, /);
      const widthOf = () => live.evaluate((el) => el.getBoundingClientRect().width);
      const before = await widthOf();
      await advance(app, () => (pageNow += TICK_STEP_MS), 4 * MIN);
      await waitUntil(async () => (await widthOf()) > before + 5, 'the live slot grows');
      for (const theme of ['light', 'dark']) {
        await setTheme(dashboard, theme);
        await timelineShot(dashboard, `live-${theme}`);
      }
      await setTheme(dashboard, 'light');
      await main.getByRole('button', { name: 'Stop tracking' }).click();
      await main.getByRole('button', { name: 'Start tracking' }).waitFor();
      await waitUntil(async () => (await live.count()) === 0, 'the live slot ends', 90_000);

      // Past midnight the home shows the new day, empty, without a reload.
      await setPageTime(app, TODAY_MS + DAY_MS + 30_000);
      // The day's reads may still be answering for the day before; the home settles on the new one.
      await timeline.getByText('Nothing tracked yet today.').waitFor();
      await waitUntil(async () => (await timeline.locator('.nl-tl-slot, .nl-tl-gap').count()) === 0, 'the new day is empty', 30_000);
      await timeline.getByText('Nothing tracked yet today.').waitFor();
      for (const theme of ['light', 'dark']) {
        await setTheme(dashboard, theme);
        await timelineShot(dashboard, `empty-${theme}`);
      }
    }, { home });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});
