// The sync outbox protocol over the bridge, as the push engine will call it (no screen shows the
// outbox yet): the seven commands answer with their keys; a project renamed on the Projects page
// is one pending event; a counted failure keeps it back until the test host's clock passes its
// back-off; the whole-account marks move every open event at once.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { answerIn, invokeIn, openDashboard, shot, signedInMain, waitUntil, withApp } from '../harness.js';

const EVENT_KEYS = ['id', 'entityType', 'entityId', 'operation', 'createdAt', 'attemptCount', 'lastError', 'payload'];
const STATE_KEYS = ['pending_count', 'deferred_count', 'failed_count', 'dead_count', 'oldest_pending_at'];
const EMPTY = { pending_count: 0, deferred_count: 0, failed_count: 0, dead_count: 0, oldest_pending_at: null };
const MINUTE_MS = 60_000;

// The commands take no userId: the owner is the active account.
const outbox = (main) => (cmd, args = {}) => answerIn(main, cmd, args);

async function status(call) {
  const state = await call('get_sync_outbox_status');
  assert.deepEqual(Object.keys(state), STATE_KEYS);
  return state;
}

// Signed in, main pulls and then pushes once for its restore, just after the sign-in returns; the
// case moves events itself only once that push has settled them.
async function signedInQuiet(app) {
  const main = app.pages.get('main');
  let pushed = false;
  main.on('console', (message) => {
    if (/^\[SYNC_PUSH\] (.*\(startup-post-restore\)|Sync failed)/.test(message.text())) pushed = true;
  });
  await signedInMain(app.control, main);
  await waitUntil(() => pushed, "the restore's push");
  return main;
}

async function projectRow(main, id) {
  const listed = await answerIn(main, 'get_projects_local', {}, { activeUser: true });
  return listed.find((row) => row.id === id);
}

test('a project renamed on the Projects page is one pending event; a counted failure holds it back for five minutes of the app clock', async (t) => {
  await withApp(t, async (app) => {
    const main = await signedInQuiet(app);
    const call = outbox(main);
    const project = await answerIn(main, 'create_project_local', { name: 'Field Notes' }, { activeUser: true });
    // What the sign-in, the onboarding and the new project queued counts as in the cloud.
    assert.equal(await call('mark_sync_snapshot_synced'), null);
    assert.deepEqual(await status(call), EMPTY);
    assert.deepEqual(await call('claim_sync_outbox_events'), []);
    assert.equal((await projectRow(main, project.id)).synced, 1);

    // The host's clock stands still: the rename comes a minute later, with a stamp of its own.
    await app.control.op('clock.advance', { ms: MINUTE_MS });
    const dashboard = await openDashboard(app, { page: 'projects' });
    await dashboard.getByRole('list', { name: 'Projects' }).getByRole('button', { name: 'Open Field Notes' }).click();
    await dashboard.getByRole('button', { name: /Edit/ }).click();
    const editor = dashboard.getByRole('dialog');
    const name = editor.getByRole('textbox', { name: /Name/ });
    await name.fill('');
    await name.pressSequentially('Field Notes 2026');
    await editor.getByRole('button', { name: 'Save changes' }).click();
    await dashboard.locator('.toast', { hasText: 'Field Notes 2026 saved.' }).waitFor();
    await dashboard.getByRole('heading', { name: 'Field Notes 2026' }).waitFor();
    await shot(dashboard, 'sync-outbox-renamed', { settleMs: 300 });
    const renamed = await waitUntil(async () => {
      const row = await projectRow(main, project.id);
      return row?.name === 'Field Notes 2026' ? row : null;
    }, 'the renamed project');
    assert.equal(renamed.synced, 0);

    // The rename re-arms the project's one event: pending, stamped with the row's own stamp.
    assert.deepEqual(await status(call), { ...EMPTY, pending_count: 1, oldest_pending_at: renamed.updated_at });
    const claimed = await call('claim_sync_outbox_events', { limit: 10 });
    assert.equal(claimed.length, 1);
    const [event] = claimed;
    assert.deepEqual(Object.keys(event), EVENT_KEYS);
    assert.match(event.id, /^[0-9a-f]{32}$/);
    assert.deepEqual({ ...event, payload: null }, {
      id: event.id, entityType: 'project', entityId: project.id, operation: 'upsert', createdAt: renamed.updated_at,
      attemptCount: 0, lastError: null, payload: null,
    });
    const payload = JSON.parse(event.payload);
    assert.equal(payload.id, project.id);
    assert.equal(payload.updated_at, renamed.updated_at);
    // A fresh lease is nobody else's to take, and a leased event counts nowhere.
    assert.deepEqual(await call('claim_sync_outbox_events'), []);
    assert.deepEqual(await status(call), EMPTY);

    // The upload failed: the attempt counts and the event waits five minutes from the failure.
    assert.equal(await call('mark_sync_outbox_events_failed', { eventIds: [event.id], error: 'hosted answered 503', countAttempt: true }), null);
    assert.deepEqual(await status(call), { ...EMPTY, failed_count: 1 });
    assert.deepEqual(await call('claim_sync_outbox_events'), []);
    await app.control.op('clock.advance', { ms: 4 * MINUTE_MS });
    assert.deepEqual(await call('claim_sync_outbox_events'), []);
    await app.control.op('clock.advance', { ms: MINUTE_MS });
    assert.deepEqual(await call('claim_sync_outbox_events'), [{ ...event, attemptCount: 1, lastError: 'hosted answered 503' }]);

    // A mistyped limit is the command shell's refusal; nothing is leased by it.
    const mistyped = await invokeIn(main, 'claim_sync_outbox_events', { limit: 'ten' });
    assert.equal(mistyped.ok, false);

    // Acknowledged: the event leaves the queue and the row is equal to the cloud again.
    assert.equal(await call('mark_sync_outbox_events_synced', { eventIds: [event.id, 'no-such-event'] }), null);
    assert.deepEqual(await status(call), EMPTY);
    assert.equal((await projectRow(main, project.id)).synced, 1);
  });
});

test('the whole-account marks lease, fail and confirm every open event at once', async (t) => {
  await withApp(t, async (app) => {
    const main = await signedInQuiet(app);
    const call = outbox(main);
    const project = await answerIn(main, 'create_project_local', { name: 'Snapshot' }, { activeUser: true });
    const open = await status(call);
    assert.ok(open.pending_count >= 1, `the new project queued no event: ${JSON.stringify(open)}`);

    // Every pending event is being sent: none is claimable and none counts.
    assert.equal(await call('mark_sync_snapshot_syncing'), null);
    assert.deepEqual(await status(call), EMPTY);
    assert.deepEqual(await call('claim_sync_outbox_events', { limit: 500 }), []);

    // The snapshot failed: every open event is failed with its attempt counted.
    assert.equal(await call('mark_sync_snapshot_failed', { error: 'snapshot upload failed' }), null);
    const failed = await status(call);
    assert.deepEqual(failed, { ...EMPTY, failed_count: open.pending_count });
    assert.deepEqual(await call('claim_sync_outbox_events', { limit: 500 }), []);
    await app.control.op('clock.advance', { ms: 5 * MINUTE_MS });
    // Past the back-off each entity's newest event is leased and its older ones superseded: one
    // event per entity comes back, and none is left failed.
    const retried = await call('claim_sync_outbox_events', { limit: 500 });
    assert.ok(retried.length >= 1 && retried.length <= open.pending_count, `${retried.length} of ${open.pending_count} events`);
    for (const event of retried) {
      assert.deepEqual(Object.keys(event), EVENT_KEYS);
      assert.equal(event.attemptCount, 1);
      assert.equal(event.lastError, 'snapshot upload failed');
    }
    const entities = new Set(retried.map((event) => `${event.entityType}:${event.entityId}`));
    assert.equal(entities.size, retried.length);
    assert.ok(entities.has(`project:${project.id}`));
    assert.deepEqual(await status(call), EMPTY);

    // The snapshot reached the cloud: every row is synced and no event is open.
    assert.equal(await call('mark_sync_snapshot_synced'), null);
    assert.deepEqual(await status(call), EMPTY);
    assert.deepEqual(await call('claim_sync_outbox_events', { limit: 500 }), []);
    assert.equal((await projectRow(main, project.id)).synced, 1);
  });
});
