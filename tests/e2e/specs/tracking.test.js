// Tracking in the real app: sessions started and stopped by the shortcut, the tray and the
// dashboard, booked from scripted input, cut into app segments, mirrored to the dashboard and the
// widget once a second, and saved at quit.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { test } from 'node:test';
import {
  answerIn, CONSENT_VERSION, FIXTURE_PASSWORD, openDashboard, paletteCommand, routedTo, waitUntil, withApp,
} from '../harness.js';
import { newUser } from '../../../hosted/tests/helpers.mjs';

const THRESHOLD_S = 3;

const near = (actual, expected, slack, what) =>
  assert.ok(Math.abs(actual - expected) <= slack, `${what}: ${actual}, expected ${expected} ± ${slack}`);

// A fresh account onboarded elsewhere signs in on main; its profile gets a short idle threshold and
// app tracking on, the projects exist; then main starts again on the tracking screen.
async function trackingMain({ control, pages }, { projects = ['Writing'], profile = {} } = {}) {
  const main = pages.get('main');
  const logs = [];
  main.on('console', (message) => logs.push(message.text()));
  const user = await newUser('tracking');
  // An account onboarded elsewhere: its answers come down at sign-in.
  const answers = { v4: { version: 4, step: 'done', answers: { name: 'Ana' } } };
  const upserted = await user.client.from('profiles')
    .upsert({ auth_user_id: user.id, email: user.email, onboarding_completed: true, onboarding_data: answers });
  assert.equal(upserted.error, null);
  await main.locator('[data-auth-step="door"]').waitFor();
  await main.getByRole('button', { name: 'Continue with email' }).click();
  await main.locator('[data-auth-step="signin"]').waitFor();
  await main.getByLabel('Email address').fill(user.email);
  await main.getByLabel('Password', { exact: true }).fill(FIXTURE_PASSWORD);
  await main.getByRole('button', { name: 'Sign in', exact: true }).click();
  await routedTo(main, 'tracking');
  const linked = await answerIn(main, 'get_current_user');
  // This device's agreement to this build's notice: no re-consent covers the popup.
  await answerIn(main, 'save_privacy_consent', { version: CONSENT_VERSION, textHash: 'sha256:e2e' });
  await answerIn(main, 'update_user', {
    id: linked.id,
    request: { idle_threshold_minutes: THRESHOLD_S, app_tracking_allowed: true, ...profile },
  });
  const made = [];
  for (const name of projects) {
    made.push(await answerIn(main, 'create_project_local', { userId: null, name, color: '#4f7cff', billingMethod: 'none' }));
  }
  await main.reload();
  await routedTo(main, 'tracking');
  await main.waitForFunction(() => document.querySelector('.startup-root')?.getAttribute('data-reconsent') === 'false');
  // The handlers listen once the tracking context is up.
  await main.waitForFunction(() =>
    window.__e2e.wire.sent.some((m) => m.kind === 'listen' && m.event === 'tracking:request-toggle'));
  // The profile's folder is named by the product user id: the account's, once linked.
  return { main, logs, projects: made, folder: user.id };
}

const activeEntry = (main) => answerIn(main, 'get_active_time_entry_local', { userId: null });
const todayEntries = async (main) =>
  (await answerIn(main, 'get_today_time_entries_local', { userId: null })).sort((a, b) => a.start_time.localeCompare(b.start_time));
const running = (main) => waitUntil(() => activeEntry(main), 'a running entry');
const stopped = (main) => waitUntil(async () => (await activeEntry(main)) === null, 'no running entry');
const logged = (logs, text) => waitUntil(() => logs.some((line) => line.includes(text)), `the log line "${text}"`);

async function press(control) {
  assert.deepEqual(await control.op('shortcut.press'), { delivered: true });
  // The shortcut's clock stands still: the next press must not be the same press.
  await control.op('clock.advance', { ms: 600 });
}

// The page hands the tray its model after the change it shows, so the item (in the state `want`
// looks for) may come a moment later; the caller's assertion then says what it found.
async function trayItem(control, text, want = () => true) {
  let item;
  await waitUntil(async () => {
    item = (await control.op('tray.dump')).items.find((i) => i.text?.startsWith(text));
    return item !== undefined && want(item);
  }, `a tray item "${text}"`).catch(() => {});
  assert.ok(item, `a tray item "${text}"`);
  return item;
}

// The parts of a closed entry add up to its duration, and its project's totals hold exactly it.
async function assertBooked(main, entry, projectId) {
  assert.equal(entry.duration, entry.productive_time + entry.idle_time + entry.break_time, 'the parts add up');
  const totals = (await answerIn(main, 'get_project_entries_local', { userId: null })).find((row) => row.project_id === projectId);
  assert.ok(totals, 'the project has its totals row');
  return totals;
}

const snapshotFrames = (page) =>
  page.evaluate(() => window.__e2e.wire.received.filter((m) => m.kind === 'event' && m.event === 'tracking:live-snapshot').length);
const snapshotsSent = (page) =>
  page.evaluate(() => window.__e2e.wire.sent.filter((m) => m.kind === 'emit' && m.event === 'tracking:live-snapshot').length);
const snapshotsSentTo = (page, label) => page.evaluate((l) =>
  window.__e2e.wire.sent.filter((m) => m.kind === 'emit' && m.event === 'tracking:live-snapshot' && m.target === l).length, label);

test('held input, then a pause: the shortcut starts, the tray stops, and the seconds by kind and the project totals match', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const { main, projects: [writing] } = await trackingMain(app);
    await control.op('input.set', { hold: true });
    await press(control);
    const entry = await running(main);
    const startedAt = Date.now();
    assert.equal(entry.project_id, writing.id, 'the selected project');
    assert.equal((await trayItem(control, 'Stop tracking', (i) => i.enabled)).enabled, true);

    await sleep(6000);
    await control.op('input.set', { idleMs: 0 });
    const releasedAt = Date.now();
    await sleep(7000);
    await control.op('tray.click', { item: 'tray_toggle_tracking' });
    await stopped(main);
    const stoppedAt = Date.now();

    const [closed] = await todayEntries(main);
    assert.equal(closed.id, entry.id);
    assert.ok(closed.end_time, 'the entry is closed');
    const held = Math.round((releasedAt - startedAt) / 1000);
    const total = Math.round((stoppedAt - startedAt) / 1000);
    near(closed.duration, total, 2, 'duration');
    near(closed.productive_time, held + THRESHOLD_S, 2, 'productive seconds: the hold and the threshold after it');
    near(closed.idle_time, total - held - THRESHOLD_S, 2, 'idle seconds: the rest of the pause');
    assert.equal(closed.break_time, 0);
    const totals = await assertBooked(main, closed, writing.id);
    assert.deepEqual(
      [totals.duration, totals.productive_time, totals.idle_time, totals.break_time],
      [closed.duration, closed.productive_time, closed.idle_time, closed.break_time],
      'the project totals hold exactly the entry',
    );
  });
});

test('a tray switch closes the running entry and runs the target project', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const { main, projects } = await trackingMain(app, { projects: ['Writing', 'Research'] });
    await press(control);
    const first = await running(main);
    const target = projects.find((p) => p.id !== first.project_id);
    await sleep(2500);
    await control.op('tray.click', { item: (await trayItem(control, target.name)).id });
    const second = await waitUntil(async () => {
      const open = await activeEntry(main);
      return open && open.id !== first.id ? open : null;
    }, 'the entry of the target');
    assert.equal(second.project_id, target.id);
    const entries = await todayEntries(main);
    assert.deepEqual(entries.map((e) => [e.project_id, e.is_active]), [[first.project_id, false], [target.id, true]]);
    assert.ok(entries[0].duration >= 2, `the first entry kept its seconds (${entries[0].duration})`);
    await assertBooked(main, entries[0], first.project_id);
    assert.match((await trayItem(control, 'Stop tracking', (i) => i.text.includes(target.name))).text,
      new RegExp(`Stop tracking · ${target.name}`));
  });
});

test('from the dashboard: a start beside the shortcut makes one entry, two break requests give the focus break and then work, a tray toggle on the break is refused', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const { main, logs, projects: [writing] } = await trackingMain(app);
    const dashboard = await openDashboard(app);
    const session = dashboard.locator('.nl-session').first();
    await session.getByRole('button', { name: 'Start tracking' }).waitFor();

    // Shortcut and dashboard a moment apart.
    await Promise.all([press(control), dashboard.getByRole('button', { name: 'Start tracking' }).click()]);
    const work = await running(main);
    await sleep(1500);
    assert.equal((await todayEntries(main)).length, 1, 'one entry');
    assert.equal(work.project_id, writing.id);
    // When the shortcut wins the race, the click lands on the rail's running session, which opens
    // its details: a person would close them before going on.
    const drawer = dashboard.locator('dialog.nl-drawer');
    if (await drawer.isVisible()) {
      await drawer.getByRole('button', { name: 'Close panel' }).click();
      await drawer.waitFor({ state: 'detached' });
    }

    // The rail's session mirrors main and ticks with it.
    await dashboard.locator('section.nl-session[aria-label="Active session"]').waitFor();
    const clock = dashboard.locator('.nl-session-clock');
    const before = await clock.textContent();
    await waitUntil(async () => (await clock.textContent()) !== before, 'the rail clock to tick');

    // A focus session runs beside the session, so a break request is its break: the work entry runs on.
    await paletteCommand(dashboard, 'Take a break');
    await dashboard.locator('section.nl-session[aria-label="On a break"]').waitFor();
    await main.getByText('On a break').first().waitFor();
    assert.deepEqual((await todayEntries(main)).map((e) => [e.id, e.entry_type, e.is_active]), [[work.id, 'work', true]]);

    // The tray's item is disabled on a break; its request, if it came, is refused.
    assert.equal((await trayItem(control, 'Stop tracking', (i) => !i.enabled)).enabled, false);
    await control.op('events.emit', { event: 'tracking:request-toggle', target: 'main', payload: { source: 'tray' } });
    await logged(logs, '[APP] Tracking toggle request refused: on-break');
    assert.equal((await activeEntry(main)).id, work.id, 'the session runs on');

    await sleep(1200);
    await paletteCommand(dashboard, 'End the break');
    await dashboard.locator('section.nl-session[aria-label="Active session"]').waitFor();
    const all = await todayEntries(main);
    assert.deepEqual(all.map((e) => [e.id, e.entry_type, e.is_active]), [[work.id, 'work', true]]);
  });
});

test('dashboard and widget get a snapshot about once a second; with both closed main sends none', async (t) => {
  await withApp(t, async (app) => {
    const { control, windowPage } = app;
    const { main } = await trackingMain(app);
    await control.op('input.set', { hold: true });
    await press(control);
    await running(main);
    const dashboard = await openDashboard(app);
    // The widget opens by itself beside the tracking screen.
    await windowPage('mini');

    // Counted where main sends them: the widget's page may be opened again by the widget's upkeep.
    const counts = async () => [await snapshotsSentTo(main, 'dashboard'), await snapshotsSentTo(main, 'mini')];
    await waitUntil(async () => (await counts()).every((n) => n > 0), 'a first snapshot to each');
    const [d0, w0] = await counts();
    const received0 = await snapshotFrames(dashboard);
    const t0 = Date.now();
    await sleep(5000);
    const [d1, w1] = await counts();
    const seconds = (Date.now() - t0) / 1000;
    for (const [name, n] of [['dashboard', d1 - d0], ['widget', w1 - w0], ['the dashboard page', (await snapshotFrames(dashboard)) - received0]]) {
      assert.ok(n >= seconds - 2 && n <= seconds + 2, `${name}: ${n} snapshots in ${seconds.toFixed(1)} s`);
    }
    // What they mirror ticks with main: its totals grow and match the running session.
    const last = await dashboard.evaluate(() =>
      window.__e2e.wire.received.filter((m) => m.kind === 'event' && m.event === 'tracking:live-snapshot').at(-1).payload);
    assert.equal(last.isTracking, true);
    assert.equal(last.activityStatus, 'active');
    assert.ok(last.productiveTime >= 5, `productive ${last.productiveTime}`);
    await dashboard.locator('section.nl-session[aria-label="Active session"]').waitFor();

    // The widget turned off, as its Settings switch does (else its upkeep opens it again), and both closed.
    await main.evaluate((key) => {
      window.localStorage.setItem(key, JSON.stringify({ enabled: false }));
      window.dispatchEvent(new StorageEvent('storage', { key }));
    }, 'zendaro:widget-prefs');
    for (const label of ['dashboard', 'mini']) await control.op('window.closeRequest', { label });
    await waitUntil(async () => {
      const open = (await control.op('windows.dump')).map((w) => w.label);
      return !open.includes('dashboard') && !open.includes('mini');
    }, 'both mirror windows gone');
    await sleep(1500);
    const sent = await snapshotsSent(main);
    await sleep(3000);
    assert.equal(await snapshotsSent(main), sent, 'no snapshot frames with both windows closed');
  });
});

test('the frontmost app in 12 s, another for 3 s, the first again: the segment rows; titles stay empty while window titles are off', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const { main } = await trackingMain(app);
    const firefox = { app_name: 'firefox-esr', window_title: 'Quarterly report - Mozilla Firefox', exe_path: '/usr/lib/firefox-esr/firefox-esr' };
    const terminal = { app_name: 'xterm', window_title: 'bash', exe_path: '/usr/bin/xterm' };
    await control.op('input.set', { hold: true });
    await control.op('frontmost.set', { window: firefox });
    await press(control);
    const entry = await running(main);
    await sleep(12000);
    await control.op('frontmost.set', { window: terminal });
    await sleep(3000);
    await control.op('frontmost.set', { window: firefox });
    await sleep(6000);
    await press(control);
    await stopped(main);

    const [closed] = await todayEntries(main);
    const day = closed.date_local;
    const rows = (await answerIn(main, 'get_app_entries_range_local', { userId: null, startDate: day, endDate: day }))
      .sort((a, b) => a.start_time.localeCompare(b.start_time));
    assert.deepEqual(rows.map((r) => r.app_name), ['Firefox Esr', 'Firefox Esr'],
      'the 3 s stretch folds into the one before it; the return is a row of its own');
    near(rows[0].duration, 15, 2, 'the first row: 12 s and the folded 3 s');
    near(rows[1].duration, 6, 2, 'the return');
    for (const row of rows) {
      assert.equal(row.time_entry_id, entry.id);
      assert.equal(row.project_id, entry.project_id);
      assert.ok(!row.window_title, `no title is kept (${row.window_title})`);
    }
    const booked = rows.reduce((sum, r) => sum + r.duration, 0);
    assert.ok(booked <= closed.duration && booked >= closed.duration - 2, `segments ${booked} s of the entry's ${closed.duration} s`);
  });
});

test('with app tracking off no segment is kept', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const { main } = await trackingMain(app, { profile: { app_tracking_allowed: false } });
    await control.op('frontmost.set', { window: { app_name: 'xterm', window_title: 'bash', exe_path: '/usr/bin/xterm' } });
    await press(control);
    await running(main);
    await sleep(7000);
    await press(control);
    await stopped(main);
    const [closed] = await todayEntries(main);
    assert.ok(closed.duration >= 6);
    const day = closed.date_local;
    assert.deepEqual(await answerIn(main, 'get_app_entries_range_local', { userId: null, startDate: day, endDate: day }), []);
  });
});

test('the page clock jumping 16 s closes the session at the tick before, without the gap', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const { main } = await trackingMain(app);
    await control.op('input.set', { hold: true });
    await press(control);
    const entry = await running(main);
    await sleep(4000);
    const jumpedAt = await main.evaluate(() => {
      const real = Date.now.bind(Date);
      Date.now = () => real() + 16000;
      return real();
    });
    await stopped(main);
    // The sleep notice goes out as a desktop notification.
    await waitUntil(async () => (await control.op('notifications.list')).some((n) => n.title === 'Tracking stopped'), 'the sleep notice');
    const [closed] = await todayEntries(main);
    assert.equal(closed.id, entry.id);
    const end = Date.parse(closed.end_time);
    assert.ok(end <= jumpedAt + 1000 && end >= jumpedAt - 2000, `ends at the last tick before the jump (${closed.end_time})`);
    assert.ok(closed.duration >= 2 && closed.duration <= 6, `the gap is not counted (${closed.duration} s)`);
    assert.equal(closed.duration, Math.floor((end - Date.parse(closed.start_time)) / 1000));
  });
});

test('without a system idle source the main window\'s own mouse moves count as input', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const { main, logs } = await trackingMain(app);
    await control.op('input.set', { available: false });
    await press(control);
    await running(main);
    await logged(logs, 'start_activity_monitoring failed:');
    const startedAt = Date.now();
    for (let i = 0; Date.now() - startedAt < 6000; i += 1) {
      await main.mouse.move(100 + (i % 2) * 50, 100 + (i % 3) * 20);
      await sleep(400);
    }
    const movedUntil = Date.now();
    await sleep(6000);
    await press(control);
    await stopped(main);
    const stoppedAt = Date.now();
    const [closed] = await todayEntries(main);
    const moving = Math.round((movedUntil - startedAt) / 1000);
    near(closed.productive_time, moving + THRESHOLD_S, 2, 'productive: the moves and the threshold after them');
    near(closed.idle_time, Math.round((stoppedAt - movedUntil) / 1000) - THRESHOLD_S, 2, 'idle: the rest');
  });
});

test('Quit while tracking: the entry is saved closed before the 800 ms are up', async (t) => {
  await withApp(t, async (app) => {
    const { control, host } = app;
    const { main, logs, folder } = await trackingMain(app);
    await control.op('input.set', { hold: true });
    await press(control);
    const entry = await running(main);
    await sleep(3000);
    await control.op('tray.click', { item: 'tray_quit' });
    const clickedAt = Date.now();
    // The quit's 800 ms run on the host's test clock: the store is read before they are let pass.
    await stopped(main);
    assert.ok(Date.now() - clickedAt < 800, `saved ${Date.now() - clickedAt} ms after Quit`);
    await logged(logs, '[APP] Tracking stopped successfully');
    control.op('clock.advance', { ms: 800 }).catch(() => {});
    assert.deepEqual(await host.exited, { code: 0, signal: null });

    const file = join(host.base, 'data', 'Zendaro', 'profiles', folder, 'data.db');
    const row = execFileSync('sqlite3', ['-batch', file,
      `SELECT is_active, end_time IS NOT NULL, duration FROM time_entries WHERE id = '${entry.id}'`], { encoding: 'utf8' }).trim();
    const [active, ended, duration] = row.split('|');
    assert.deepEqual([active, ended], ['0', '1']);
    assert.ok(Number(duration) >= 3, `duration ${duration}`);
  });
});
