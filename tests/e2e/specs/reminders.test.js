// Smart reminders from main to the person: an idle stretch while tracking says so on the widget,
// and its "Break" starts a break; with the widget switched off in Settings the same stretch is a
// desktop notification; an unlit workday is a desktop notification too, for someone at the machine;
// and Settings' Widget tab shows each moment's line.
// Runs alone: it waits on real idle seconds and runs the page clock through minutes of page time.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { answerIn, installClock, onboardedMain, openDashboard, routedTo, runClock, shot, waitUntil, withApp, showWidgetFromTray, widgetShots } from '../harness.js';

const IDLE_THRESHOLD_S = 5;

// An account onboarded elsewhere, signed in on the door, with one project; main then starts again
// on its tracking screen, listening for the tray and the widget. Main's console is kept.
async function remindersApp(app, { profile = {}, clock } = {}) {
  const { host, control, pages } = app;
  const main = pages.get('main');
  const logs = [];
  main.on('console', (message) => logs.push(message.text()));
  const { profile: me } = await onboardedMain({ host, control }, main, { prefix: 'remind' });
  await answerIn(main, 'update_user', { id: me.id, request: { idle_threshold_minutes: IDLE_THRESHOLD_S, ...profile } });
  await answerIn(main, 'create_project_local', { userId: null, name: 'Writing', color: '#4f7cff', billingMethod: 'none' });
  if (clock) await installClock(app, clock);
  await main.reload();
  await routedTo(main, 'tracking');
  await main.waitForFunction(() => ['tray:show-widget', 'widget:alive'].every((event) =>
    window.__e2e.wire.sent.some((m) => m.kind === 'listen' && m.event === event)));
  return { main, logs, profile: me };
}

// Main's window behind another one: its page stays visible but has no focus, as on a desktop where
// the person works in another application. Headless pages always report focus.
const mainBehind = (main) => main.evaluate(() => {
  document.hasFocus = () => false;
});


async function startTracking(main) {
  await main.getByRole('button', { name: 'Start tracking' }).click();
  await waitUntil(async () => (await answerIn(main, 'get_today_time_entries_local', { userId: null })).some((e) => e.is_active), 'the running entry');
}


const ruleLine = (logs, rule, outcome) => logs.some((line) => line.startsWith(`[NOTIFICATION_RULE] rule:${rule}:${outcome}`));

test('idle past the threshold while tracking: the widget says "Quiet here — still counting."; its Break starts a break', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const { main, logs } = await remindersApp(app);
    const widget = await showWidgetFromTray(app);
    await mainBehind(main);
    await control.op('input.set', { idleMs: 0 });
    await startTracking(main);

    const card = widget.locator('.widget-message');
    await card.getByText('Quiet here — still counting.').waitFor({ timeout: 60_000 });
    await waitUntil(() => ruleLine(logs, 'idle-threshold', 'widget-delivered'), 'the delivery logged');
    assert.ok(!logs.some((line) => line.includes('rule:idle-threshold:in-app')), 'never in-app while main is behind');
    await widgetShots(main, widget, 'reminders', 'idle-card');

    await card.getByRole('button', { name: 'Break' }).click();
    await main.getByRole('group', { name: 'Current session' }).getByText('On a break').waitFor();
    await shot(main, 'reminders-idle-break-popup', { settleMs: 200 });
  });
});

test('"Show the widget" switched off in Settings: the idle stretch is the desktop notification "Still there?"', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const { main, logs } = await remindersApp(app);
    await showWidgetFromTray(app);
    const dashboard = await openDashboard(app);
    await dashboard.locator('#navigation').getByRole('button', { name: 'Settings' }).click();
    await dashboard.locator('dialog.nl-settings[open] .prefs-frame').waitFor();
    await dashboard.getByRole('tab', { name: 'Widget' }).click();
    await dashboard.getByRole('switch', { name: 'Show the widget', exact: true }).click();
    assert.equal(await dashboard.getByRole('switch', { name: 'Show the widget', exact: true }).getAttribute('aria-checked'), 'false');
    // The host hides the widget's window; its page stays loaded and reports itself visible.
    await waitUntil(async () => !(await control.op('windows.dump')).some((w) => w.label === 'mini' && w.visible), 'the widget put away');

    await mainBehind(main);
    await control.op('input.set', { idleMs: 0 });
    await startTracking(main);
    const posts = await waitUntil(async () => {
      const list = await control.op('notifications.list');
      return list.some((n) => n.title === 'Still there?') ? list : null;
    }, 'the idle notification posted');
    assert.match(posts.find((n) => n.title === 'Still there?').body, /^No activity for \d+ seconds\.$/);
    // The rule logs its outcome once the post has answered, which can be after the list shows it.
    const delivered = (line) => /rule:idle-threshold:delivered(-after-widget-[a-z-]+)?\b/.test(line);
    await waitUntil(() => logs.some(delivered), 'the delivery logged')
      .catch(() => assert.fail(logs.filter((l) => l.includes('NOTIFICATION_RULE')).join('\n')));
  });
});

// A whole-hour zone where the pages' clock reads about noon at `ms`, and the local clock there: the
// workday is one local day and the reminder is quiet in its last half hour, so a case run near
// midnight needs the pages somewhere else. The host's input instants stay real time.
function middayZone(ms) {
  const utcHour = new Date(ms).getUTCHours();
  let offset = 12 - utcHour;
  if (offset > 14) offset -= 24;
  if (offset < -12) offset += 24;
  const id = offset === 0 ? 'Etc/UTC' : `Etc/GMT${offset > 0 ? '-' : '+'}${Math.abs(offset)}`;
  return { id, local: (at) => new Date(at + offset * 3600_000) };
}

test('widget off, not tracking, inside the workday, someone at the machine: "Zuzive\'s still unlit" as a desktop notification', async (t) => {
  // The pages' clock starts 11 minutes back, so once the case has run it 10 minutes the app's time
  // meets the input instants the host reports.
  const startedAt = Date.now() - 11 * 60_000;
  const zone = middayZone(startedAt);
  await withApp(t, async (app) => {
    const { control } = app;
    const start = zone.local(startedAt - 25 * 60_000);
    const end = zone.local(startedAt + 3 * 3600_000);
    const clockText = (d) => `${String(d.getUTCHours()).padStart(2, '0')}:${String(d.getUTCMinutes()).padStart(2, '0')}`;
    const days = ['sunday', 'monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday'];
    const schedule = Object.fromEntries(days.map((day) => [day, { enabled: false, start: '09:00', end: '17:00' }]));
    schedule[days[start.getUTCDay()]] = { enabled: true, start: clockText(start), end: clockText(end) };
    const { main, logs } = await remindersApp(app, { profile: { work_schedule: schedule }, clock: { time: startedAt } });
    await main.evaluate(() => {
      const prefs = JSON.parse(window.localStorage.getItem('zendaro:widget-prefs') ?? '{}');
      window.localStorage.setItem('zendaro:widget-prefs', JSON.stringify({ ...prefs, enabled: false }));
    });
    await mainBehind(main);
    for (let left = 10 * 60_000 + 5_000; left > 0; left -= 30_000) {
      await control.op('input.set', { idleMs: 0 });
      await runClock(main, Math.min(30_000, left));
    }
    const posts = await waitUntil(async () => {
      await control.op('input.set', { idleMs: 0 });
      await runClock(main, 60_000);
      const list = await control.op('notifications.list');
      return list.some((n) => n.title === "Zuzive's still unlit") ? list : null;
    }, 'the schedule reminder posted');
    assert.equal(posts.filter((n) => n.title === "Zuzive's still unlit").length, 1);
    assert.ok(ruleLine(logs, 'schedule-not-tracking', 'delivered-after-widget-dropped-hidden'), logs.filter((l) => l.includes('NOTIFICATION_RULE')).join('\n'));
    // Once a day: more minutes bring no second one.
    await runClock(main, 3 * 60_000);
    assert.equal((await control.op('notifications.list')).filter((n) => n.title === "Zuzive's still unlit").length, 1);
  }, { timezoneId: zone.id });
});

test('Settings\' Widget tab shows each moment\'s line', async (t) => {
  await withApp(t, async (app) => {
    await remindersApp(app);
    const dashboard = await openDashboard(app);
    await dashboard.locator('#navigation').getByRole('button', { name: 'Settings' }).click();
    await dashboard.locator('dialog.nl-settings[open] .prefs-frame').waitFor();
    await dashboard.getByRole('tab', { name: 'Widget' }).click();
    const line = (key) => dashboard.locator(`[data-moment="${key}"] .prefs-moment-line`);
    assert.equal(await line('idle').textContent(), 'Quiet here — still counting.');
    assert.equal(await line('break-over').textContent(), "Break's over. Ready?");
    assert.equal(await line('autostart-lit').textContent(), 'Writing opened — candle lit.');
    assert.match(await line('check-in').textContent(), /^What did you do since \d{1,2}:\d{2}( [AP]M)?\?$/);
    await dashboard.locator('[data-section="moments"]').evaluate((node) => {
      const panel = node.closest('.prefs-panel');
      panel.scrollTop += node.getBoundingClientRect().top - panel.getBoundingClientRect().top - 4;
    });
    await shot(dashboard, 'reminders-widget-tab-light', { settleMs: 200 });
    await dashboard.evaluate(() => window.__zendaroTestHost?.setThemePreference?.('dark'));
    await app.pages.get('main').evaluate(() => window.__zendaroTestHost.setThemePreference('dark'));
    await dashboard.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'dark');
    await shot(dashboard, 'reminders-widget-tab-dark', { settleMs: 200 });
  });
});
