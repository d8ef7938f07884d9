// The dashboard window's shell in the real app: opened from the tray, driven by the main window's
// messages, its rail and palette, and its hosted calls answered by the main window's session.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { HOME_HEADING, openDashboard, shot, signedInMain, waitUntil, withApp } from '../harness.js';
import { url as hostedUrl } from '../../../hosted/tests/helpers.mjs';

const inPage = (page, fn, arg) => page.evaluate(fn, arg);
const eventsNamed = (page, name) => inPage(page, (n) => window.__e2e.events.filter((e) => e.event === n).map((e) => e.payload), name);

// Every request the dashboard page makes to the hosted backend, with its auth header.
function hostedRequests(page) {
  const seen = [];
  page.on('request', (request) => {
    if (!request.url().startsWith(hostedUrl)) return;
    seen.push({ url: request.url(), authorization: request.headers().authorization ?? null });
  });
  return seen;
}

// Asks main for one hosted op the way the dashboard's relay client does, on the test's socket.
async function relayCall(dashboard, op, args = {}) {
  return dashboard.evaluate(async ([o, a]) => {
    await window.__e2e.listen('zendaro:hosted-reply');
    const id = `e2e-${Math.random().toString(36).slice(2)}`;
    await window.__e2e.emit('zendaro:hosted-request', 'main', { id, op: o, args: a, from: 'dashboard' });
    for (let i = 0; i < 300; i += 1) {
      const reply = window.__e2e.events.find((e) => e.event === 'zendaro:hosted-reply' && e.payload?.id === id);
      if (reply) return reply.payload;
      await new Promise((r) => setTimeout(r, 50));
    }
    return null;
  }, [op, args]);
}

test('from the tray the dashboard opens with its rail, follows main\'s routes and intents, and starts tracking through main', async (t) => {
  await withApp(t, async (app) => {
    const { control, pages } = app;
    const main = pages.get('main');
    await signedInMain(control, main, { prefix: 'dashboard' });
    for (const name of ['tracking:request-toggle', 'tracking:request-project-switch', 'dashboard:intent-ack']) await inPage(main, (n) => window.__e2e.listen(n), name);
    const dashboard = await openDashboard(app);
    const hosted = hostedRequests(dashboard);

    await shot(dashboard, 'dashboard-light-rail-expanded', { heading: HOME_HEADING });
    assert.equal(await dashboard.locator('.nl-topbar').getAttribute('class'), 'nl-topbar has-native-controls');
    await dashboard.getByRole('button', { name: 'Collapse navigation' }).click();
    await dashboard.getByRole('button', { name: 'Expand navigation' }).waitFor();
    await shot(dashboard, 'dashboard-light-rail-collapsed', { heading: HOME_HEADING });
    await dashboard.getByRole('button', { name: 'Dark theme' }).click();
    await dashboard.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
    await dashboard.waitForTimeout(450);
    await shot(dashboard, 'dashboard-dark-rail-collapsed', { heading: HOME_HEADING });
    await dashboard.getByRole('button', { name: 'Expand navigation' }).click();
    await shot(dashboard, 'dashboard-dark-rail-expanded', { heading: HOME_HEADING });
    await dashboard.getByRole('button', { name: 'Light theme' }).click();

    // The rail's start goes to main as a request, with a toast here.
    await dashboard.getByRole('button', { name: 'Start tracking' }).click();
    await waitUntil(async () => (await eventsNamed(main, 'tracking:request-toggle')).length === 1, 'the toggle request');
    assert.deepEqual(await eventsNamed(main, 'tracking:request-toggle'), [{ source: 'dashboard' }]);
    await dashboard.locator('.toast', { hasText: 'Tracking Unassigned' }).waitFor();

    // Main asks for Settings on a tab.
    await main.evaluate(() => window.__e2e.emit('dashboard:navigate', 'dashboard', '#/Settings/notifications/'));
    await dashboard.locator('dialog.nl-settings[open][data-tab="notifications"]').waitFor();
    await dashboard.keyboard.press('Control+K');
    await dashboard.waitForTimeout(200);
    assert.equal(await dashboard.locator('dialog.nl-palette').count(), 0, 'no palette over the Settings dialog');
    await dashboard.keyboard.press('Escape');
    await dashboard.locator('dialog.nl-settings[open]').waitFor({ state: 'detached' }).catch(() => undefined);
    await dashboard.waitForFunction(() => !document.querySelector('dialog.nl-settings')?.open);

    // One intent delivered twice: the drawer opens once, main hears one acknowledgement.
    const intent = { id: 'note-e2e-1', kind: 'note', page: 'calendar', expiresAt: Date.now() + 60000 };
    await main.evaluate((i) => window.__e2e.emit('dashboard:intent', 'dashboard', i), intent);
    await main.evaluate((i) => window.__e2e.emit('dashboard:intent', 'dashboard', i), intent);
    await dashboard.locator('dialog.nl-drawer[open]', { hasText: 'A note for today' }).waitFor();
    await waitUntil(async () => (await eventsNamed(main, 'dashboard:intent-ack')).length >= 1, 'the acknowledgement');
    await main.waitForTimeout(300);
    assert.deepEqual(await eventsNamed(main, 'dashboard:intent-ack'), [{ id: 'note-e2e-1' }]);
    assert.equal(await dashboard.locator('dialog.nl-drawer').count(), 1);
    assert.equal(await dashboard.locator('.nl-shell').getAttribute('data-route'), 'calendar');
    await dashboard.getByRole('button', { name: 'Close panel' }).click();
    await dashboard.locator('dialog.nl-drawer').waitFor({ state: 'detached' });

    // Ctrl+K, "rhythm", Enter.
    await dashboard.keyboard.press('Control+K');
    const field = dashboard.getByRole('combobox', { name: 'Search commands' });
    await field.waitFor();
    await shot(dashboard, 'dashboard-palette-open', { heading: 'Calendar' });
    await field.fill('rhythm');
    assert.deepEqual(await dashboard.getByRole('option').allTextContents(), ['Your rhythm']);
    await field.press('Enter');
    await dashboard.waitForFunction(() => document.querySelector('.nl-shell')?.getAttribute('data-route') === 'rhythm');
    await dashboard.locator('dialog.nl-palette').waitFor({ state: 'detached' });

    await dashboard.setViewportSize({ width: 740, height: 820 });
    await dashboard.waitForTimeout(300);
    await shot(dashboard, 'dashboard-740-wide', { heading: 'Your rhythm' });
    assert.equal(await dashboard.locator('#navigation').getAttribute('class'), 'nl-rail', 'a narrow window folds the rail');

    assert.deepEqual(hosted.filter((r) => r.url.includes('/auth/v1/')), [], 'the dashboard page called an auth endpoint');
  });
});

test('the dashboard\'s hosted calls answer as main\'s account while no token reaches its page; after sign-out: not signed in', async (t) => {
  await withApp(t, async (app) => {
    const { control, pages } = app;
    const main = pages.get('main');
    const { user } = await signedInMain(control, main, { prefix: 'dashboard' });
    const dashboard = await openDashboard(app);
    const hosted = hostedRequests(dashboard);

    const membership = await relayCall(dashboard, 'workspace.membership');
    assert.equal(membership.error, null, JSON.stringify(membership.error));
    assert.equal(membership.data.length, 1);
    assert.equal(membership.data[0].role, 'owner');
    const org = await relayCall(dashboard, 'workspace.org', { orgId: membership.data[0].org_id });
    assert.equal(org.error, null);
    assert.equal(org.data[0].id, membership.data[0].org_id);
    const monday = new Date();
    monday.setUTCDate(monday.getUTCDate() - ((monday.getUTCDay() + 6) % 7));
    const me = await relayCall(dashboard, 'leaderboard.me', { week: monday.toISOString().slice(0, 10) });
    assert.equal(me.error, null, JSON.stringify(me.error));
    assert.equal(typeof me.data, 'object');
    // The owner filter is main's: an id in args is refused, not used.
    const smuggled = await relayCall(dashboard, 'workspace.membership', { userId: user.id });
    assert.equal(smuggled.error.code, '22023');

    // The dashboard holds the user, never the session.
    const mirrored = await dashboard.evaluate(() => window.__e2e.wire.received.filter((m) => m.kind === 'event' && m.event === 'zendaro:auth-mirror').map((m) => m.payload));
    assert.ok(mirrored.length >= 1);
    assert.equal(mirrored.at(-1).user.id, user.id);
    const wire = JSON.stringify(await dashboard.evaluate(() => window.__e2e.wire));
    assert.ok(!/refresh_token|access_token/.test(wire), 'a token crossed into the dashboard page');
    assert.deepEqual(hosted, [], 'the dashboard page sent a request of its own to the hosted backend');

    // Signing out closes the dashboard; a dashboard page asking afterwards hears "not signed in".
    await dashboard.evaluate(() => window.__e2e.emit('auth:request-signout', 'main', null)).catch(() => undefined);
    await waitUntil(async () => {
      const held = await control.op('keychain.get');
      return held === null || (typeof held === 'object' && held.token == null);
    }, 'the keychain cleared');
    const later = await app.open('dashboard', 'index.html?view=dashboard');
    await later.waitForFunction(() => window.__e2e && window.__e2e.wire.url);
    const after = await relayCall(later, 'leaderboard.me', { week: monday.toISOString().slice(0, 10) });
    assert.deepEqual(after, { id: after.id, data: null, error: { code: '42501', message: 'not signed in' } });
  });
});
