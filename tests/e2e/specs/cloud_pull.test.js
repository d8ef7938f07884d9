// What another device writes reaches the open pages through main's sync loop: a project written by
// a Node client of the account shows on the Projects page after one loop tick, its rename on the
// next, without a reload; Settings reads the sync queue; a fresh data folder's start-up restore
// brings the project into its store.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { join } from 'node:path';
import { test } from 'node:test';
import { diagnosticsQueue, installClock, onboardedElsewhere, sql, openDashboard, routedTo, runClock, shot, signedInMain, waitUntil, withApp } from '../harness.js';

const LOOP_MS = 45_000;
const waitRoute = (page, route) => page.waitForFunction((r) => document.querySelector('.nl-shell')?.getAttribute('data-route') === r, route);
const projectButton = (dashboard, name) => dashboard.getByRole('list', { name: 'Projects' }).getByRole('button', { name: `Open ${name}`, exact: true });

// Counts main's finished calls of a pull function, to know a loop step has run to its end.
function countPulls(main, fn) {
  const seen = { count: 0 };
  main.on('requestfinished', (request) => {
    if (request.url().includes(`/rest/v1/rpc/${fn}`)) seen.count += 1;
  });
  return seen;
}

async function hostedWrite(client, row) {
  const { error } = await client.from('projects').upsert([row], { onConflict: 'id' });
  assert.equal(error, null, JSON.stringify(error));
}


test('a project from another device shows on the open Projects page after a loop tick, its rename on the next; Settings reads the queue; a fresh folder restores it', async (t) => {
  let account;
  const id = randomUUID();
  await withApp(t, async (app) => {
    const main = app.pages.get('main');
    await installClock(app);
    const profilePulls = countPulls(main, 'pull_profiles');
    let loopStarted = false;
    main.on('console', (message) => {
      if (message.text().startsWith('[SYNC_PULL] Pulled remote changes (startup)')) loopStarted = true;
    });
    const { newUser } = await import('../../../hosted/tests/helpers.mjs');
    account = await newUser('cloud-pull');
    const user = account;
    // Onboarded on another device: its hosted profile and journey's answer, brought by the restore.
    await onboardedElsewhere(user);
    await signedInMain(app.control, main, { user, onboard: false });
    // Routed again now that the profile is onboarded: the popup, and the loop 3 s after it.
    await main.reload();
    await routedTo(main, 'tracking');
    const dashboard = await openDashboard(app, { page: 'projects' });
    await waitRoute(dashboard, 'projects');
    // The loop's first step (3 s after the popup is ready) has pulled.
    await waitUntil(() => loopStarted, 'the loop\'s first pull');
    await dashboard.getByRole('button', { name: 'New project' }).waitFor();

    await hostedWrite(user.client, { id, user_id: user.id, name: 'Nebula', color: '#3366ff', updated_at: new Date().toISOString() });
    await shot(dashboard, 'cloud-pull-before-tick', { settleMs: 300 });
    assert.equal(await projectButton(dashboard, 'Nebula').count(), 0);
    const beforeTick = profilePulls.count;
    await runClock(main, LOOP_MS);
    await waitUntil(() => profilePulls.count > beforeTick, 'the tick\'s pull');
    await projectButton(dashboard, 'Nebula').waitFor();
    await shot(dashboard, 'cloud-pull-after-tick', { settleMs: 300 });

    await hostedWrite(user.client, { id, user_id: user.id, name: 'Nebula Prime', color: '#3366ff', updated_at: new Date(Date.now() + 1000).toISOString() });
    await runClock(main, LOOP_MS);
    await projectButton(dashboard, 'Nebula Prime').waitFor();
    assert.equal(await projectButton(dashboard, 'Nebula').count(), 0);

    assert.equal(await diagnosticsQueue(dashboard), '0 pending');
    // Renamed here while the stand-in is out of reach and before any tick: one event waits.
    await main.route('**/rest/v1/**', (route) => route.abort('connectionrefused'));
    await projectButton(dashboard, 'Nebula Prime').click();
    await dashboard.getByRole('button', { name: /Edit/ }).click();
    await dashboard.getByRole('textbox', { name: /Name/ }).fill('Nebula Local');
    await dashboard.getByRole('button', { name: 'Save changes' }).click();
    await dashboard.locator('.toast', { hasText: 'Nebula Local saved.' }).waitFor();
    assert.equal(await diagnosticsQueue(dashboard), '1 pending');
  });

  // Another device's first start: a fresh data folder signed in to the same account. Its start-up
  // restore brings the project into the profile's store.
  await withApp(t, async (app) => {
    const main = app.pages.get('main');
    await signedInMain(app.control, main, { user: account, onboard: false });
    const dataDb = join(app.host.base, 'data', 'Zendaro', 'profiles', account.id, 'data.db');
    await waitUntil(() => sql(dataDb, `SELECT name FROM projects WHERE id = '${id}';`) === 'Nebula Prime', 'the restored project');
  });
});
