// Local changes on the Projects page reach the stand-in through the push that ends main's restore:
// a project typed in and renamed, then deleted (the hosted row keeps the local delete's own time),
// and changes made while the backend is unreachable wait in the outbox, uncounted, for the next run.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { openDashboard, shot, signedInMain, sql, waitUntil, withApp } from '../harness.js';

const toast = (page, text) => page.locator('.toast', { hasText: text }).waitFor();
const waitRoute = (page, route) => page.waitForFunction((r) => document.querySelector('.nl-shell')?.getAttribute('data-route') === r, route);

async function hostedProject(client, name) {
  const { data, error } = await client.from('projects').select('id, name, deleted, updated_at').eq('name', name);
  assert.equal(error, null, JSON.stringify(error));
  return data[0] ?? null;
}

async function createProject(dashboard, name) {
  await dashboard.getByRole('tab', { name: /^Projects/ }).click();
  await dashboard.getByRole('button', { name: 'New project' }).click();
  await dashboard.getByRole('textbox', { name: /Name/ }).fill(name);
  await dashboard.getByRole('textbox', { name: /Name/ }).press('Enter');
  await toast(dashboard, `${name} created.`);
}

test('a project typed, renamed and deleted on the Projects page reaches the stand-in after each restore; offline changes wait uncounted', async (t) => {
  await withApp(t, async (app) => {
    const { control, host } = app;
    const main = app.pages.get('main');
    const { user } = await signedInMain(control, main, { prefix: 'cloud-push' });
    const dataDb = join(host.base, 'data', 'Zendaro', 'profiles', user.id, 'data.db');
    const dashboard = await openDashboard(app, { page: 'projects' });
    await waitRoute(dashboard, 'projects');

    await createProject(dashboard, 'Orbit');
    await dashboard.getByRole('list', { name: 'Projects' }).getByRole('button', { name: 'Open Orbit' }).click();
    await dashboard.getByRole('button', { name: /Edit/ }).click();
    const nameField = dashboard.getByRole('textbox', { name: /Name/ });
    await nameField.fill('Orbit Prime');
    await dashboard.getByRole('button', { name: 'Save changes' }).click();
    await toast(dashboard, 'Orbit Prime saved.');
    const id = sql(dataDb, "SELECT id FROM projects WHERE name = 'Orbit Prime';");
    assert.ok(id);

    await main.reload();
    const pushed = await waitUntil(() => hostedProject(user.client, 'Orbit Prime'), 'the renamed project in the stand-in');
    assert.equal(pushed.id, id);
    assert.equal(pushed.deleted, false);
    assert.equal(await hostedProject(user.client, 'Orbit'), null);
    await waitUntil(() => sql(dataDb, `SELECT status FROM sync_outbox WHERE entity_type = 'project' AND entity_id = '${id}' ORDER BY created_at DESC LIMIT 1;`) === 'synced', 'the project events synced');

    // Deleted here: the hosted row is marked, stamped with the local delete's time.
    await dashboard.getByRole('button', { name: 'More project actions' }).click();
    await dashboard.getByRole('menuitem', { name: /^Delete project/ }).click();
    await dashboard.getByRole('button', { name: 'Delete', exact: true }).click();
    await toast(dashboard, 'Orbit Prime deleted.');
    const deletedAt = sql(dataDb, `SELECT deleted_at FROM sync_tombstones WHERE entity_type = 'project' AND entity_id = '${id}';`);
    assert.ok(deletedAt);
    await main.reload();
    const marked = await waitUntil(async () => {
      const row = await hostedProject(user.client, 'Orbit Prime');
      return row?.deleted ? row : null;
    }, 'the hosted project marked deleted');
    assert.equal(Date.parse(marked.updated_at), Date.parse(deletedAt), `${marked.updated_at} vs ${deletedAt}`);

    // The backend out of reach: the new project's event fails without a counted attempt.
    await main.route('**/rest/v1/**', (route) => route.abort('connectionrefused'));
    await createProject(dashboard, 'Comet');
    const comet = sql(dataDb, "SELECT id FROM projects WHERE name = 'Comet';");
    await main.reload();
    const offline = await waitUntil(() => {
      const row = sql(dataDb, `SELECT status, attempt_count, last_error FROM sync_outbox WHERE entity_id = '${comet}' ORDER BY created_at DESC LIMIT 1;`);
      return row.startsWith('failed|') ? row : null;
    }, 'the offline event failed');
    // A fresh page probes the clients table first, and that is the request that fails.
    assert.match(offline, /^failed\|0\|clients probe failed: .*fetch/i);
    assert.equal(await hostedProject(user.client, 'Comet'), null);
    await shot(dashboard, 'cloud-push-offline', { settleMs: 400 });

    // Failed without a counted attempt, the event comes back after the first back-off (5 minutes).
    await main.unroute('**/rest/v1/**');
    await control.op('clock.advance', { ms: 6 * 60_000 });
    await main.reload();
    await waitUntil(() => hostedProject(user.client, 'Comet'), 'the waiting project pushed once the backend answers');
    await waitUntil(() => sql(dataDb, `SELECT status FROM sync_outbox WHERE entity_id = '${comet}' ORDER BY created_at DESC LIMIT 1;`) === 'synced', 'the waiting event synced');
  });
});
