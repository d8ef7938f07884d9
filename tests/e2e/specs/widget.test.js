// The desktop widget: its window as the tray's "Show widget" makes it, its pill and candle following
// main's session, its rebuild when its page falls silent, and the candle art in popup and rail.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { test } from 'node:test';
import {
  answerIn, CONSENT_VERSION, openDashboard, outputDir, paletteCommand, routedTo, signedInMain, waitUntil, withApp,
} from '../harness.js';

const WIDGET_SIZE = { width: 400, height: 556 };
// The widget hangs 80 px below the work area: its top is 476 above the work area's bottom.
const ABOVE_BOTTOM = 476;
// main reads the monitor list again only this often.
const MONITORS_REFRESH_MS = 10_000;

// A signed-in account, onboarded, agreed to this build's notice, with one project; main then starts
// again on its tracking screen. `seededSeconds` of finished work today make the candle burn down.
async function widgetApp({ control, pages }, { seededSeconds = 0 } = {}) {
  const main = pages.get('main');
  await signedInMain(control, main, { prefix: 'widget' });
  for (const [cmd, args] of [
    ['save_onboarding_response', { questionKey: 'name', value: 'Ana' }],
    ['mark_onboarding_complete', {}],
    ['save_privacy_consent', { version: CONSENT_VERSION, textHash: 'sha256:e2e' }],
  ]) await answerIn(main, cmd, args);
  const project = await answerIn(main, 'create_project_local', { userId: null, name: 'Writing', color: '#4f7cff', billingMethod: 'none' });
  if (seededSeconds > 0) {
    const entry = await answerIn(main, 'create_time_entry_local', {
      userId: null, projectId: project.id, entryType: 'work', startTime: new Date(Date.now() - seededSeconds * 1000 - 60_000).toISOString(), templateId: null,
    });
    await answerIn(main, 'update_time_entry_local', {
      userId: null, id: entry.id, endTime: new Date(Date.now() - 60_000).toISOString(), duration: seededSeconds,
      productiveTime: seededSeconds, idleTime: 0, breakTime: 0, isActive: false,
    });
  }
  await main.reload();
  await routedTo(main, 'tracking');
  await main.waitForFunction(() => ['tray:show-widget', 'tracking:request-toggle'].every((event) =>
    window.__e2e.wire.sent.some((m) => m.kind === 'listen' && m.event === event)));
  return { main, project };
}

// The page of the newest "mini" window the app made after the control notice `from`, once it draws
// the widget. main may make one of its own beside the tracking screen just before a rebuild is
// asked for: a page closed meanwhile is passed over for the next one.
async function nextWidget({ control, windowPage }, from) {
  await control.waitFor((n) => n.kind === 'window-opened' && n.label === 'mini' && control.notices.indexOf(n) >= from);
  return waitUntil(async () => {
    const page = await windowPage('mini').catch(() => null);
    if (!page || page.isClosed()) return null;
    const drawn = await page.locator('.desktop-widget').waitFor({ timeout: 5000 }).then(() => true, () => false);
    return drawn && !page.isClosed() ? page : null;
  }, 'the widget drawn in its newest window');
}

async function showWidget(app) {
  const from = app.control.notices.length;
  await app.control.op('tray.click', { item: 'tray_show_widget' });
  return nextWidget(app, from);
}

const miniState = async (control) => (await control.op('windows.dump')).find((w) => w.label === 'mini');
const pill = (widget) => widget.locator('.desktop-widget__pill');
const candle = (widget) => widget.locator('.desktop-widget__candle .candle-art');

// The widget as the desktop shows it: its window's size, the page's see-through parts left clear.
async function widgetShot(widget, name) {
  await widget.setViewportSize(WIDGET_SIZE);
  // The flame's fade and the pill's change run out first.
  await widget.waitForTimeout(700);
  const views = join(outputDir, 'views');
  mkdirSync(views, { recursive: true });
  await widget.screenshot({ path: join(views, `${name}.png`), omitBackground: true });
}

async function setTheme(main, widget, theme) {
  await main.evaluate((t) => window.__zendaroTestHost.setThemePreference(t), theme);
  await widget.waitForFunction((t) => document.documentElement.getAttribute('data-theme') === t, theme);
}

test('tray "Show widget": a see-through, always-on-top, click-through window that never takes the keyboard, at the work area\'s bottom corner, on a scale-2 monitor and on the right', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const { main } = await widgetApp(app);
    const widget = await showWidget(app);
    const state = await miniState(control);
    // The test host's one monitor: 1280 x 800 with a 32 px panel on top.
    const area = { x: 0, y: 32, width: 1280, height: 768 };
    assert.deepEqual(
      { transparent: state.transparent, alwaysOnTop: state.alwaysOnTop, skipTaskbar: state.skipTaskbar, clickThrough: state.clickThrough,
        focusable: state.focusable, visibleOnAllWorkspaces: state.visibleOnAllWorkspaces, decorations: state.decorations, focused: state.focused },
      { transparent: true, alwaysOnTop: true, skipTaskbar: true, clickThrough: true, focusable: false, visibleOnAllWorkspaces: true, decorations: false, focused: false },
    );
    assert.deepEqual(state.size, WIDGET_SIZE);
    assert.deepEqual(state.position, { x: area.x, y: area.y + area.height - ABOVE_BOTTOM });
    assert.equal(await widget.locator('.desktop-widget').getAttribute('data-side'), 'left');

    // A 2560 x 1600 monitor at scale 2 with a 64 px panel on top: 1280 x 736 logical of work area.
    await control.op('monitors.set', {
      monitors: [{ name: 'hidpi', x: 0, y: 0, width: 2560, height: 1600, workArea: { x: 0, y: 64, width: 2560, height: 1472 }, scaleFactor: 2, primary: true }],
    });
    await sleep(MONITORS_REFRESH_MS + 500);
    await showWidget(app);
    assert.deepEqual((await miniState(control)).position, { x: 0, y: 32 + 736 - ABOVE_BOTTOM });

    // The side set in another window: the widget's view follows at once, the window on its next making.
    await main.evaluate(() => localStorage.setItem('zendaro:widget-prefs', JSON.stringify({ side: 'right' })));
    const right = await showWidget(app);
    assert.equal(await right.locator('.desktop-widget').getAttribute('data-side'), 'right');
    assert.deepEqual((await miniState(control)).position, { x: 1280 - WIDGET_SIZE.width, y: 32 + 736 - ABOVE_BOTTOM });
    await right.setViewportSize(WIDGET_SIZE);
    const column = await right.locator('.desktop-widget__column').boundingBox();
    assert.deepEqual([column.x + column.width, column.y + column.height, column.width, column.height], [WIDGET_SIZE.width - 20, WIDGET_SIZE.height - 58, 300, 150]);
  });
});

test('the tray starts tracking: the pill shows the project and today\'s time under a lit candle; a break from the dashboard shows "Break"; the tray stops it: "Not tracking", unlit', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const { main } = await widgetApp(app, { seededSeconds: 2 * 3600 + 5 * 60 });
    const widget = await showWidget(app);
    await pill(widget).and(widget.getByRole('button', { name: 'Not tracking. Start on a project' })).waitFor();
    assert.equal(await candle(widget).getAttribute('data-lit'), 'false');
    // 2 h 5 min of an 8 h goal: the fourth stage.
    assert.equal(await candle(widget).getAttribute('data-stage'), '4');
    await widgetShot(widget, 'widget-unlit-light');
    await setTheme(main, widget, 'dark');
    await widgetShot(widget, 'widget-unlit-dark');
    await setTheme(main, widget, 'light');

    await control.op('input.set', { hold: true });
    await control.op('tray.click', { item: 'tray_toggle_tracking' });
    await widget.getByRole('button', { name: /^Writing, 2h 5m\. Switch project$/ }).waitFor();
    assert.equal(await candle(widget).getAttribute('data-lit'), 'true');
    assert.deepEqual(await pill(widget).locator('span').allTextContents(), ['', 'Writing', '2h 5m']);
    await widgetShot(widget, 'widget-lit-light');
    await setTheme(main, widget, 'dark');
    await widgetShot(widget, 'widget-lit-dark');
    await setTheme(main, widget, 'light');

    const dashboard = await openDashboard(app);
    await paletteCommand(dashboard, 'Take a break');
    await widget.getByRole('button', { name: /^Break(, \d+:\d\d left)?\. Switch project$/ }).waitFor();
    assert.equal(await candle(widget).getAttribute('data-lit'), 'false');
    // The tools say what a click would do, though they stay inert while the widget is closed.
    const tools = widget.getByRole('group', { name: 'Tracking controls', includeHidden: true });
    assert.equal(await tools.getAttribute('inert'), '');
    assert.deepEqual(await tools.locator('button').evaluateAll((buttons) => buttons.map((b) => [b.getAttribute('aria-label'), b.textContent, b.disabled])), [
      ['Stop tracking. End the break first', 'Stop', true],
      ['Back to work', 'Resume', false],
    ]);
    await widgetShot(widget, 'widget-break-light');
    await setTheme(main, widget, 'dark');
    await widgetShot(widget, 'widget-break-dark');
    await setTheme(main, widget, 'light');

    await paletteCommand(dashboard, 'End the break');
    await widget.getByRole('button', { name: /^Writing, 2h \d+m\. Switch project$/ }).waitFor();
    await waitUntil(async () => {
      const item = (await control.op('tray.dump')).items.find((i) => i.text?.startsWith('Stop tracking'));
      return item?.enabled === true;
    }, 'the tray can stop again');
    await control.op('tray.click', { item: 'tray_toggle_tracking' });
    await widget.getByRole('button', { name: 'Not tracking. Start on a project' }).waitFor();
    assert.equal(await candle(widget).getAttribute('data-lit'), 'false');
  });
});

test('the widget\'s page closed: main rebuilds its window 20 s after its last beat on the page clock, and not again within 60 s', async (t) => {
  await withApp(t, async (app) => {
    const { control, context } = app;
    // Every page's timers and performance.now run on this clock from here; time flows on by itself,
    // and a fast-forward makes the watchdog see seconds pass that the run does not wait for. The
    // test host's own clock plays no part: main's watchdog reads only its page's clock.
    await context.clock.install();
    const { main } = await widgetApp(app);
    let widget = await showWidget(app);
    const beats = () => main.evaluate(() => window.__e2e.wire.received.filter((m) => m.kind === 'event' && m.event === 'widget:alive').length);
    const rebuilds = () => control.notices.filter((n) => n.kind === 'window-opened' && n.label === 'mini').length;

    // Closed just after a beat: the silence starts now.
    const silenceAfterBeat = async (page) => {
      const seen = await beats();
      await waitUntil(async () => (await beats()) > seen, 'a beat from the widget');
      await page.close();
    };
    // Fast-forwards main's clock and gives its 1 s upkeep a few real passes.
    const pass = async (ms) => {
      await main.clock.fastForward(ms);
      await sleep(2500);
    };

    await silenceAfterBeat(widget);
    const made = rebuilds();
    // 15 s fast-forwarded and about 3 s that really pass: still short of 20 s.
    await pass(15_000);
    assert.equal(rebuilds(), made, 'no rebuild 18 s into the silence');
    const from = control.notices.length;
    await pass(5_000);
    widget = await nextWidget(app, from);
    assert.equal(rebuilds(), made + 1, 'rebuilt once the silence passed 20 s');
    assert.ok(control.notices.slice(from).some((n) => n.kind === 'window-closed' && n.label === 'mini'), 'the silent window was destroyed first');

    // Silent again straight away: past 20 s of silence, but within 60 s of the rebuild.
    await silenceAfterBeat(widget);
    await pass(25_000);
    assert.equal(rebuilds(), made + 1, 'no second rebuild within 60 s');
    await pass(40_000);
    await nextWidget(app, control.notices.length - 1).catch(() => null);
    await waitUntil(() => rebuilds() === made + 2, 'a rebuild once 60 s have passed');
  });
});

test('the popup\'s dial and the dashboard\'s rail draw the served candle art at their stages', async (t) => {
  await withApp(t, async (app) => {
    // 3 h 20 min of an 8 h goal: the sixth stage.
    const { main } = await widgetApp(app, { seededSeconds: 3 * 3600 + 20 * 60 });
    const loaded = (locator) => locator.evaluate((img) => ({ src: new URL(img.src).pathname, drawn: img.complete && img.naturalWidth > 0 }));
    const dial = main.locator('.tpv2-candle-button .candle-art');
    await waitUntil(async () => (await dial.getAttribute('data-stage')) === '6', 'the dial at stage 6');
    assert.deepEqual(await loaded(dial.locator('img.candle-art__wax')), { src: '/Candles/6.svg', drawn: true });
    assert.deepEqual(await loaded(dial.locator('.candle-art__flame img')), { src: '/Candles/fire.svg', drawn: true });
    assert.deepEqual(await loaded(dial.locator('.candle-art__wick img').first()), { src: '/Candles/stick.svg', drawn: true });

    const dashboard = await openDashboard(app);
    const rail = dashboard.locator('.nl-session .candle-art');
    await waitUntil(async () => (await rail.getAttribute('data-stage')) === '6', 'the rail at stage 6');
    assert.deepEqual(await loaded(rail.locator('img.candle-art__wax')), { src: '/Candles/6.svg', drawn: true });

    const views = join(outputDir, 'views');
    mkdirSync(views, { recursive: true });
    // The popup's own size ("m").
    await main.setViewportSize({ width: 372, height: 614 });
    await main.waitForTimeout(500);
    for (const theme of ['light', 'dark']) {
      await main.evaluate((value) => window.__zendaroTestHost.setThemePreference(value), theme);
      await dashboard.waitForFunction((value) => document.documentElement.getAttribute('data-theme') === value, theme);
      await main.waitForTimeout(300);
      await main.screenshot({ path: join(views, `candle-popup-${theme}.png`) });
      await dashboard.locator('#navigation').screenshot({ path: join(views, `candle-rail-${theme}.png`) });
    }
  });
});
