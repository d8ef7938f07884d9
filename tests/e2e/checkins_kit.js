// What the check-in cases share: an onboarded main on the tracking screen under one paused page
// clock, and clock steps that wait until main has heard the widget's beats, so a busy machine
// cannot make main rebuild the widget mid-case.
import assert from 'node:assert/strict';
import { answerIn, installClock, onboardedMain, routedTo, runClock, waitUntil } from './harness.js';

export const QUESTION = /^What did you do since \d{1,2}:\d{2}( [AP]M)?\?$/;

// Where the pages' clock starts: `backMs` behind the host's, since the host stamps input with its
// own time, so while the case runs the pages' time up to it the person counts as active
// throughout. A case that would run past midnight starts at noon of that earlier day instead,
// hours behind the host, so its day and "yesterday" stay what they were when it began.
function pageStart(backMs) {
  const start = new Date(Date.now() - backMs);
  const end = new Date(start.getTime() + backMs);
  if (end.toDateString() === start.toDateString()) return start.getTime();
  start.setHours(12, 0, 0, 0);
  return start.getTime();
}

export async function checkInsApp(app, backMs) {
  const { host, control, pages } = app;
  const main = pages.get('main');
  const logs = [];
  main.on('console', (message) => logs.push(message.text()));
  const { profile, user } = await onboardedMain({ host, control }, main, { prefix: 'checkin' });
  await answerIn(main, 'create_project_local', { userId: null, name: 'Writing', color: '#4f7cff', billingMethod: 'none' });
  await installClock(app, { time: pageStart(backMs) });
  await main.reload();
  await routedTo(main, 'tracking');
  await main.waitForFunction(() => ['tray:show-widget', 'widget:alive'].every((event) =>
    window.__e2e.wire.sent.some((m) => m.kind === 'listen' && m.event === event)));
  // Someone at the keyboard the whole time.
  await control.op('input.set', { idleMs: 0, hold: true });
  return { main, logs, profile, user };
}

// Main behind another window, as while the person works elsewhere (headless pages report focus).
export const mainBehind = (main) => main.evaluate(() => {
  document.hasFocus = () => false;
});

export async function startTracking(main) {
  await main.getByRole('button', { name: 'Start tracking' }).click();
  await waitUntil(async () => (await answerIn(main, 'get_today_time_entries_local', { userId: null })).some((e) => e.is_active), 'the running entry');
}

export async function notificationsTab(dashboard) {
  await dashboard.locator('#navigation').getByRole('button', { name: 'Settings' }).click();
  await dashboard.locator('dialog.nl-settings[open] .prefs-frame').waitFor();
  await dashboard.getByRole('tab', { name: 'Notifications' }).click();
}

export async function closeSettings(dashboard) {
  await dashboard.keyboard.press('Escape');
  await dashboard.locator('dialog.nl-settings[open]').waitFor({ state: 'detached' }).catch(() => undefined);
}

// How many "widget:alive" beats the widget page sent, or main's page heard.
const beatsSent = (widget) => widget.evaluate(() => window.__e2e.wire.sent.filter((m) => m.kind === 'emit' && m.event === 'widget:alive').length);
const beatsHeard = (main) => main.evaluate(() => window.__e2e.wire.received.filter((m) => m.kind === 'event' && m.event === 'widget:alive').length);

// One clock serves every page: paused, the pages' time moves only as the case runs it. Main
// rebuilds a widget it has not heard from in 20 s of its clock, and a beat crosses the host in real
// time: so each step waits until main has heard every beat the widget sent in it. A fixed pause
// was not enough on a loaded machine: main rebuilt the widget and the case watched a closed page.
export async function runFor(main, widget, ms, step = 5_000) {
  for (let left = ms; left > 0; left -= step) {
    const heard = await beatsHeard(main);
    const sent = await beatsSent(widget);
    await runClock(main, Math.min(step, left));
    const beats = (await beatsSent(widget)) - sent;
    await main.waitForFunction(
      (want) => window.__e2e.wire.received.filter((m) => m.kind === 'event' && m.event === 'widget:alive').length >= want,
      heard + beats,
    );
    assert.ok(!widget.isClosed(), 'main rebuilt the widget while the clock ran');
  }
}

/** Runs the page clock in small steps with real pauses (main's 2 s wait for the widget's ack must
 * span the real time the pages take to answer) until the widget's card reads `text`. */
export async function runUntilCard(main, widget, text, ms = 120_000) {
  const card = widget.locator('.widget-message').filter({ hasText: text }).first();
  await waitUntil(async () => {
    assert.ok(!widget.isClosed(), 'main rebuilt the widget while the clock ran');
    if (await card.isVisible().catch(() => false)) return true;
    await runClock(main, 200);
    await main.waitForTimeout(250);
    return false;
  }, `the widget saying "${text}"`, ms);
  return card;
}

export async function themed(main, pages, theme) {
  await main.evaluate((t) => window.__zendaroTestHost.setThemePreference(t), theme);
  for (const page of pages) await page.waitForFunction((t) => document.documentElement.getAttribute('data-theme') === t, theme);
}
