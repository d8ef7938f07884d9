// The Debug Overlay tab of Diagnostics in the real dashboard: test notifications reach the desktop
// and the log, today's hosted entries are the signed-in account's only (asked by main, with the
// owner filter from its own session), a push/pull run in main shows its summary, and the unlink
// runs in main so the token goes with the link. The dashboard itself makes no hosted request.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { test } from 'node:test';
import { CONSENT_VERSION, answerIn, invokeIn, openDashboard, paletteCommand, routedTo, shot, signedInMain, waitUntil, withApp, withDarkTheme } from '../harness.js';

const TABS = ['⏱️ Tracking', '🔔 Notifications', '🗄️ Database', '☁️ Sync'];
const hostedBase = () => new URL(process.env.ZENDARO_HOSTED_URL).origin;

async function hostedEntry(user, startMs, note) {
  const start = new Date(startMs).toISOString();
  const row = {
    id: randomUUID(), user_id: user.id, entry_type: 'work', date_local: start.slice(0, 10), start_time: start,
    end_time: new Date(startMs + 247_000).toISOString(), duration: 247, productive_time: 200, idle_time: 47, break_time: 0,
    is_active: false, context_switches_count: 2, note,
  };
  const { error } = await user.client.from('time_entries').insert(row);
  assert.equal(error, null, JSON.stringify(error));
  return row.id;
}

const posted = async (control, title) => (await control.op('notifications.list')).filter((n) => n.title === title);
const overlay = (dashboard) => dashboard.getByRole('region', { name: 'Debug overlay' });
const overlayTab = (dashboard, name) => overlay(dashboard).getByRole('tab', { name }).click();

test('the debug overlay fires notifications, lists only the signed-in account\'s hosted entries, syncs and unlinks through main', async (t) => {
  await withApp(t, async (app) => {
    const { control } = app;
    const main = app.pages.get('main');
    const { newUser } = await import('../../../hosted/tests/helpers.mjs');
    const other = await newUser('debug-overlay-other');
    const { user } = await signedInMain(control, main, { prefix: 'debug-overlay' });
    await answerIn(main, 'save_privacy_consent', { version: CONSENT_VERSION, textHash: 'sha256:e2e' });
    await answerIn(main, 'save_onboarding_response', { questionKey: 'work-style', value: { style: 'deep' } });
    await answerIn(main, 'mark_onboarding_complete');
    // The start-up routing ran before the account was complete here: it routes again on a reload.
    await main.reload();
    await routedTo(main, 'tracking');
    // Today in UTC, an hour before now or at midnight when that is yesterday.
    const since = Math.max(Date.now() - 3_600_000, Date.parse(new Date().toISOString().slice(0, 10)));
    const mine = await hostedEntry(user, since, 'mine');
    const theirs = await hostedEntry(other, since, 'theirs');

    const dashboard = await openDashboard(app);
    await dashboard.evaluate(() => window.localStorage.setItem('candle:devTools', '1'));
    await dashboard.reload();
    await dashboard.locator('#navigation').waitFor();
    const mainAsked = [];
    const dashboardAsked = [];
    main.on('request', (request) => mainAsked.push(request.url()));
    dashboard.on('request', (request) => dashboardAsked.push(request.url()));
    await paletteCommand(dashboard, 'Diagnostics');
    await dashboard.getByRole('tab', { name: 'Debug Overlay' }).click();
    await overlay(dashboard).getByText('DEBUG', { exact: true }).waitFor();

    // Notifications: a simple one reaches the desktop and the log; the progress one runs to its end.
    await overlayTab(dashboard, '🔔 Notifications');
    await dashboard.getByRole('button', { name: '✅ Success' }).click();
    const [success] = await waitUntil(async () => {
      const list = await posted(control, 'Success!');
      return list.length ? list : null;
    }, 'the success notification');
    assert.equal(success.body, 'Operation completed successfully');
    await dashboard.getByLabel('Notification log').locator('li', { hasText: 'Success!' }).first().waitFor();
    await dashboard.getByText(/^Last ID: .{1,20}\.\.\.$/).waitFor();
    await dashboard.getByRole('button', { name: '📊 Progress' }).click();
    await dashboard.getByText('Progress: 10%').waitFor();
    // Another tab meanwhile: the run goes on.
    await overlayTab(dashboard, '⏱️ Tracking');
    const [complete] = await waitUntil(async () => {
      const list = await posted(control, 'Sync Complete');
      return list.length ? list : null;
    }, 'the progress run\'s end', 15_000);
    assert.equal(complete.body, 'All data synced successfully!');
    await overlayTab(dashboard, '🔔 Notifications');
    await dashboard.getByText('Progress: 100%').waitFor();

    // The cloud list: the account's own row only, asked by main with its session user's id.
    await overlayTab(dashboard, '🗄️ Database');
    await dashboard.getByRole('button', { name: '☁️ Cloud' }).click();
    const cloud = dashboard.getByRole('list', { name: 'Cloud entries' });
    await cloud.locator(`[data-entry-id="${mine}"]`).waitFor();
    assert.deepEqual(await cloud.locator('[data-entry-id]').evaluateAll((cards) => cards.map((c) => c.dataset.entryId)), [mine]);
    assert.equal(await cloud.locator(`[data-entry-id="${theirs}"]`).count(), 0);
    await cloud.getByText('4m 7s').first().waitFor();
    const query = mainAsked.find((url) => url.includes('/rest/v1/time_entries?') && url.includes('start_time=gte.'));
    assert.ok(query, 'main asked the hosted table');
    assert.ok(new URL(query).searchParams.get('user_id') === `eq.${user.id}`, query);

    // Sync: ready, and a run in main answers its pull summary.
    await overlayTab(dashboard, '☁️ Sync');
    await dashboard.getByText('Signed in and ready for push/pull sync.').waitFor();
    await dashboard.getByRole('button', { name: 'Run push/pull sync' }).click();
    const message = dashboard.locator('.dbo-message');
    await message.filter({ hasText: /^(Pulled \d+ changes, skipped \d+, deleted \d+\.|Sync cycle finished\. No cloud pull was needed\.)$/ }).waitFor({ timeout: 30_000 });
    const summary = (await message.textContent()).trim();
    assert.match(summary, /^Pulled \d+ changes, skipped \d+, deleted \d+\.$/);
    await waitUntil(async () => (await posted(control, 'Sync Complete')).some((n) => n.body === summary), 'the sync notification');
    assert.notEqual(await dashboard.getByRole('region', { name: 'Sync Status' }).locator('dd').first().textContent(), 'unknown');

    // Each tab in both themes, for the developer to look at.
    const shootTabs = async (theme) => {
      for (const name of TABS) {
        await overlayTab(dashboard, name);
        await shot(dashboard, `debug-overlay-${TABS.indexOf(name)}-${theme}`, { heading: 'Diagnostics', settleMs: 200 });
      }
    };
    await shootTabs('light');
    await withDarkTheme(main, () => shootTabs('dark'));

    // Unlink in main: the profile's link and the stored token both go.
    await overlayTab(dashboard, '🗄️ Database');
    await dashboard.getByRole('button', { name: '🔓 Unlink cloud account (dev)' }).click();
    const [unlinked] = await waitUntil(async () => {
      const list = await posted(control, 'Unlinked');
      return list.length ? list : null;
    }, 'the unlink notification');
    assert.equal(unlinked.body, 'Device unlinked from cloud account. Restart to re-run auth.');
    assert.equal((await posted(control, 'Unlink Failed')).length, 0);
    const held = await control.op('keychain.get');
    assert.equal(held && typeof held === 'object' ? held.token ?? null : held ?? null, null);
    const profile = await invokeIn(main, 'get_current_user');
    assert.equal(profile.ok, true);
    assert.equal(profile.value.auth_user_id ?? null, null);

    const origin = hostedBase();
    assert.deepEqual(dashboardAsked.filter((url) => url.startsWith(origin)), [], 'no hosted request from the dashboard');
    assert.deepEqual(app.problemsOf(dashboard).errors, []);
  });
});
