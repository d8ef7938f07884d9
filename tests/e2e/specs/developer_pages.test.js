// The developer pages in the real dashboard: hidden until five quick clicks on the Settings
// version label turn the switch on, then Diagnostics from the palette with its tracking debugger,
// popup layout editor and onboarding inspector; with the switch off no user path reaches them and
// none of their code is fetched.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { HOME_HEADING, CONSENT_VERSION, answerIn, openDashboard, paletteCommand, routedTo, shot, signedInMain, waitUntil, withApp, withDarkTheme } from '../harness.js';

const DEV_CHUNK = /\/assets\/(DevPage|DebugPage)-[^/]*\.(js|css)(\?|$)/;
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
    // second answer, progress on "tracking" and complete (main routes again on the mark).
    await answerIn(main, 'save_privacy_consent', { version: CONSENT_VERSION, textHash: 'sha256:e2e' });
    await answerIn(main, 'save_onboarding_response', { questionKey: 'work-style', value: { style: 'deep' } });
    await answerIn(main, 'mark_onboarding_complete');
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
