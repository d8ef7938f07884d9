// The dashboard's Widget page against the real widget: a moment pressed on the page is said by the
// widget, the page's switches and quick controls reach main, and the still pictures show on the
// page and in Settings' "How it looks", in the light and the dark theme.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { answerIn, CONSENT_VERSION, openDashboard, routedTo, shot, showWidgetFromTray, signedInMain, waitUntil, withApp } from '../harness.js';

const SAYING = 'The candle is saying it on your desktop';
const STILLS = ['rest', 'hover', 'ask', 'away', 'status', 'switch', 'note', 'suggest', 'goal'];

// A signed-in account, onboarded and agreed to this build's notice, with two projects; main starts
// again on its tracking screen, the tray shows the widget and opens the dashboard.
async function pageApp(app) {
  const { control, pages } = app;
  const main = pages.get('main');
  await signedInMain(control, main, { prefix: 'wpage' });
  for (const [cmd, args] of [
    ['save_onboarding_response', { questionKey: 'name', value: 'Ana' }],
    ['mark_onboarding_complete', {}],
    ['save_privacy_consent', { version: CONSENT_VERSION, textHash: 'sha256:e2e' }],
  ]) await answerIn(main, cmd, args);
  const writing = await answerIn(main, 'create_project_local', { userId: null, name: 'Writing', color: '#4f7cff', billingMethod: 'none' });
  const review = await answerIn(main, 'create_project_local', { userId: null, name: 'Review', color: '#60bb98', billingMethod: 'none' });
  await main.reload();
  await routedTo(main, 'tracking');
  await main.waitForFunction(() => ['tray:show-widget', 'widget:alive', 'widget:try-moment', 'tracking:request-toggle'].every((event) =>
    window.__e2e.wire.sent.some((m) => m.kind === 'listen' && m.event === event)));
  const widget = await showWidgetFromTray(app);
  await widget.setViewportSize({ width: 400, height: 556 });
  const dashboard = await openDashboard(app);
  await dashboard.locator('#navigation').getByRole('button', { name: 'Desktop widget' }).click();
  await dashboard.locator('#page-content h1', { hasText: 'Your candle, on the desktop' }).waitFor();
  return { main, widget, dashboard, writing, review };
}

const moment = (dashboard, key) => dashboard.locator(`button.wp-moment[data-moment="${key}"]`);
const hint = (dashboard) => dashboard.locator('.wp-hint');
const widgetCard = (widget, key) => widget.locator(`.widget-layer:not(.is-leaving) .widget-message[data-moment="${key}"]`);
const mini = async (control) => (await control.op('windows.dump')).find((w) => w.label === 'mini');
const pill = (widget) => widget.locator('.desktop-widget__pill');

// The page area scrolled so `selector` sits at its top, then the window in both themes.
async function shots(main, dashboard, name, selector) {
  if (selector) {
    await dashboard.locator(selector).first().evaluate((el) => el.scrollIntoView({ block: 'start' }));
  } else {
    await dashboard.locator('#page-content').evaluate((el) => el.scrollTo({ top: 0 }));
  }
  await dashboard.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  for (const theme of ['light', 'dark']) {
    await main.evaluate((t) => window.__zendaroTestHost.setThemePreference(t), theme);
    await dashboard.waitForFunction((t) => document.documentElement.getAttribute('data-theme') === t, theme);
    await dashboard.waitForTimeout(450);
    await shot(dashboard, `${name}-${theme}`);
  }
  await main.evaluate(() => window.__zendaroTestHost.setThemePreference('light'));
  await dashboard.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'light');
}

test('the rail opens the Widget page; "Goal reached" makes the widget say it with a full ring; Start and a project chip reach main, and the widget follows', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const { main, widget, dashboard } = await pageApp(app);
    assert.equal(await dashboard.locator('#navigation').getByRole('button', { name: 'Desktop widget' }).getAttribute('aria-current'), 'page');
    assert.equal((await dashboard.locator('.wp-status').textContent()).trim(), 'Not tracking');
    assert.equal((await hint(dashboard).textContent()).trim(), 'Tap a moment. The candle says it on your desktop.');
    assert.equal(await dashboard.locator('button.wp-moment').count(), 22);
    assert.equal((await moment(dashboard, 'goal-reached').locator('.wp-moment-line').textContent()).trim(), 'Goal reached — 8h today. Well done.');
    assert.equal((await moment(dashboard, 'session-hour').locator('.wp-moment-line').textContent()).trim(), '1h deep. Focused.');
    await shots(main, dashboard, 'widget-page-top');

    await moment(dashboard, 'goal-reached').click();
    const card = widgetCard(widget, 'goal-reached');
    await card.waitFor();
    assert.equal((await card.locator('.widget-message__text').textContent()).trim(), 'Goal reached — 8h today. Well done.');
    assert.equal(await card.locator('.widget-ring').getAttribute('aria-label'), '8h');
    assert.equal(await card.locator('.widget-ring.is-unwinding').count(), 0, 'the goal ring is full, not unwinding');
    await dashboard.locator('.wp-hint', { hasText: SAYING }).waitFor();
    assert.equal(await moment(dashboard, 'goal-reached').getAttribute('data-speaking'), 'true');
    await dashboard.locator('.toast', { hasText: SAYING }).waitFor();
    await shot(widget, 'widget-page-goal-reached');

    // Right now: Start lights the candle on the first project; the widget's pill follows.
    assert.equal((await dashboard.locator('.wp-now-line').textContent()).trim(), 'Not tracking. Start here, or light the candle from the widget.');
    assert.equal(await dashboard.getByRole('button', { name: 'Review', exact: true }).getAttribute('title'), 'Start on Review');
    await dashboard.locator('.wp-now').getByRole('button', { name: 'Start', exact: true }).click();
    await dashboard.locator('.wp-status', { hasText: /^Tracking / }).waitFor();
    await dashboard.locator('.wp-now').getByRole('button', { name: 'Stop', exact: true }).waitFor();
    const tracked = (await dashboard.locator('.wp-status').textContent()).trim().replace(/^Tracking /, '');
    await waitUntil(async () => (await pill(widget).locator('.desktop-widget__name').textContent()).trim() === tracked, `the widget's pill on ${tracked}`);
    assert.equal(await pill(widget).evaluate((el) => el.classList.contains('is-off')), false);

    // A chip switches the running session to its project.
    const other = tracked === 'Review' ? 'Writing' : 'Review';
    const chip = dashboard.locator('.wp-chips').getByRole('button', { name: other, exact: true });
    assert.equal(await chip.getAttribute('title'), `Switch to ${other}`);
    await chip.click();
    await dashboard.locator('.wp-status', { hasText: `Tracking ${other}` }).waitFor();
    await waitUntil(async () => (await chip.getAttribute('aria-pressed')) === 'true', 'the chip pressed');
    await waitUntil(async () => (await pill(widget).locator('.desktop-widget__name').textContent()).trim() === other, `the widget's pill on ${other}`);
    assert.equal((await dashboard.locator('.wp-now-line').textContent()).trim(), `Counting on ${other}.`);
    assert.ok((await mini(control)).visible);
    await shots(main, dashboard, 'widget-page-right-now', '.wp-now');

    // The stills: nine, on the person's own projects.
    const stills = dashboard.locator('.wp-stills figure.widget-still');
    assert.deepEqual(await stills.evaluateAll((figures) => figures.map((f) => f.dataset.still)), STILLS);
    assert.equal((await dashboard.locator('.wp-stills [data-still="rest"] .desktop-widget__name').textContent()).trim(), other);
    assert.equal(await dashboard.locator('.wp-stills .widget-still__stage[inert][aria-hidden="true"]').count(), 9);
    await shots(main, dashboard, 'widget-page-stills', '.wp-stills');
    await shots(main, dashboard, 'widget-page-stills-cards', '.wp-stills [data-still="away"]');
    await shots(main, dashboard, 'widget-page-stills-rails', '.wp-stills [data-still="note"]');
  });
});

test('"Show the widget" off on the page: the moments wait behind the callout, whose button brings the widget back; notifications off keep the candle quiet', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const { main, widget, dashboard } = await pageApp(app);
    // The popup is put away, as it is when the widget shows by itself.
    await control.op('window.closeRequest', { label: 'main' });
    await waitUntil(async () => !(await control.op('windows.dump')).find((w) => w.label === 'main').visible, 'the popup put away');
    assert.ok((await mini(control)).visible);

    const shown = dashboard.locator('.wp-switches').getByRole('switch', { name: 'Show the widget' });
    assert.equal(await shown.getAttribute('aria-checked'), 'true');
    await shown.click();
    assert.equal(await shown.getAttribute('aria-checked'), 'false');
    const callout = dashboard.locator('.wp-callout[data-callout="widget"]');
    await callout.waitFor();
    assert.equal((await callout.locator('span').first().textContent()).trim(), 'The widget is switched off, so it cannot speak.');
    assert.equal(await dashboard.locator('button.wp-moment:not([disabled])').count(), 0, 'every moment disabled');
    await waitUntil(async () => !(await mini(control))?.visible, 'the widget put away');
    assert.equal(await widget.evaluate(() => JSON.parse(localStorage.getItem('zendaro:widget-prefs') ?? '{}').enabled), false);
    await shots(main, dashboard, 'widget-page-callout-widget', '.wp-speak');

    await callout.getByRole('button', { name: 'Show the widget' }).click();
    await callout.waitFor({ state: 'detached' });
    assert.equal(await shown.getAttribute('aria-checked'), 'true');
    await waitUntil(async () => (await mini(control))?.visible === true, 'the widget shown again');
    assert.ok(await dashboard.locator('button.wp-moment:not([disabled])').count() > 0);

    // Notifications switched off in Settings: the candle keeps quiet, and the callout leads back there.
    await dashboard.locator('.wp-now').getByRole('button', { name: 'Every widget setting' }).click();
    await dashboard.locator('dialog.nl-settings[open] .prefs-head h2', { hasText: 'Widget' }).waitFor();
    await dashboard.getByRole('tab', { name: 'Notifications' }).click();
    await dashboard.locator('.prefs-head h2', { hasText: 'Notifications' }).waitFor();
    await dashboard.locator('dialog.nl-settings').getByRole('switch', { name: 'Notifications', exact: true }).click();
    await dashboard.getByRole('button', { name: 'Close settings' }).click();
    await dashboard.waitForFunction(() => !document.querySelector('dialog.nl-settings')?.open);
    const quiet = dashboard.locator('.wp-callout[data-callout="notifications"]');
    await quiet.waitFor();
    assert.equal((await quiet.locator('span').first().textContent()).trim(), 'Notifications are off, so the candle keeps quiet.');
    assert.equal(await dashboard.locator('button.wp-moment:not([disabled])').count(), 0);
    await shots(main, dashboard, 'widget-page-callout-notifications', '.wp-speak');
    await quiet.getByRole('button', { name: 'Open Notifications' }).click();
    await dashboard.locator('dialog.nl-settings[open] .prefs-head h2', { hasText: 'Notifications' }).waitFor();
  });
});

test('Settings › Widget shows "How it looks" with the nine stills on the person\'s projects', async (t) => {
  await withApp(t, async (app) => {
    const { main, dashboard } = await pageApp(app);
    await dashboard.locator('#navigation').getByRole('button', { name: 'Settings' }).click();
    await dashboard.locator('dialog.nl-settings[open] .prefs-frame').waitFor();
    await dashboard.getByRole('tab', { name: 'Widget' }).click();
    const looks = dashboard.locator('dialog.nl-settings [data-section="looks"]');
    await looks.waitFor();
    assert.equal((await looks.locator('.prefs-section-title').textContent()).trim(), 'How it looks');
    assert.equal((await looks.locator('.prefs-caption').textContent()).trim(), 'Every state at full size, on your projects.');
    assert.deepEqual(await looks.locator('figure.widget-still').evaluateAll((figures) => figures.map((f) => f.dataset.still)), STILLS);
    // The first project in the stills, the other one in the suggestion.
    const first = (await looks.locator('[data-still="rest"] .desktop-widget__name').textContent()).trim();
    assert.ok(['Writing', 'Review'].includes(first), first);
    const other = first === 'Writing' ? 'Review' : 'Writing';
    assert.equal((await looks.locator('[data-still="suggest"] .widget-message__text').textContent()).trim(), `VS Code usually means ${other}. Switch?`);
    assert.match((await looks.locator('[data-still="ask"] .widget-message__text').textContent()).trim(), /^What did you do since \d{1,2}:\d{2}( [AP]M)?\?$/);
    for (const [name, selector] of [['', '.prefs-section-title'], ['-cards', '[data-still="suggest"]']]) {
      await looks.locator(selector).evaluate((el) => el.scrollIntoView({ block: 'start' }));
      for (const theme of ['light', 'dark']) {
        await main.evaluate((t) => window.__zendaroTestHost.setThemePreference(t), theme);
        await dashboard.waitForFunction((t) => document.documentElement.getAttribute('data-theme') === t, theme);
        await dashboard.waitForTimeout(450);
        await shot(dashboard, `widget-settings-looks${name}-${theme}`);
      }
    }
    await main.evaluate(() => window.__zendaroTestHost.setThemePreference('light'));
  });
});
