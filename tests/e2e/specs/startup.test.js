// The main window's start-up routing against the hosted stand-in: the welcome screen of a fresh
// data folder, an onboarded account on the tracking popup (also offline), the offline notice of an
// account this device has never seen, a revoked token, and the tray following the screen.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { join } from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  CONSENT_VERSION, DEADLINE_MS, FIXTURE_PASSWORD as PASSWORD, invokeIn, routedTo, shot, signInAccount, sql, waitUntil,
  withApp,
} from '../harness.js';
import { newUser } from '../../../hosted/tests/helpers.mjs';

const AUTH_ROUTE = '**/auth/v1/**';
const fixed = ['Open Zendaro', 'Open dashboard', 'Show widget', '-', 'Quit Zendaro'];

const shown = (dump) => dump.items.map((item) => (item.separator ? '-' : item.text));
const screenOf = (page) => page.locator('.startup-root').getAttribute('data-screen');

// A refresh token as a past run of the app would have left it in the keychain.
const refreshTokenOf = async (email) => (await signInAccount(email)).session.refresh_token;

async function signInOnTheDoor(main, email) {
  await main.locator('[data-auth-step="door"]').waitFor();
  await main.getByRole('button', { name: 'Continue with email' }).click();
  await main.locator('[data-auth-step="signin"]').waitFor();
  await main.getByLabel('Email address').fill(email);
  await main.getByLabel('Password', { exact: true }).fill(PASSWORD);
  await main.getByRole('button', { name: 'Sign in', exact: true }).click();
}

const trayHasTracking = async (control) => !shown(await control.op('tray.dump')).every((text) => fixed.includes(text));

test('a fresh data folder opens on the welcome screen', async (t) => {
  await withApp(t, async ({ control, pages }) => {
    const main = pages.get('main');
    await routedTo(main, 'hook-0-0');
    await main.locator('[data-auth-step="door"]').waitFor();
    assert.equal(await main.locator('.startup-root').getAttribute('data-reconsent'), 'false');
    assert.deepEqual(shown(await control.op('tray.dump')), fixed);
    const progress = await invokeIn(main, 'load_onboarding_progress');
    assert.equal(progress.ok, true);
    assert.equal(progress.value.current_screen, 'hook-0-0');
    await shot(main, 'startup-welcome');
  });
});

test('an account onboarded elsewhere signs in to the popup, keeps its answers, and starts there offline', async (t) => {
  const user = await newUser('onboarded');
  const answers = { v4: { version: 4, step: 'done', answers: { name: 'Ana' } }, role: 'designer' };
  const { error } = await user.client.from('profiles').upsert({ auth_user_id: user.id, email: user.email, onboarding_completed: true, onboarding_data: answers });
  assert.equal(error, null);
  await withApp(t, async ({ host, control, pages }) => {
    const main = pages.get('main');
    const refreshed = [];
    let pulled = false;
    main.on('console', (message) => {
      const text = message.text();
      if (text.startsWith('[USER_CONTEXT] Profile refreshed from cross-window broadcast')) refreshed.push(text);
      if (text.startsWith('[SYNC_PULL] Pulled remote changes (startup)')) pulled = true;
    });
    await signInOnTheDoor(main, user.email);
    await routedTo(main, 'tracking');
    // The answers came down from the account and are on this device now.
    const progress = (await invokeIn(main, 'load_onboarding_progress')).value;
    assert.equal(progress.completed, true);
    assert.deepEqual(progress.responses.map((r) => r.question_key).sort(), ['role', 'v4']);
    assert.deepEqual(progress.responses.find((r) => r.question_key === 'v4').response_value, answers.v4);

    // No agreement to this build's notice on this device yet: re-consent, and no tracking in the tray.
    await main.waitForFunction(() => document.querySelector('.startup-root')?.getAttribute('data-reconsent') === 'true');
    assert.deepEqual(shown(await control.op('tray.dump')), fixed);
    const dataDb = join(host.base, 'data', 'Zendaro', 'profiles', user.id, 'data.db');
    sql(dataDb, `INSERT INTO privacy_consents_local (id, user_id, policy_version, accepted_at, consent_text_hash)
      VALUES ('${randomUUID()}', '${user.id}', '${CONSENT_VERSION}', '2026-10-01T00:00:00+00:00', 'sha256:e2e');`);

    pulled = false;
    await main.reload();
    await routedTo(main, 'tracking');
    await main.getByRole('button', { name: 'Open dashboard' }).waitFor();
    assert.equal(await main.locator('.startup-root').getAttribute('data-reconsent'), 'false');
    await waitUntil(() => trayHasTracking(control), 'the tray’s tracking items');
    const status = await waitUntil(async () => {
      const reply = await invokeIn(main, 'get_global_shortcut_status');
      return reply.ok && reply.value.wanted ? reply.value : null;
    }, 'the shortcut wanted');
    assert.equal(status.acceleratorLabel, 'Ctrl+Alt+Shift+L');
    await shot(main, 'startup-tracking');

    // A "profile" broadcast from another window re-reads main's profile once. Main's own first
    // profile writes (the defaults it stores at start, and what its start-up pull brings) broadcast
    // too, and a loaded machine makes them late: count from after that pull, at a moment with no
    // re-read for 600 ms.
    await waitUntil(() => pulled, 'the start-up pull');
    await waitUntil(async () => {
      refreshed.length = 0;
      await new Promise((r) => setTimeout(r, 600));
      return refreshed.length === 0;
    }, 'main\'s own profile writes settled');
    await main.evaluate(() => window.__e2e.emit('zendaro:data-changed', null, { kind: 'profile' }));
    await waitUntil(() => refreshed.length > 0, 'the profile re-read');
    await new Promise((r) => setTimeout(r, 600));
    assert.equal(refreshed.length, 1);

    // Cut off from the backend, the linked, onboarded device still opens the popup.
    await main.route(AUTH_ROUTE, (route) => route.abort('internetdisconnected'));
    await main.reload();
    await routedTo(main, 'tracking');
    await main.getByRole('button', { name: 'Open dashboard' }).waitFor();
    await main.unroute(AUTH_ROUTE);

    // Signed out from another window: the sign-in screen, with no tracking in the tray and no shortcut.
    await main.evaluate(() => window.__e2e.emit('auth:request-signout', 'main', null));
    await routedTo(main, 'authentication-0-0');
    await waitUntil(async () => !(await trayHasTracking(control)), 'the tray without tracking');
    const after = (await invokeIn(main, 'get_global_shortcut_status')).value;
    assert.equal(after.wanted, false);
  });
});

test('an account this device has never seen, started offline, shows the offline notice until it can connect', async (t) => {
  const user = await newUser('offline');
  const token = await refreshTokenOf(user.email);
  await withApp(t, async ({ control, pages }) => {
    const main = pages.get('main');
    await control.op('keychain.set', { token });
    await main.route(AUTH_ROUTE, (route) => route.abort('internetdisconnected'));
    await main.reload();
    await main.locator('.connect-required .system-screen').waitFor();
    assert.equal(await main.getByRole('heading', { level: 1 }).textContent(), 'You’re offline.');
    await main.getByText('Zendaro needs a quick connection to confirm your account. Your time on this device is safe.').waitFor();
    assert.deepEqual(shown(await control.op('tray.dump')), fixed);
    // The notice stands alone: no tracking screen behind it, and the widget stays closed.
    await sleep(2500);
    assert.notEqual(await screenOf(main), 'tracking');
    assert.deepEqual((await control.op('windows.dump')).map((w) => w.label), ['main']);
    await shot(main, 'startup-offline');

    await main.unroute(AUTH_ROUTE);
    await main.getByRole('button', { name: 'Try again' }).click();
    await main.locator('.connect-required').waitFor({ state: 'detached' });
    await main.waitForFunction(() => {
      const screen = document.querySelector('.startup-root')?.getAttribute('data-screen');
      return screen && !['tracking', 'hook-0-0', 'authentication-0-0', 'cloud-account-0-1'].includes(screen);
    }, null, { timeout: DEADLINE_MS });
    // The journey's screens load after the route is set.
    await main.locator('[data-slot="onboarding"]').waitFor();
    assert.equal(await main.locator('[data-slot="onboarding"]').count(), 1);
  });
});

test('a token revoked on the backend leads to sign-in', async (t) => {
  const user = await newUser('revoked');
  const { client, session } = await signInAccount(user.email);
  assert.equal((await client.auth.signOut({ scope: 'global' })).error, null);
  await withApp(t, async ({ control, pages }) => {
    const main = pages.get('main');
    // The first start settles on the hook and stores that it ran; a reload before that would be a
    // first start again.
    await routedTo(main, 'hook-0-0');
    await control.op('keychain.set', { token: session.refresh_token });
    await main.reload();
    await routedTo(main, 'authentication-0-0');
    await main.locator('[data-auth-step]').waitFor();
    assert.equal(await screenOf(main), 'authentication-0-0');
  });
});
