// The Settings dialog in the real dashboard: opened from the rail, tabs by clicks, switches that
// outlive a reopen and a restart, an Autopilot rule picked through the host's file dialog, the
// workspace rename rules and the feedback form against the stand-in, sign-out behind its question.
import assert from 'node:assert/strict';
import { chmodSync, mkdirSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  CONSENT_VERSION, DEADLINE_MS, invokeIn, onboardedElsewhere, openDashboard, routedTo, shot, signedInMain, tempHome, waitUntil, withApp,
} from '../harness.js';
import { dev, newUser } from '../../../hosted/tests/helpers.mjs';

const SIGN_IN_SCREENS = ['hook-0-0', 'authentication-0-0', 'cloud-account-0-1'];
const TABS = ['General', 'Tracking', 'Notifications', 'Widget', 'Appearance', 'Workspace', 'Account', 'Help'];

async function openSettings(dashboard) {
  await dashboard.locator('#navigation').getByRole('button', { name: 'Settings' }).click();
  await dashboard.locator('dialog.nl-settings[open] .prefs-frame').waitFor();
}

async function closeSettings(dashboard) {
  await dashboard.getByRole('button', { name: 'Close settings' }).click();
  await dashboard.waitForFunction(() => !document.querySelector('dialog.nl-settings')?.open);
}

async function selectTab(dashboard, label) {
  await dashboard.getByRole('tab', { name: label }).click();
  await dashboard.locator('.prefs-head h2', { hasText: label }).waitFor();
}

// Scrolls the Settings panel, and only it, so a section's top sits at the panel's top.
const scrollToSection = (dashboard, id) => dashboard.locator(`[data-section="${id}"]`).evaluate((node) => {
  const panel = node.closest('.prefs-panel');
  panel.scrollTop += node.getBoundingClientRect().top - panel.getBoundingClientRect().top - 4;
});

const switchState = (dashboard, name) => dashboard.getByRole('switch', { name, exact: true }).getAttribute('aria-checked');

async function flipAndSave(dashboard, name) {
  const before = await switchState(dashboard, name);
  await dashboard.getByRole('switch', { name, exact: true }).click();
  await dashboard.locator('.prefs-footer', { hasText: 'Saved' }).waitFor();
  const after = await switchState(dashboard, name);
  assert.notEqual(after, before, name);
  return after;
}

// A launcher whose program lives on the host's PATH, as an app's .desktop file names it.
function launcherFixture() {
  const base = mkdtempSync(join(tmpdir(), 'zendaro-settings-'));
  const bin = join(base, 'bin');
  mkdirSync(bin);
  writeFileSync(join(bin, 'sketchpad'), '#!/bin/sh\n');
  chmodSync(join(bin, 'sketchpad'), 0o755);
  const launcher = join(base, 'sketchpad.desktop');
  writeFileSync(launcher, '[Desktop Entry]\nType=Application\nName=Sketchpad\nExec=sketchpad --new %U\n');
  return { base, bin, launcher, program: realpathSync(join(bin, 'sketchpad')) };
}

test('Settings from the dashboard: every tab by click, switches that outlive a reopen, an Autopilot rule and feedback', async (t) => {
  const fixture = launcherFixture();
  t.after(() => rmSync(fixture.base, { recursive: true, force: true }));
  await withApp(t, async (app) => {
    const { control, pages } = app;
    const main = pages.get('main');
    const { user } = await signedInMain(control, main, { prefix: 'settings' });
    const dashboard = await openDashboard(app);
    await openSettings(dashboard);

    for (const label of TABS) {
      await selectTab(dashboard, label);
      assert.equal(await dashboard.getByRole('tab', { name: label }).getAttribute('aria-selected'), 'true');
    }

    // Switches save at once and read back after the dialog is closed and opened again.
    await selectTab(dashboard, 'General');
    const crash = await flipAndSave(dashboard, 'Crash reports');
    await selectTab(dashboard, 'Tracking');
    // A new profile does not watch apps; turning it on also opens the Autopilot editor below.
    const monitor = await flipAndSave(dashboard, 'Monitor active applications');
    assert.equal(monitor, 'true');
    await selectTab(dashboard, 'Widget');
    await dashboard.locator('[data-moment="session-hour"]').getByRole('switch').click();
    await closeSettings(dashboard);
    await openSettings(dashboard);
    await selectTab(dashboard, 'General');
    assert.equal(await switchState(dashboard, 'Crash reports'), crash);
    await selectTab(dashboard, 'Tracking');
    assert.equal(await switchState(dashboard, 'Monitor active applications'), monitor);
    await selectTab(dashboard, 'Widget');
    assert.equal(await dashboard.locator('[data-moment="session-hour"]').getByRole('switch').getAttribute('aria-checked'), 'false');
    const stored = (await invokeIn(main, 'get_current_user')).value;
    assert.equal(String(stored.crash_reporting), crash);
    assert.equal(String(stored.app_tracking_allowed), monitor);

    // Autopilot: the host's file dialog answers a launcher; the rule names its program.
    await selectTab(dashboard, 'Tracking');
    const autopilot = dashboard.locator('[data-section="autopilot"]');
    await autopilot.getByText('No apps yet. Add one and the candle lights when you open it.').waitFor();
    await autopilot.getByRole('button', { name: 'Add an app' }).click();
    await autopilot.getByRole('button', { name: /Choose another app/ }).click();
    await control.op('dialogs.queue', { answer: fixture.launcher });
    await autopilot.getByRole('button', { name: 'Browse' }).click();
    await waitUntil(async () => (await autopilot.getByLabel('App').inputValue()) === fixture.program, 'the picked program');
    assert.equal(await autopilot.getByLabel('Name').inputValue(), 'sketchpad');
    await autopilot.getByRole('button', { name: 'Add app' }).click();
    await autopilot.getByRole('listitem', { name: 'sketchpad starts tracking' }).waitFor();
    await scrollToSection(dashboard, 'autopilot');
    await shot(dashboard, 'settings-autopilot-light');
    const rules = (await invokeIn(main, 'get_app_rules_local', { userId: null })).value;
    assert.deepEqual(rules.map((r) => [r.app_name, r.exe_path, Boolean(r.trigger_enabled)]), [['sketchpad', fixture.program, true]]);

    // Feedback: the empty form marks its title; a full one reaches the stand-in as linux.
    await selectTab(dashboard, 'Help');
    const form = dashboard.locator('.prefs-feedback');
    await form.getByRole('button', { name: 'Report bug' }).click();
    await form.getByRole('status').filter({ hasText: 'Give it a short title.' }).waitFor();
    assert.equal(await form.getByLabel('Title').getAttribute('aria-invalid'), 'true');
    assert.equal(await dashboard.evaluate(() => document.activeElement?.closest('label')?.textContent?.startsWith('Title')), true);
    await form.getByLabel('Title').fill('Timer stops at midnight');
    await form.getByLabel('Description').fill('short');
    await form.getByRole('button', { name: 'Report bug' }).click();
    await form.getByRole('status').filter({ hasText: 'Say a little more, at least ten characters.' }).waitFor();
    await form.getByLabel('Description').fill('The timer stopped at 00:00 while I was still working.');
    await form.getByLabel('Name').fill('Settings Tester');
    assert.equal(await form.getByLabel('Email').inputValue(), user.email);
    await form.getByRole('button', { name: 'Report bug' }).click();
    await form.getByRole('status').filter({ hasText: 'Sent. It appears on the board once it has been reviewed.' }).waitFor();
    assert.equal(await form.getByLabel('Title').inputValue(), '');
    const reports = await dev('feedback', {}, { method: 'GET' });
    const mine = reports.find((r) => r.title === 'Timer stops at midnight' && r.email === user.email);
    assert.ok(mine, 'the report reached the stand-in');
    assert.equal(mine.platform, 'linux');
    assert.equal(mine.board, 'bugs');
    assert.match(mine.body, /\n\nZendaro \d+\.\d+\.\d+\S* · Linux$/);

    // Every tab, light and dark.
    for (const theme of ['light', 'dark']) {
      await selectTab(dashboard, 'Appearance');
      await dashboard.getByRole('radio', { name: theme === 'light' ? 'Light' : 'Dark' }).click();
      await dashboard.waitForFunction((want) => document.documentElement.dataset.theme === want, theme);
      await dashboard.waitForTimeout(450);
      for (const label of TABS) {
        await selectTab(dashboard, label);
        await shot(dashboard, `settings-${label.toLowerCase()}-${theme}`);
      }
      // The parts below the first screen of two tabs.
      await selectTab(dashboard, 'Widget');
      await scrollToSection(dashboard, 'moments');
      await shot(dashboard, `settings-widget-moments-${theme}`);
      await selectTab(dashboard, 'Help');
      await scrollToSection(dashboard, 'feedback');
      await shot(dashboard, `settings-help-feedback-${theme}`);
    }
  }, { hostEnv: { PATH: `${fixture.bin}:${process.env.PATH}` } });
});

test('Sign out in the Account tab asks first; confirmed, the dashboard closes, the widget is put away and main shows sign-in', async (t) => {
  await withApp(t, async (app) => {
    const { control, pages } = app;
    const main = pages.get('main');
    const { user } = await signedInMain(control, main, { prefix: 'settings' });
    // With this device's onboarding and this build's notice done, main starts on the tracking
    // screen, where the tray shows the widget.
    for (const [cmd, args] of [
      ['save_onboarding_response', { questionKey: 'name', value: 'Ana' }],
      ['mark_onboarding_complete', {}],
      ['save_privacy_consent', { version: CONSENT_VERSION, textHash: 'sha256:e2e' }],
    ]) {
      const reply = await invokeIn(main, cmd, args);
      assert.equal(reply.ok, true, `${cmd}: ${reply.error}`);
    }
    await main.reload();
    await routedTo(main, 'tracking');
    await main.waitForFunction(() => window.__e2e.wire.sent.some((m) => m.kind === 'listen' && m.event === 'tray:show-widget'));
    await control.op('tray.click', { item: 'tray_show_widget' });
    await app.windowPage('mini');
    const dashboard = await openDashboard(app);
    await openSettings(dashboard);
    await selectTab(dashboard, 'Account');
    await dashboard.locator('.prefs-account', { hasText: user.email }).waitFor();
    // Each "Planned" chip's text sits on the centre line of its row's button text.
    const offsets = await dashboard.locator('.prefs-row-control:has(.prefs-chip)').evaluateAll((controls) => controls.map((control) => {
      const middle = (node) => {
        const range = document.createRange();
        range.selectNodeContents(node);
        const { top, bottom } = range.getBoundingClientRect();
        return (top + bottom) / 2;
      };
      return Math.abs(middle(control.querySelector('.prefs-chip')) - middle(control.querySelector('button')));
    }));
    assert.equal(offsets.length, 2, 'two rows with a Planned chip');
    for (const offset of offsets) assert.ok(offset <= 1, `a Planned chip's text is ${offset}px off its button's centre line`);

    await dashboard.getByRole('button', { name: 'Sign out', exact: true }).click();
    const question = dashboard.locator('dialog.prefs-confirm[open]');
    await question.getByRole('heading', { name: 'Sign out of Zendaro?' }).waitFor();
    await question.getByText(`You can sign back in any time with ${user.email}.`).waitFor();
    await shot(dashboard, 'settings-account-sign-out-question');
    await question.getByRole('button', { name: 'Cancel' }).click();
    await dashboard.locator('dialog.prefs-confirm').waitFor({ state: 'detached' });
    assert.equal(await dashboard.evaluate(() => document.querySelector('dialog.nl-settings')?.open), true, 'Cancel kept Settings open');
    assert.equal((await invokeIn(main, 'get_current_user')).value.auth_user_id, user.id);

    // The widget's window is kept for next time; signing out puts it away.
    const widgetShown = async () => (await control.op('windows.dump')).some((w) => w.label === 'mini' && w.visible);
    await waitUntil(widgetShown, 'the widget shown before signing out');
    await dashboard.getByRole('button', { name: 'Sign out', exact: true }).click();
    await dashboard.locator('dialog.prefs-confirm[open]').getByRole('button', { name: 'Sign out' }).click();
    await control.waitFor((n) => n.kind === 'window-closed' && n.label === 'dashboard');
    await waitUntil(async () => !(await widgetShown()), 'the widget put away');
    await main.waitForFunction(
      (screens) => screens.includes(document.querySelector('.startup-root[data-gate="resolved"]')?.getAttribute('data-screen')),
      SIGN_IN_SCREENS,
      { timeout: DEADLINE_MS },
    );
  });
});

test('a switch and the default rate "1.234,56" outlive a restart of the app on the same data folder', async (t) => {
  const home = tempHome();
  t.after(() => rmSync(home.base, { recursive: true, force: true }));
  let user;
  let crash;
  await withApp(t, async (app) => {
    const main = app.pages.get('main');
    // Onboarded on the account itself, with its answer: the second start's restore pulls the
    // account's profile, which would otherwise say the onboarding is not done.
    user = await newUser('settings');
    await onboardedElsewhere(user);
    await signedInMain(app.control, main, { user });
    const dashboard = await openDashboard(app);
    await openSettings(dashboard);
    await selectTab(dashboard, 'General');
    crash = await flipAndSave(dashboard, 'Crash reports');
    await selectTab(dashboard, 'Workspace');
    const rate = dashboard.getByLabel('Default hourly rate');
    await rate.fill('1.234,56');
    await rate.press('Enter');
    await waitUntil(async () => (await invokeIn(main, 'get_current_user')).value.default_hourly_rate === 1234.56, 'the stored rate');
    assert.equal(await rate.inputValue(), '1234.56');
  }, { home });

  await withApp(t, async (app) => {
    const main = app.pages.get('main');
    await signedInMain(app.control, main, { user, onboard: false });
    const dashboard = await openDashboard(app);
    await openSettings(dashboard);
    await selectTab(dashboard, 'General');
    assert.equal(await switchState(dashboard, 'Crash reports'), crash);
    await selectTab(dashboard, 'Workspace');
    assert.equal(await dashboard.getByLabel('Default hourly rate').inputValue(), '1234.56');
    const stored = (await invokeIn(main, 'get_current_user')).value;
    assert.equal(String(stored.crash_reporting), crash);
    assert.equal(stored.default_hourly_rate, 1234.56);
  }, { home });
});

test('Workspace: the owner renames it; demoted, a rename opened before is refused and Rename is disabled after a reopen', async (t) => {
  await withApp(t, async (app) => {
    const { user } = await signedInMain(app.control, app.pages.get('main'), { prefix: 'settings' });
    const membership = await user.client.from('org_members').select('org_id').eq('user_id', user.id).limit(1);
    const orgId = membership.data[0].org_id;
    const storedName = async () => (await user.client.from('orgs').select('name').eq('id', orgId)).data[0].name;
    const dashboard = await openDashboard(app);
    await openSettings(dashboard);
    await selectTab(dashboard, 'Workspace');
    const section = dashboard.locator('[data-section="workspace"]');
    const rename = section.getByRole('button', { name: 'Rename' });
    await waitUntil(() => rename.isEnabled(), 'Rename enabled for the owner');

    await rename.click();
    await section.getByLabel('Workspace name').fill('  Studio North ');
    await section.getByRole('button', { name: 'Save' }).click();
    await section.getByText('Studio North', { exact: true }).waitFor();
    assert.equal(await storedName(), 'Studio North');

    // Opened while still the owner, saved once demoted: the stand-in refuses it.
    await rename.click();
    await section.getByLabel('Workspace name').fill('Mine now');
    await dev('org-members', { org_id: orgId, user_id: user.id, role: 'member' });
    await section.getByRole('button', { name: 'Save' }).click();
    await section.getByRole('alert').filter({ hasText: 'Only an owner or admin can rename it.' }).waitFor();
    assert.equal(await section.getByLabel('Workspace name').inputValue(), 'Mine now');
    assert.equal(await storedName(), 'Studio North');
    await section.getByRole('button', { name: 'Cancel' }).click();
    await section.getByText('Studio North', { exact: true }).waitFor();

    await closeSettings(dashboard);
    await openSettings(dashboard);
    await selectTab(dashboard, 'Workspace');
    await section.getByText('Only an owner or admin can rename it', { exact: true }).waitFor();
    assert.equal(await rename.isDisabled(), true);
    assert.equal(await dashboard.locator('.prefs-row', { hasText: 'Your role' }).locator('.prefs-value').textContent(), 'Member');
    await shot(dashboard, 'settings-workspace-member-light');
  });
});

test('Feedback: five reports in an hour reach the stand-in; the sixth from the device shows the limit text', async (t) => {
  await withApp(t, async (app) => {
    const { user } = await signedInMain(app.control, app.pages.get('main'), { prefix: 'settings' });
    const dashboard = await openDashboard(app);
    await openSettings(dashboard);
    await selectTab(dashboard, 'Help');
    const form = dashboard.locator('.prefs-feedback');
    const send = async (n) => {
      await form.getByLabel('Title').fill(`Report ${n}`);
      await form.getByLabel('Description').fill(`Report number ${n}, long enough to send.`);
      await form.getByRole('button', { name: 'Report bug' }).click();
    };
    for (let n = 1; n <= 5; n += 1) {
      await send(n);
      await waitUntil(async () => (await form.getByLabel('Title').inputValue()) === '', `report ${n} sent`);
    }
    await send(6);
    await form.getByRole('status').filter({ hasText: 'Too many reports for now. Try again in an hour.' }).waitFor();
    assert.equal(await form.getByLabel('Title').inputValue(), 'Report 6', 'a refused report keeps its draft');
    // The panel alone scrolls, so the limit text sits mid-panel under the draft it kept.
    await form.getByRole('status').evaluate((node) => {
      const panel = node.closest('.prefs-panel');
      panel.scrollTop += node.getBoundingClientRect().top - panel.getBoundingClientRect().top - 240;
    });
    await shot(dashboard, 'settings-help-feedback-limit-light');
    const mine = (await dev('feedback', {}, { method: 'GET' })).filter((r) => r.email === user.email);
    assert.deepEqual(mine.map((r) => r.title).sort(), ['Report 1', 'Report 2', 'Report 3', 'Report 4', 'Report 5']);
    assert.equal(new Set(mine.map((r) => r.device_id)).size, 1, 'one device id for all five');
  });
});
