// The dashboard's home over a week of sessions written into the active profile's store while the
// host is down, today being a two-hour day with 90 active minutes in one session (60 of them in a
// browser): the sections, where their actions lead, the live hero and breakdown while main tracks,
// the turn of the day under the page clock, and screenshots light and dark, with data and empty.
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

// [project, day offset, start, seconds, productive, idle, apps [[name, productive, idle]], check-ins [[time, text]]]
// Today: 120 minutes, 90 active (Firefox 60, Code 20, Figma 10), 30 idle after Code.
const SESSIONS = [
  ['brand', 0, '09:00', 7200, 5400, 1800,
    [['Firefox', 3600, 0], ['Code', 1200, 1800], ['Figma', 600, 0]],
    [['09:40', 'Read the research notes'], ['10:50', 'Sketched the new layout']]],
  ['brand', 1, '10:00', 3600, 3300, 300, [['Figma', 3300, 0]], []],
  ['audit', 2, '14:00', 3600, 3000, 600, [['Firefox', 3000, 0]], []],
  ['research', 4, '09:30', 2400, 2400, 0, [['Code', 2400, 0]], []],
  ['brand', 6, '13:00', 1800, 1500, 300, [['Figma', 1500, 0]], []],
];

async function seededHome(t) {
  const home = tempHome();
  let user;
  let owner;
  const ids = {};
  await withApp({ name: `${t.name} seed` }, async (app) => {
    const main = app.pages.get('main');
    ({ user } = await onboardedMain(app, main, { prefix: 'home' }));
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
    apps.forEach(([app, active, away], i) => {
      const length = active + away;
      statements.push(insert('app_entries', {
        id: `seed-app-${n}-${i}`, user_id: owner, time_entry_id: entry, app_name: app, window_title: app, start_time: iso(cursor),
        end_time: iso(cursor + length * 1000), duration: length, productive_time: active, idle_time: away, break_time: 0,
        created_at: iso(startMs), updated_at: iso(startMs), project_id: ids[key],
      }));
      cursor += length * 1000;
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
  return { home, user, ids };
}

async function setTheme(page, theme) {
  const current = await page.evaluate(() => document.documentElement.dataset.theme ?? 'light');
  if (current === theme) return;
  await page.getByRole('button', { name: theme === 'dark' ? 'Dark theme' : 'Light theme' }).click();
  await page.waitForFunction((t) => document.documentElement.dataset.theme === t, theme);
}

const homeShot = (page, name) => shot(page, `home-${name}`, { heading: HOME_HEADING, settleMs: 900 });
const setPageTime = (app, ms) => app.context.clock.setFixedTime(new Date(ms));

async function shots(page, name) {
  for (const theme of ['light', 'dark']) {
    await setTheme(page, theme);
    await page.mouse.move(5, 5);
    await homeShot(page, `${name}-${theme}`);
    // The lower sections, scrolled into view.
    await page.evaluate(() => document.getElementById('page-content').scrollTo(0, 1e6));
    await homeShot(page, `${name}-${theme}-lower`);
    await page.evaluate(() => document.getElementById('page-content').scrollTo(0, 0));
  }
  await setTheme(page, 'light');
}

test('the home summarises today, leads to the drawer and the pages, follows the live session and turns over at midnight', async (t) => {
  const { home, user, ids } = await seededHome(t);
  try {
    await withApp(t, async (app) => {
      const main = app.pages.get('main');
      await signedInMain(app.control, main, { user, onboard: false });
      await main.getByRole('region', { name: 'Zendaro tracking popup' }).waitFor();
      await installClock(app, { time: new Date(PINNED) });
      await setPageTime(app, PINNED);
      const dashboard = await openDashboard(app, { page: 'dashboard' });
      const page = dashboard.locator('#page-content');

      // Heading, hero and breakdown.
      await page.getByRole('heading', { level: 1, name: HOME_HEADING }).waitFor();
      const today = new Date(PINNED).toLocaleDateString('en-US', { weekday: 'long', month: 'long', day: 'numeric', timeZone: 'UTC' });
      await page.getByText(today, { exact: true }).waitFor();
      const name = user.email.slice(0, user.email.indexOf('@'));
      assert.match(await page.getByRole('heading', { level: 1 }).textContent(), new RegExp(`, ${name}$`));
      const hero = page.getByRole('region', { name: 'Daily tracking summary' });
      await hero.getByText('Not tracking').waitFor();
      await waitUntil(async () => (await hero.getByTestId('home-total').textContent()) === '2h 0m 00s', 'the hero\'s total');
      await hero.getByText('6h 0m left today').waitFor();
      await hero.getByRole('button', { name: '1 active project' }).waitFor();
      const breakdown = page.getByRole('region', { name: "Today's breakdown" });
      for (const label of ['Active', 'Idle', 'Break', 'Focus sessions']) await breakdown.getByText(label, { exact: true }).waitFor();
      assert.equal(await breakdown.getByRole('img', { name: 'Trend over the last seven days' }).count(), 3);

      // The timeline, score 62 over the example day, the peak card, the donut and the allocation.
      await page.getByRole('region', { name: "Today's timeline" }).waitFor();
      const score = page.getByTestId('home-score');
      await score.getByRole('img', { name: 'Concept productivity score 62 out of 100' }).waitFor();
      const peak = page.getByTestId('home-peak');
      await peak.getByText('Based on detected activity').waitFor();
      await page.getByRole('img', { name: 'Time by project: Brand Refresh 2 hours' }).waitFor();
      await page.getByRole('region', { name: 'Daily allocation' }).waitFor();

      // Three applications with their shares of today's 90 active minutes.
      const apps = page.getByRole('region', { name: 'Applications' });
      await apps.getByText("67% of today's active time").waitFor();
      for (const [name, caption, minutes] of [['Firefox', '67%', '1h'], ['Code', '22%', '20m'], ['Figma', '11%', '10m']]) {
        const row = apps.getByRole('button', { name: new RegExp(`^${name}`) });
        assert.match(await row.textContent(), new RegExp(`${name}${caption} of today's active time${minutes}`));
      }
      assert.equal(await apps.getByTestId('home-apps-footer').textContent(), '3 applications today');

      // Recent sessions: today's session, headed by its latest check-in.
      const recent = page.getByRole('region', { name: 'Recent sessions' });
      const session = recent.getByRole('button', { name: /Sketched the new layout/ });
      await session.waitFor();
      assert.match(await session.textContent(), /9:00.*11:00 AM · Brand Refresh · Firefox2h/);
      assert.equal(await recent.getByTestId('home-recent-footer').textContent(), '1 session');

      await shots(dashboard, 'data');
      await dashboard.setViewportSize({ width: 740, height: 820 });
      await homeShot(dashboard, 'data-narrow-light');
      await dashboard.evaluate(() => document.getElementById('page-content').scrollTo(0, 1100));
      await homeShot(dashboard, 'data-narrow-light-middle');
      await dashboard.evaluate(() => document.getElementById('page-content').scrollTo(0, 0));
      await dashboard.setViewportSize({ width: 1280, height: 820 });

      // The session drawer: both check-in slices, the longest active stretch and the three apps.
      await session.click();
      const drawer = dashboard.getByRole('dialog', { name: 'Session details' });
      await drawer.waitFor();
      const slices = drawer.getByRole('region', { name: 'What you did' }).locator('li');
      await waitUntil(async () => (await slices.count()) === 2, 'both check-in slices');
      assert.deepEqual(await slices.allTextContents(), ['9:25–9:40 AMRead the research notes', '10:35–10:50 AMSketched the new layout']);
      await drawer.getByText('Longest active stretch 1h 20m').waitFor();
      const used = drawer.getByRole('region', { name: 'Apps used' });
      const usedApps = await used.locator('li').evaluateAll((list) => list.map((li) => `${li.querySelector('.nl-session-app-name').textContent} ${li.querySelector('.nl-split-minutes').textContent}`));
      assert.deepEqual(usedApps, ['Firefox 1h', 'Code 20m', 'Figma 10m']);
      await homeShot(dashboard, 'session-drawer-light');
      await drawer.getByRole('button', { name: 'Close panel' }).click();
      await drawer.waitFor({ state: 'hidden' });

      // An app row opens that app's activity.
      await apps.getByRole('button', { name: /^Code/ }).click();
      const activity = dashboard.getByRole('dialog', { name: 'Application activity' });
      await activity.getByText('Code · 20m active today').waitFor();
      assert.equal(await activity.locator('.nl-app-card').count(), 3);
      await activity.getByRole('button', { name: 'Close panel' }).click();
      await activity.waitFor({ state: 'hidden' });

      // The score card goes to the analytics route; a donut project to its page.
      const route = () => dashboard.evaluate(() => document.querySelector('.nl-page')?.className ?? '');
      await score.click();
      await waitUntil(async () => /page-analytics/.test(await route()), 'the analytics route');
      await dashboard.getByRole('link', { name: 'Dashboard' }).or(dashboard.getByRole('button', { name: 'Dashboard', exact: true })).first().click();
      await page.getByRole('heading', { level: 1, name: HOME_HEADING }).waitFor();

      // While main tracks, the hero's seconds follow every tick and the breakdown's text changes
      // only on whole minutes.
      // Typing on throughout, so every tracked second is active and the day's minutes turn together.
      await app.control.op('input.set', { hold: true });
      await main.getByRole('button', { name: 'Start tracking' }).click();
      await main.getByRole('button', { name: 'Stop tracking' }).waitFor();
      await hero.getByText('Tracking', { exact: true }).waitFor();
      let pageNow = PINNED;
      const step = async (ms) => {
        pageNow += ms;
        await setPageTime(app, pageNow);
        await new Promise((resolve) => setTimeout(resolve, 1_100));
      };
      // Past the session's first minute and the reload that brings its record.
      for (let i = 0; i < 10; i += 1) await step(10_000);
      await waitUntil(async () => (await breakdown.textContent()).includes('No full focus block yet') || /Focus sessions2/.test(await breakdown.textContent()), 'the live session counted');
      await dashboard.evaluate(() => {
        const watch = { breakdown: 0, seconds: new Set() };
        window.__homeWatch = watch;
        const strip = document.querySelector('[data-testid="home-breakdown"]');
        new MutationObserver((list) => {
          if (list.some((m) => m.type === 'characterData' || m.type === 'childList')) watch.breakdown += 1;
        }).observe(strip, { subtree: true, characterData: true, childList: true });
        const total = document.querySelector('[data-testid="home-total"]');
        new MutationObserver(() => watch.seconds.add(total.textContent)).observe(total, { subtree: true, characterData: true, childList: true });
      });
      const before = await breakdown.textContent();
      for (let i = 0; i < 26; i += 1) await step(5_000);
      const watched = await dashboard.evaluate(() => ({ breakdown: window.__homeWatch.breakdown, seconds: window.__homeWatch.seconds.size }));
      // Each 5 s step is a new total; a loaded machine may fold a few steps into one tick.
      assert.ok(watched.seconds >= 13, `the hero followed the ticks (${watched.seconds} totals)`);
      // 130 s cross two or three whole minutes.
      assert.ok(watched.breakdown >= 1 && watched.breakdown <= 3, `the breakdown changed ${watched.breakdown} times`);
      assert.notEqual(await breakdown.textContent(), before);
      await main.getByRole('button', { name: 'Stop tracking' }).click();
      await main.getByRole('button', { name: 'Start tracking' }).waitFor();

      // A donut project opens its project page.
      await page.getByRole('region', { name: 'Time by project' }).getByRole('button', { name: /^Brand Refresh/ }).click();
      await waitUntil(async () => /page-projects/.test(await route()), 'the project page');
      assert.ok(ids.brand);
      await dashboard.getByRole('link', { name: 'Dashboard' }).or(dashboard.getByRole('button', { name: 'Dashboard', exact: true })).first().click();
      await page.getByRole('heading', { level: 1, name: HOME_HEADING }).waitFor();

      // Past midnight the home shows the new day without a reload.
      const next = new Date(TODAY_MS + DAY_MS).toLocaleDateString('en-US', { weekday: 'long', month: 'long', day: 'numeric', timeZone: 'UTC' });
      await setPageTime(app, TODAY_MS + DAY_MS + 30_000);
      await page.getByText(next, { exact: true }).waitFor({ timeout: 30_000 });
      await page.getByRole('region', { name: "Today's timeline" }).getByText('Nothing tracked yet today.').waitFor({ timeout: 30_000 });
      await recent.getByText('Sessions you track today will show here.').waitFor({ timeout: 30_000 });
      await score.getByRole('img', { name: 'No concept productivity score yet today' }).waitFor();
      await homeShot(dashboard, 'next-day-light');
    }, { home });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});

test('a profile with nothing tracked shows the home\'s empty states', async (t) => {
  await withApp(t, async (app) => {
    const main = app.pages.get('main');
    await signedInMain(app.control, main, { prefix: 'home-empty' });
    const dashboard = await openDashboard(app, { page: 'dashboard' });
    const page = dashboard.locator('#page-content');
    await page.getByRole('heading', { level: 1, name: HOME_HEADING }).waitFor();
    await page.getByRole('region', { name: 'Daily tracking summary' }).getByText('8h 0m left today').waitFor();
    await page.getByRole('region', { name: "Today's breakdown" }).getByText('None yet today').waitFor();
    await page.getByTestId('home-score').getByRole('img', { name: 'No concept productivity score yet today' }).waitFor();
    await page.getByTestId('home-peak').getByText('Still taking shape').waitFor();
    await page.getByRole('img', { name: 'Time by project: nothing tracked yet today' }).waitFor();
    await page.getByText('Projects you track today will show here.').waitFor();
    const apps = page.getByRole('region', { name: 'Applications' });
    await apps.getByText('Apps you use while tracking will show here.').waitFor();
    assert.equal(await apps.getByTestId('home-apps-footer').textContent(), 'No applications yet today');
    assert.equal(await apps.getByRole('button', { name: 'All applications' }).count(), 0);
    const recent = page.getByRole('region', { name: 'Recent sessions' });
    await recent.getByText('Sessions you track today will show here.').waitFor();
    assert.equal(await recent.getByTestId('home-recent-footer').textContent(), 'No sessions yet today');
    await shots(dashboard, 'empty');
    await dashboard.setViewportSize({ width: 740, height: 820 });
    await homeShot(dashboard, 'empty-narrow-light');
  });
});
