// Settings and the running session: a change made in the dashboard's Settings reaches the clock in
// main while it runs, and an Autopilot rule made there outlives a restart and still starts tracking.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { test } from 'node:test';
import {
  CONSENT_VERSION, DEADLINE_MS, invokeIn, openDashboard, shot, signedInMain, tempHome, waitUntil, withApp, runClock
} from '../harness.js';

const POPUP_SIZE = { width: 372, height: 614 };

async function answer(page, cmd, args = {}) {
  const reply = await invokeIn(page, cmd, args);
  assert.equal(reply.ok, true, `${cmd}: ${reply.error}`);
  return reply.value;
}

// This device's onboarding and this build's notice done, so main starts on the tracking popup.
async function onTrackingPopup(main) {
  await answer(main, 'save_onboarding_response', { questionKey: 'name', value: 'Ana' });
  await answer(main, 'mark_onboarding_complete');
  await answer(main, 'save_privacy_consent', { version: CONSENT_VERSION, textHash: 'sha256:e2e' });
  await main.setViewportSize(POPUP_SIZE);
  await main.reload();
  await main.getByRole('region', { name: 'Zendaro tracking popup' }).waitFor({ timeout: DEADLINE_MS });
}

async function openTrackingSettings(dashboard) {
  await dashboard.locator('#navigation').getByRole('button', { name: 'Settings' }).click();
  await dashboard.locator('dialog.nl-settings[open] .prefs-frame').waitFor();
  await dashboard.getByRole('tab', { name: 'Tracking' }).click();
  await dashboard.locator('.prefs-head h2', { hasText: 'Tracking' }).waitFor();
}

const status = (main) => main.getByRole('group', { name: 'Current session' });
const todayEntries = (main) => answer(main, 'get_today_time_entries_local', { userId: null });
const lastSnapshot = (page) => page.evaluate(() =>
  window.__e2e.wire.received.filter((m) => m.kind === 'event' && m.event === 'tracking:live-snapshot').at(-1)?.payload ?? null);
const probeBoundaries = (page) => page.evaluate(() =>
  window.__e2e.wire.sent.filter((m) => m.kind === 'invoke' && m.cmd === 'set_mic_probe_boundary').map((m) => m.args.boundarySeconds));

/** Runs the page clock in steps, letting the host's replies land between them. */
async function runPageClock(page, ms, step = 5_000) {
  for (let left = ms; left > 0; left -= step) {
    await runClock(page, Math.min(step, left));
    await page.waitForTimeout(30);
  }
}

test('with a session running in main, the idle threshold and the work window changed in the dashboard\'s Settings reach main\'s clock', async (t) => {
  await withApp(t, async (app) => {
    const main = app.pages.get('main');
    await signedInMain(app.control, main, { prefix: 'settings-track' });
    await answer(main, 'create_project_local', { userId: null, name: 'Writing' });
    await onTrackingPopup(main);
    await main.getByRole('button', { name: 'Start tracking' }).click();
    await status(main).getByText('Live session').waitFor();
    const goal = main.locator('.tpv2-today__goal');
    assert.equal((await goal.textContent()).trim(), 'of 8h');

    const dashboard = await openDashboard(app);
    await openTrackingSettings(dashboard);
    await dashboard.getByRole('button', { name: 'Decrease Idle threshold' }).click();
    await dashboard.getByRole('slider', { name: 'End time' }).press('ArrowLeft');
    await dashboard.getByText('7.5h a day. Workday nudges and pace use it too.').waitFor();
    await dashboard.locator('.prefs-footer', { hasText: 'Saved' }).waitFor();

    // Main re-reads the profile the dialog wrote: its popup, its snapshots and its clock's idle
    // boundary (pushed to the input monitor) follow, and the session runs on.
    await goal.filter({ hasText: 'of 7.5h' }).waitFor();
    await waitUntil(async () => (await lastSnapshot(dashboard))?.dailyGoalHours === 7.5, 'a snapshot with the new goal');
    await waitUntil(async () => (await probeBoundaries(main)).at(-1) === 90, 'main\'s clock on the new threshold');
    const stored = await answer(main, 'get_current_user');
    assert.equal(stored.idle_threshold_minutes, 90);
    assert.equal(stored.daily_goal_hours, 7.5);
    const entries = await todayEntries(main);
    assert.equal(entries.length, 1);
    assert.ok(entries[0].is_active, 'the session still runs');
    await shot(dashboard, 'settings-tracking-while-tracking');
    await shot(main, 'settings-tracking-popup-goal');
  });
});

test('an Autopilot rule picked in Settings outlives a restart and still starts a session on its project after 30 s in front', async (t) => {
  const home = tempHome();
  t.after(() => rmSync(home.base, { recursive: true, force: true }));
  let user;
  await withApp(t, async (app) => {
    const { control } = app;
    const main = app.pages.get('main');
    ({ user } = await signedInMain(control, main, { prefix: 'settings-track' }));
    await answer(main, 'create_project_local', { userId: null, name: 'Notes' });
    await onTrackingPopup(main);
    const dashboard = await openDashboard(app);
    await openTrackingSettings(dashboard);
    const monitor = dashboard.getByRole('switch', { name: 'Monitor active applications', exact: true });
    if ((await monitor.getAttribute('aria-checked')) !== 'true') await monitor.click();
    await waitUntil(async () => (await answer(main, 'get_current_user')).app_tracking_allowed === true, 'apps monitored');

    const autopilot = dashboard.locator('[data-section="autopilot"]');
    await autopilot.getByRole('button', { name: 'Add an app' }).click();
    await autopilot.getByRole('button', { name: /Choose another app/ }).click();
    await control.op('dialogs.queue', { answer: '/usr/bin/gedit' });
    await autopilot.getByRole('button', { name: 'Browse' }).click();
    await waitUntil(async () => (await autopilot.getByLabel('App').inputValue()) === '/usr/bin/gedit', 'the picked program');
    await autopilot.getByRole('button', { name: 'Add app' }).click();
    const row = autopilot.getByRole('listitem', { name: 'gedit starts tracking' });
    await row.waitFor();
    await row.getByLabel('Project for gedit').selectOption({ label: 'Notes' });
    await waitUntil(async () => (await answer(main, 'get_app_rules_local', { userId: null }))[0]?.project_id, 'the rule\'s project');
  }, { home });

  await withApp(t, async (app) => {
    const { control } = app;
    const main = app.pages.get('main');
    await signedInMain(control, main, { user, onboard: false });
    const notes = (await answer(main, 'get_projects_local', { userId: null })).find((p) => p.name === 'Notes');

    // The rule reads back in Settings after the restart, on its project.
    const dashboard = await openDashboard(app);
    await openTrackingSettings(dashboard);
    const row = dashboard.locator('[data-section="autopilot"]').getByRole('listitem', { name: 'gedit starts tracking' });
    await row.waitFor();
    assert.equal(await row.getByLabel('Project for gedit').inputValue(), notes.id);
    assert.equal(await row.getByRole('switch').getAttribute('aria-checked'), 'true');
    await row.scrollIntoViewIfNeeded();
    await shot(dashboard, 'settings-tracking-autopilot-after-restart');

    // The widget turned off, as its Settings switch does: its page was loaded before the page clock
    // and beats on real time, so main, 30 s ahead on the page clock, would take it for silent.
    await main.evaluate((key) => {
      window.localStorage.setItem(key, JSON.stringify({ enabled: false }));
      window.dispatchEvent(new StorageEvent('storage', { key }));
    }, 'zendaro:widget-prefs');
    await waitUntil(async () => !(await control.op('windows.dump')).some((w) => w.label === 'mini' && w.visible), 'the widget put away');

    // From here main's timers run on the page clock; page events are its only input.
    await control.op('input.set', { available: false });
    await main.clock.install();
    await main.setViewportSize(POPUP_SIZE);
    await main.reload();
    await waitUntil(async () => {
      if (await status(main).getByText('Not tracking').isVisible().catch(() => false)) return true;
      await runClock(main, 250);
      return false;
    }, 'the popup, not tracking');
    await control.op('frontmost.set', { window: { app_name: 'gedit', window_title: 'todo.txt', exe_path: '/usr/bin/gedit' } });
    await runPageClock(main, 20_000);
    assert.equal((await todayEntries(main)).length, 0, 'nothing before the 30 s hold');
    await waitUntil(async () => {
      await runPageClock(main, 5_000);
      return (await todayEntries(main)).length === 1;
    }, 'the auto-start');
    const [started] = await todayEntries(main);
    assert.equal(started.project_id, notes.id);
    assert.ok(started.is_active);
    await waitUntil(async () => {
      if (await status(main).getByText('Live session').isVisible().catch(() => false)) return true;
      await runClock(main, 250);
      return false;
    }, 'the popup, live');
    await shot(main, 'settings-tracking-autostarted-popup');
  }, { home });
});
