// The developer pages in the real dashboard: hidden until five quick clicks on the Settings
// version label turn the switch on, then Diagnostics from the palette with its tracking debugger,
// popup layout editor and onboarding inspector; with the switch off no user path reaches them and
// none of their code is fetched.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { join } from 'node:path';
import { test } from 'node:test';
import { HOME_HEADING, CONSENT_VERSION, answerIn, invokeIn, openDashboard, paletteCommand, routedTo, shot, signedInMain, sql, waitUntil, withApp, withDarkTheme } from '../harness.js';

const DEV_CHUNK = /\/assets\/(DevPage|DebugPage|CandleLabPage|ChartsLabPage)-[^/]*\.(js|css)(\?|$)/;
// The charts library comes with the charts lab's own chunk.
const CHARTS_CHUNK = /\/assets\/ChartsLabPage-[^/]*\.js(\?|$)/;
const TABS = [
  ['Tracking Debugger', 'tracking'],
  ['Debug Overlay', 'overlay'],
  ['Popup Layout', 'layout'],
  ['Onboarding', 'onboarding'],
];

// Every address the run's pages (all windows) asked for from now on.
function fetched(context) {
  const urls = [];
  context.on('request', (request) => urls.push(request.url()));
  return urls;
}

async function openSettings(dashboard) {
  await dashboard.locator('#navigation').getByRole('button', { name: 'Settings' }).click();
  await dashboard.locator('dialog.nl-settings[open] .prefs-frame').waitFor();
}

async function closeSettings(dashboard) {
  await dashboard.getByRole('button', { name: 'Close settings' }).click();
  await dashboard.waitForFunction(() => !document.querySelector('dialog.nl-settings')?.open);
}

// Quick clicks on the version label, each well within 1.5 s of the one before.
async function versionClicks(dashboard, count) {
  const label = dashboard.locator('button.prefs-version');
  for (let n = 0; n < count; n += 1) await label.click({ delay: 10 });
}

const switchValue = (dashboard) => dashboard.evaluate(() => window.localStorage.getItem('candle:devTools'));
const shownRoute = (dashboard) => dashboard.locator('.nl-shell').getAttribute('data-route');

async function paletteHits(dashboard, query) {
  await dashboard.keyboard.press('Control+K');
  const field = dashboard.getByRole('combobox', { name: 'Search commands' });
  await field.waitFor();
  await field.fill(query);
  await dashboard.waitForTimeout(150);
  const hits = await dashboard.locator('dialog.nl-palette [role="option"]').allTextContents();
  await dashboard.keyboard.press('Escape');
  await dashboard.locator('dialog.nl-palette').waitFor({ state: 'detached' });
  return hits;
}

test('with the switch off no user path reaches a developer page, and none of their code is fetched', async (t) => {
  await withApp(t, async (app) => {
    const main = app.pages.get('main');
    const urls = fetched(app.context);
    await signedInMain(app.control, main, { prefix: 'devpages-off' });
    // The dashboard's address asking for the page straight away.
    const dashboard = await openDashboard(app, { page: 'debug' });
    await dashboard.locator('#page-content h1', { hasText: HOME_HEADING }).waitFor();
    assert.equal(await shownRoute(dashboard), 'dashboard');

    // The main window's navigation event, from another page each time so a change shows.
    for (const route of ['debug', 'charts-lab', 'candle-lab']) {
      await main.evaluate(() => window.__e2e.emit('dashboard:navigate', 'dashboard', 'projects'));
      await waitUntil(async () => (await shownRoute(dashboard)) === 'projects', 'the projects page');
      await main.evaluate((r) => window.__e2e.emit('dashboard:navigate', 'dashboard', r), route);
      await waitUntil(async () => (await shownRoute(dashboard)) === 'dashboard', `${route} falling back to the home page`);
    }

    for (const query of ['diag', 'lab', 'Developer']) assert.deepEqual(await paletteHits(dashboard, query), [], `palette search "${query}"`);

    // Four quick clicks, a pause past 1.5 s, one more: the count started again, the switch stays off.
    await openSettings(dashboard);
    await versionClicks(dashboard, 4);
    await dashboard.waitForTimeout(1600);
    await versionClicks(dashboard, 1);
    await dashboard.waitForTimeout(200);
    assert.equal(await switchValue(dashboard), null);
    assert.equal((await dashboard.locator('.prefs-version-note').textContent()).trim(), 'Private beta');
    await closeSettings(dashboard);

    assert.ok(urls.some((url) => /\/assets\/[^/]+\.js/.test(url)), 'the log holds the windows\' scripts');
    assert.deepEqual(urls.filter((url) => DEV_CHUNK.test(url)), [], 'no developer chunk fetched');
    assert.deepEqual(app.problemsOf(dashboard).errors, []);
  });
});

test('five clicks turn the switch on; Diagnostics from the palette shows the debugger, the layout editor and the inspector', async (t) => {
  await withApp(t, async (app) => {
    const main = app.pages.get('main');
    await signedInMain(app.control, main, { prefix: 'devpages' });
    // A finished journey, as its last step leaves the store: the current notice agreed to, a
    // second answer, progress on "tracking" and complete.
    await answerIn(main, 'save_privacy_consent', { version: CONSENT_VERSION, textHash: 'sha256:e2e' });
    await answerIn(main, 'save_onboarding_response', { questionKey: 'work-style', value: { style: 'deep' } });
    await answerIn(main, 'mark_onboarding_complete');
    // The start-up routing may have read the progress before these writes: it routes again on a reload.
    await main.reload();
    await routedTo(main, 'tracking');
    await main.evaluate(() => window.__e2e.listen('tracking:layout-update'));
    const dashboard = await openDashboard(app);

    await openSettings(dashboard);
    await versionClicks(dashboard, 5);
    await dashboard.locator('.prefs-version-note', { hasText: 'Dev tools on. Reopen the dashboard.' }).waitFor();
    assert.equal(await switchValue(dashboard), '1');
    await shot(dashboard, 'developer-switch-on');
    await closeSettings(dashboard);

    // Reopened, the palette has its Developer group.
    const urls = fetched(app.context);
    await dashboard.reload();
    await dashboard.locator('#navigation').waitFor();
    assert.deepEqual(urls.filter((url) => DEV_CHUNK.test(url)), [], 'no developer chunk before the page opens');
    await dashboard.keyboard.press('Control+K');
    await dashboard.getByRole('combobox', { name: 'Search commands' }).fill('');
    await dashboard.locator('dialog.nl-palette .nl-palette-group', { hasText: 'Developer' }).waitFor();
    await dashboard.keyboard.press('Escape');
    await dashboard.locator('dialog.nl-palette').waitFor({ state: 'detached' });
    await paletteCommand(dashboard, 'Diagnostics');
    await dashboard.locator('.nl-legacy #debug-panel-tracking').waitFor();
    assert.equal(await shownRoute(dashboard), 'debug');
    assert.ok(urls.some((url) => DEV_CHUNK.test(url)), 'the developer chunks load when the page opens');

    // Each tab in the light and the dark theme.
    const shootTabs = async (theme) => {
      for (const [label, id] of TABS) {
        await dashboard.getByRole('tab', { name: label }).click();
        await dashboard.locator(`#debug-panel-${id}`).waitFor();
        await shot(dashboard, `developer-${id}-${theme}`, { heading: 'Diagnostics' });
      }
    };
    await dashboard.getByRole('tab', { name: 'Tracking Debugger' }).click();
    // The table browser over the disabled commands.
    await dashboard.locator('[aria-label="Table browser"] .dev-error', { hasText: 'Failed to load table' }).waitFor();
    assert.deepEqual(await dashboard.getByRole('combobox', { name: 'Table' }).locator('option').allTextContents(), ['time_entries']);
    await dashboard.locator('[aria-label="Table browser"]').scrollIntoViewIfNeeded();
    await shot(dashboard, 'developer-tracking-lower-light');
    await dashboard.locator('#page-content').evaluate((area) => area.scrollTo({ top: 0 }));
    await shootTabs('light');
    await withDarkTheme(main, () => shootTabs('dark'));

    // A session started in main: the debugger mirrors its clock and lists the running entry.
    await dashboard.getByRole('tab', { name: 'Tracking Debugger' }).click();
    await app.control.op('input.set', { idleMs: 0, hold: true });
    await main.getByRole('button', { name: 'Start tracking' }).click();
    const pills = dashboard.getByRole('list', { name: 'Tracking state' });
    await pills.locator('.dev-pill', { hasText: 'Tracking' }).filter({ hasText: 'Active' }).first().waitFor();
    await dashboard.locator('[aria-label="Today\'s entries"] tr.is-running', { hasText: 'ACTIVE' }).waitFor();
    assert.match(await pills.locator('.dev-pill', { hasText: 'Idle countdown' }).textContent(), /Idle countdown\d+s$/);
    await shot(dashboard, 'developer-tracking-running-light', { heading: 'Diagnostics' });
    await main.getByRole('button', { name: 'Stop tracking' }).click();
    await pills.locator('.dev-pill', { hasText: 'Tracking' }).filter({ hasText: 'Inactive' }).first().waitFor();

    // The inspector reads the finished journey, then resets it behind the page's own question.
    await dashboard.getByRole('tab', { name: 'Onboarding' }).click();
    const stats = dashboard.getByLabel('Onboarding saved state');
    const stat = (name) => stats.locator('dt', { hasText: name }).locator('xpath=following-sibling::dd[1]').textContent();
    await stats.getByText('Complete').waitFor();
    assert.equal(await stat('Saved screen'), 'tracking');
    assert.equal(await stat('Answers'), '2');
    const asked = [];
    dashboard.once('dialog', (dialog) => {
      asked.push([dialog.type(), dialog.message()]);
      void dialog.accept();
    });
    await dashboard.getByRole('button', { name: 'Reset Onboarding' }).click();
    await dashboard.getByText('Reset. Relaunch Zendaro to start the onboarding again.').waitFor();
    assert.deepEqual(asked, [['confirm', 'Reset local onboarding progress and saved onboarding answers?']]);
    assert.equal(await stat('Status'), 'In progress');
    assert.equal(await stat('Answers'), '0');
    await dashboard.getByText('No saved onboarding answers yet.').waitFor();
    assert.deepEqual(await answerIn(main, 'load_onboarding_progress'), { current_screen: null, completed: false, responses: [] });
    await shot(dashboard, 'developer-onboarding-reset', { heading: 'Diagnostics' });

    // A button radius past its bound is stored as typed, applied at 32px and announced to main.
    await dashboard.getByRole('tab', { name: 'Popup Layout' }).click();
    const before = await main.evaluate(() => window.__e2e.events.filter((e) => e.event === 'tracking:layout-update').length);
    await dashboard.getByRole('spinbutton', { name: 'Button radius value' }).fill('50');
    await dashboard.waitForFunction(() => document.body.style.getPropertyValue('--tracking-titlebar-btn-radius') === '32px');
    const stored = await dashboard.evaluate(() => JSON.parse(window.localStorage.getItem('candle:tracking-popup:layout:v2')));
    assert.equal(stored.titlebarBtnRadius, 50);
    const update = await waitUntil(() => main.evaluate((from) => window.__e2e.events.filter((e) => e.event === 'tracking:layout-update').slice(from).find((e) => e.payload?.titlebarBtnRadius === 50)?.payload, before), 'the layout update in main');
    assert.equal(update.width, 372);

    // Five more clicks turn the switch off; the open page stays until the next navigation.
    await openSettings(dashboard);
    await versionClicks(dashboard, 5);
    await dashboard.locator('.prefs-version-note', { hasText: 'Dev tools hidden. Reopen the dashboard.' }).waitFor();
    assert.equal(await switchValue(dashboard), null);
    await closeSettings(dashboard);
    await dashboard.locator('#page-content h1', { hasText: 'Diagnostics' }).waitFor();
    assert.equal(await shownRoute(dashboard), 'debug');
    await dashboard.getByRole('button', { name: 'Back to Dashboard' }).click();
    await dashboard.locator('#page-content h1', { hasText: HOME_HEADING }).waitFor();
    await main.evaluate(() => window.__e2e.emit('dashboard:navigate', 'dashboard', 'projects'));
    await waitUntil(async () => (await shownRoute(dashboard)) === 'projects', 'the projects page');
    await main.evaluate(() => window.__e2e.emit('dashboard:navigate', 'dashboard', 'debug'));
    await waitUntil(async () => (await shownRoute(dashboard)) === 'dashboard', 'debug falling back to the home page');
  });
});

// A local day key and an instant on it, as the store keeps them.
const dayKey = (date) => `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
function dayAt(daysBack, hour) {
  const date = new Date();
  date.setHours(12, 0, 0, 0);
  date.setDate(date.getDate() - daysBack);
  date.setHours(hour, 0, 0, 0);
  return date;
}

// A finished work session written straight into the profile's store, as an earlier run left it.
function seedEntry(dataDb, userId, daysBack, hour, { productive, idle, breakTime }) {
  const start = dayAt(daysBack, hour);
  const duration = productive + idle + breakTime;
  const end = new Date(start.getTime() + duration * 1000);
  const now = new Date().toISOString();
  sql(dataDb, `INSERT INTO time_entries (id, user_id, entry_type, start_time, end_time, duration, is_active, productive_time, idle_time, break_time, date_local, context_switches_count, created_at, updated_at, synced)
    VALUES ('${randomUUID()}', '${userId}', 'work', '${start.toISOString()}', '${end.toISOString()}', ${duration}, 0, ${productive}, ${idle}, ${breakTime}, '${dayKey(start)}', 1, '${now}', '${now}', 1);`);
}

const offsets = async (main) => {
  const reply = await invokeIn(main, 'get_current_user');
  const p = reply.value ?? {};
  return [p.candle_global_combined_offset, p.candle_global_wick_offset, p.candle_global_flame_offset];
};
const wickTop = (page) => page.locator('.candle-art__wick').first().evaluate((wick) => wick.style.top);

test('the candle lab tunes the product\'s offsets and main\'s candle follows; the charts lab draws the week and its gallery, recharts loaded only then', async (t) => {
  await withApp(t, async (app) => {
    const main = app.pages.get('main');
    const { user, profile } = await signedInMain(app.control, main, { prefix: 'devlabs' });
    await answerIn(main, 'save_privacy_consent', { version: CONSENT_VERSION, textHash: 'sha256:e2e' });
    await answerIn(main, 'save_onboarding_response', { questionKey: 'work-style', value: { style: 'deep' } });
    await answerIn(main, 'mark_onboarding_complete');
    // The start-up routing may have read the progress before these writes: it routes again on a reload.
    await main.reload();
    await routedTo(main, 'tracking');
    const dashboard = await openDashboard(app);
    await dashboard.evaluate(() => window.localStorage.setItem('candle:devTools', '1'));
    const urls = fetched(app.context);
    await dashboard.reload();
    await dashboard.locator('#navigation').waitFor();

    // The candle lab: 900 is kept at 600, the profile follows after its 250 ms, and so does main's candle.
    await paletteCommand(dashboard, 'Zendaro Lab');
    await dashboard.locator('#page-content h1', { hasText: 'Zendaro Lab' }).waitFor();
    assert.equal(await shownRoute(dashboard), 'candle-lab');
    await dashboard.locator('.lab-stage .candle-art').nth(11).waitFor();
    assert.deepEqual(await dashboard.locator('.lab-stage > span').allTextContents(), Array.from({ length: 12 }, (_, n) => `Stage ${n + 1}`));
    const mainWickBefore = await wickTop(main);
    const combined = dashboard.getByRole('spinbutton', { name: 'Combined Y' });
    await combined.fill('900');
    assert.equal(await combined.inputValue(), '600');
    await waitUntil(async () => (await offsets(main))[0] === 600, 'the profile\'s combined offset at 600');
    assert.deepEqual(await offsets(main), [600, 53, 200]);
    await waitUntil(async () => (await wickTop(main)) !== mainWickBefore, 'main\'s candle following the lab');
    await shot(dashboard, 'developer-candle-lab-600', { heading: 'Zendaro Lab', settleMs: 300 });
    await dashboard.getByRole('button', { name: 'Reset offsets' }).click();
    assert.equal(await combined.inputValue(), '-315');
    await waitUntil(async () => (await offsets(main))[0] === -315, 'the profile back at the defaults');
    assert.deepEqual(await offsets(main), [-315, 53, 200]);
    await waitUntil(async () => (await wickTop(main)) === mainWickBefore, 'main\'s candle back');
    // The twelve stages at the defaults, scrolled so the grid shows.
    await dashboard.locator('.lab-stages').scrollIntoViewIfNeeded();
    await shot(dashboard, 'developer-candle-lab-light', { heading: 'Zendaro Lab', settleMs: 300 });
    await withDarkTheme(main, () => shot(dashboard, 'developer-candle-lab-dark', { heading: 'Zendaro Lab', settleMs: 300 }));
    assert.deepEqual(urls.filter((url) => CHARTS_CHUNK.test(url)), [], 'no charts code before the charts lab opens');

    // The charts lab on an empty range.
    await paletteCommand(dashboard, 'Charts Lab');
    await dashboard.locator('#page-content h1', { hasText: 'Charts Lab' }).waitFor();
    await dashboard.getByText('No live entries found in this range. Sample charts remain available.').waitFor();
    assert.ok(urls.some((url) => CHARTS_CHUNK.test(url)), 'the charts code loads with the lab');
    for (const text of ['No app usage yet.', 'No focus blocks yet.', 'No idle data yet.']) await dashboard.getByText(text).waitFor();
    assert.equal(await dashboard.locator('[data-figure="score"]').textContent(), '0%');
    assert.equal(await dashboard.locator('.lab-gallery-card').count(), 26);

    // A seeded week: 2 h of which 1.5 h productive today, 1 h all productive three days back.
    const dataDb = join(app.host.base, 'data', 'Zendaro', 'profiles', user.id, 'data.db');
    seedEntry(dataDb, profile.id, 0, 9, { productive: 5400, idle: 1200, breakTime: 600 });
    seedEntry(dataDb, profile.id, 3, 10, { productive: 3600, idle: 0, breakTime: 0 });
    await dashboard.getByRole('combobox', { name: 'Range' }).selectOption('7');
    await dashboard.locator('[data-figure="score"]', { hasText: '83%' }).waitFor();
    assert.equal(await dashboard.getByText(/No live entries found/).count(), 0);
    assert.deepEqual(
      await Promise.all(['deep', 'lost', 'focus', 'activity'].map((name) => dashboard.locator(`[data-figure="${name}"]`).textContent())),
      ['2h 30m', '30m', '1h 30m', '83/100'],
    );
    const audit = dashboard.getByRole('region', { name: 'Daily Audit' });
    await audit.getByText('Deep Work Session').waitFor();
    await audit.getByText('1h 30m').waitFor();
    await dashboard.getByRole('region', { name: 'Live charts' }).scrollIntoViewIfNeeded();
    await shot(dashboard, 'developer-charts-lab-data-light', { heading: 'Charts Lab', settleMs: 300 });
    await withDarkTheme(main, () => shot(dashboard, 'developer-charts-lab-data-dark', { heading: 'Charts Lab', settleMs: 300 }));

    // The gallery: hovering a chart shows its tooltip.
    const donut = dashboard.getByRole('figure', { name: 'Top Applications' });
    await donut.scrollIntoViewIfNeeded();
    const box = await donut.locator('svg.recharts-surface').boundingBox();
    await dashboard.mouse.move(box.x + box.width * 0.5, box.y + box.height * 0.2);
    await donut.locator('.recharts-tooltip-wrapper', { hasText: 'Code' }).waitFor();
    await shot(dashboard, 'developer-charts-gallery-light', { heading: 'Charts Lab', settleMs: 200 });
    await withDarkTheme(main, () => shot(dashboard, 'developer-charts-gallery-dark', { heading: 'Charts Lab', settleMs: 200 }));
    assert.deepEqual(app.problemsOf(dashboard).errors, []);
  });
});
