// The widget and the pointer: the window takes the pointer only over the candle, the pill and an
// open panel; hovered it opens its tools; a sideways drag moves it to the other corner; the pill's
// menu switches projects and the note card takes typing only while it is open.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  CONSENT_VERSION, answerIn, installClock, routedTo, runClock, showWidgetFromTray, signedInMain, waitUntil, widgetShots, withApp,
} from '../harness.js';

const WIDGET_SIZE = { width: 400, height: 556 };

// A signed-in, onboarded account with two projects; main starts again on its tracking screen with
// every page on the page clock, and the widget is shown from the tray at its window's size.
async function pointerApp(app) {
  const { control, pages } = app;
  const main = pages.get('main');
  const { profile } = await signedInMain(control, main, { prefix: 'pointer' });
  for (const [cmd, args] of [
    ['save_onboarding_response', { questionKey: 'name', value: 'Ana' }],
    ['mark_onboarding_complete', {}],
    ['save_privacy_consent', { version: CONSENT_VERSION, textHash: 'sha256:e2e' }],
  ]) await answerIn(main, cmd, args);
  for (const [name, color] of [['Writing', '#4f7cff'], ['Reading', '#3f9f6f']]) {
    await answerIn(main, 'create_project_local', { userId: null, name, color, billingMethod: 'none' });
  }
  await installClock(app);
  await main.reload();
  await routedTo(main, 'tracking');
  await main.waitForFunction(() => ['tray:show-widget', 'tracking:request-toggle', 'widget:cursor'].every((event) =>
    window.__e2e.wire.sent.some((m) => m.kind === 'listen' && m.event === event)));
  const widget = await showWidgetFromTray(app);
  await widget.setViewportSize(WIDGET_SIZE);
  await widget.waitForFunction(() => window.__e2e.wire.sent.some((m) => m.kind === 'shell' && m.op === 'window.watchPointerReach'));
  return { main, widget, profile };
}

const mini = async (control) => (await control.op('windows.dump')).find((w) => w.label === 'mini');

// Puts the test host's pointer over the middle of a widget element (physical pixels, scale 1).
async function pointAt(control, widget, locator, dy = 0) {
  const { position } = await mini(control);
  const box = await locator.boundingBox();
  await control.op('pointer.set', { x: position.x + box.x + box.width / 2, y: position.y + box.y + box.height / 2 + dy });
}

const solid = async (control) => (await mini(control)).clickThrough === false;

test('the pointer on the candle makes "mini" solid; 100 px away it lets clicks through again after 150 ms; a candle click shows the popup, a second puts it away', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const { main, widget } = await pointerApp(app);
    const candle = widget.locator('.desktop-widget__candle');
    assert.equal((await mini(control)).clickThrough, true, 'click-through at rest');

    await pointAt(control, widget, candle);
    await waitUntil(() => solid(control), 'solid over the candle');
    await widget.locator('.desktop-widget.is-open').waitFor();

    // Paused from here: the debounce runs only as the case runs the clock.
    await widget.clock.pauseAt(await widget.evaluate(() => Date.now() + 200));
    await pointAt(control, widget, candle, -100);
    await runClock(widget, 100);
    await widget.waitForTimeout(300);
    assert.equal(await solid(control), true, 'still solid 100 ms after leaving');
    await waitUntil(async () => {
      await runClock(widget, 90);
      await widget.waitForTimeout(100);
      return !(await solid(control));
    }, 'click-through once 150 ms have passed');
    assert.equal(await widget.locator('.desktop-widget').getAttribute('data-regions'), '');
    await widget.clock.resume();

    await control.op('window.closeRequest', { label: 'main' });
    await waitUntil(async () => !(await control.op('windows.dump')).find((w) => w.label === 'main').visible, 'the popup put away');
    await pointAt(control, widget, candle);
    await waitUntil(() => solid(control), 'solid again');
    await candle.click();
    await waitUntil(async () => (await control.op('windows.dump')).find((w) => w.label === 'main').visible, 'the popup shown');
    assert.equal(await widget.locator('.desktop-widget.is-open').count(), 0, 'closed after the candle click');
    await widget.waitForTimeout(700);
    await candle.click();
    await waitUntil(async () => !(await control.op('windows.dump')).find((w) => w.label === 'main').visible, 'the popup put away by the candle');
    const requests = await main.evaluate(() => window.__e2e.wire.received.filter((m) => m.kind === 'event' && m.event === 'widget:request').map((m) => m.payload));
    assert.deepEqual(requests, [{ kind: 'open-popup', toggle: true }, { kind: 'open-popup', toggle: true }]);
  });
});

test('hovered, the widget opens: Start tracks and the pill shows the project; a 60 px drag to the right moves it to the right corner and the side is stored', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const { main, widget } = await pointerApp(app);
    await pointAt(control, widget, widget.locator('.desktop-widget__candle'));
    await widget.locator('.desktop-widget.is-open').waitFor();
    await control.op('input.set', { hold: true });
    await widget.getByRole('button', { name: 'Start tracking', exact: true }).click();
    await widget.getByRole('button', { name: /^(Writing|Reading), \d+m\. Switch project$/ }).waitFor();
    await widgetShots(main, widget, 'widget-pointer', 'open');

    const box = await widget.locator('.desktop-widget__candle').boundingBox();
    const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await widget.mouse.move(at.x, at.y);
    await widget.mouse.down();
    for (let dx = 10; dx <= 60; dx += 10) await widget.mouse.move(at.x + dx, at.y + 1);
    await widget.mouse.up();
    await waitUntil(async () => (await mini(control)).position.x === 1280 - WIDGET_SIZE.width, 'the window in the right corner');
    await widget.locator('.desktop-widget[data-side="right"]').waitFor();
    assert.equal(await widget.evaluate(() => JSON.parse(localStorage.getItem('zendaro:widget-prefs')).side), 'right');
    const moving = await main.evaluate(() => window.__e2e.wire.received.filter((m) => m.kind === 'event' && m.event === 'widget:moving').map((m) => m.payload.moving));
    assert.deepEqual(moving, [true, false]);
  });
});

test('the pill\'s menu switches to the other project; "Add a note", typing and Enter pin a manual note; "mini" takes the keyboard only while the card is open', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const { main, widget } = await pointerApp(app);
    await control.op('input.set', { hold: true });
    await control.op('tray.click', { item: 'tray_toggle_tracking' });
    await widget.getByRole('button', { name: /^(Writing|Reading), \d+m\. Switch project$/ }).waitFor();
    const tracked = await widget.locator('.desktop-widget__name').textContent();
    const other = tracked === 'Writing' ? 'Reading' : 'Writing';
    await pointAt(control, widget, widget.locator('.desktop-widget__pill'));
    await waitUntil(() => solid(control), 'solid over the pill');

    await widget.locator('.desktop-widget__pill').click();
    const menu = widget.getByRole('menu', { name: 'Switch project' });
    await menu.waitFor();
    assert.deepEqual((await menu.getByRole('menuitemradio').allTextContents()).sort(), ['Reading', 'Writing']);
    assert.equal(await menu.getByRole('menuitemradio', { name: tracked }).getAttribute('aria-checked'), 'true');
    assert.equal(await menu.getByRole('switch', { name: 'Check-ins' }).getAttribute('aria-checked'), 'true');
    await widgetShots(main, widget, 'widget-pointer', 'menu');
    await menu.getByRole('menuitemradio', { name: other }).click();
    await widget.getByRole('status').getByText(`On ${other} now.`).waitFor();
    await widgetShots(main, widget, 'widget-pointer', 'chip');

    await widget.locator('.desktop-widget__pill').click();
    await widget.getByRole('menu').getByRole('menuitem', { name: 'Add a note' }).click();
    const card = widget.getByRole('dialog', { name: 'Add a note' });
    await card.getByText(`On ${other}`).waitFor();
    await waitUntil(async () => (await mini(control)).focusable === true, '"mini" may take the keyboard');
    await card.getByRole('textbox', { name: 'Note' }).click();
    await widget.keyboard.type('Reviewing the draft');
    assert.equal(await card.getByText('19/140').count(), 1);
    await widgetShots(main, widget, 'widget-pointer', 'note');
    await widget.keyboard.press('Enter');
    await widget.getByRole('status').getByText(new RegExp(`^Pinned to ${other} at \\d{1,2}:\\d\\d( [AP]M)?\\.$`)).waitFor();
    await card.waitFor({ state: 'detached' });
    await waitUntil(async () => (await mini(control)).focusable === false, '"mini" lets go of the keyboard');
    const day = await main.evaluate(() => new Date().toLocaleDateString('en-CA'));
    const notes = await answerIn(main, 'get_workbook_notes_range_local', { userId: null, startDate: day, endDate: day });
    assert.equal(notes.length, 1);
    assert.equal(notes[0].body, 'Reviewing the draft');
    assert.equal(notes[0].source, 'manual');
  });
});
