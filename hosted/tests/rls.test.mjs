// Ownership: user B can never read or write user A's rows, whatever the request.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { anonClient, newUser, iso } from './helpers.mjs';
import { syncTables, profileRow, localId } from './tables.mjs';

describe('row-level security between two accounts', () => {
  let a;
  let b;
  const aRows = {};
  before(async () => {
    a = await newUser('owner-a');
    b = await newUser('other-b');
    for (const spec of syncTables) {
      aRows[spec.table] = spec.row(a.id, localId(1), iso(Date.parse('2026-03-01T10:00:00Z')), 1);
      const { error } = await a.client.from(spec.table).upsert([aRows[spec.table]], { onConflict: spec.onConflict });
      assert.equal(error, null, JSON.stringify(error));
    }
    const { error } = await a.client.from('profiles').upsert(profileRow(a.id, '2026-03-01T10:00:00Z'), { onConflict: 'auth_user_id' });
    assert.equal(error, null);
  });

  for (const spec of syncTables) {
    test(`${spec.table}: B reads nothing of A's, cannot take, spoof or patch A's rows`, async () => {
      const row = aRows[spec.table];
      const byOwner = await b.client.from(spec.table).select('*').eq('user_id', a.id);
      assert.deepEqual(byOwner.data, []);
      const byId = await b.client.from(spec.table).select('*').eq('id', row.id);
      assert.deepEqual(byId.data, []);

      // B pushing a row onto A's key: the existing row fails B's update policy.
      const takeover = await b.client.from(spec.table)
        .upsert([{ ...row, user_id: b.id, updated_at: iso(Date.now()) }], { onConflict: spec.onConflict === 'id' ? 'id' : spec.onConflict });
      if (spec.onConflict === 'id') {
        assert.equal(takeover.error?.code, '42501');
        assert.equal(takeover.status, 403);
      } else {
        // With the owner in the conflict target, B's copy is simply B's own row.
        assert.equal(takeover.error, null);
      }

      // B writing a row in A's name.
      const spoof = await b.client.from(spec.table).upsert([spec.row(a.id, localId(2), iso(Date.now()), 2)], { onConflict: spec.onConflict });
      assert.equal(spoof.error?.code, '42501');

      // B's soft delete of A's row matches nothing.
      const patch = await b.client.from(spec.table).update({ deleted: true, updated_at: iso(Date.now()) })
        .eq(spec.key, row[spec.key]);
      assert.equal(patch.error, null);
      const mine = await a.client.from(spec.table).select('*').eq('user_id', a.id);
      assert.equal(mine.data.length, 1);
      assert.equal(mine.data[0].deleted, false);
      assert.equal(mine.data[0].user_id, a.id);
    });
  }

  test('B cannot move its own row to A', async () => {
    const spec = syncTables.find((s) => s.table === 'projects');
    const own = spec.row(b.id, localId(3), iso(Date.now()), 3);
    assert.equal((await b.client.from('projects').upsert([own], { onConflict: 'id' })).error, null);
    const moved = await b.client.from('projects').update({ user_id: a.id }).eq('id', own.id);
    assert.equal(moved.error?.code, '42501');
  });

  test('profiles: B neither reads nor overwrites A\'s profile', async () => {
    const read = await b.client.from('profiles').select('*').eq('auth_user_id', a.id).maybeSingle();
    assert.equal(read.data, null);
    const write = await b.client.from('profiles').upsert(profileRow(a.id, iso(Date.now()), { display_name: 'Mallory' }), { onConflict: 'auth_user_id' });
    assert.equal(write.error?.code, '42501');
    const aRead = await a.client.from('profiles').select('display_name').eq('auth_user_id', a.id).maybeSingle();
    assert.equal(aRead.data.display_name, 'Ada');
  });

  test('today\'s entries without an owner filter are the caller\'s only', async () => {
    const today = new Date().toISOString().slice(0, 10);
    const spec = syncTables.find((s) => s.table === 'time_entries');
    for (const user of [a, b]) {
      const row = { ...spec.row(user.id, localId(4), iso(Date.now()), 4), start_time: new Date().toISOString() };
      assert.equal((await user.client.from('time_entries').upsert([row], { onConflict: 'id' })).error, null);
    }
    const { data, error } = await b.client.from('time_entries').select('*').gte('start_time', today)
      .order('start_time', { ascending: false });
    assert.equal(error, null);
    assert.ok(data.length >= 1);
    assert.ok(data.every((r) => r.user_id === b.id));
  });

  test('workspaces: B sees neither A\'s membership nor A\'s org by id', async () => {
    const aMember = await a.client.from('org_members').select('org_id').eq('user_id', a.id).limit(1);
    const orgId = aMember.data[0].org_id;
    assert.deepEqual((await b.client.from('org_members').select('*').eq('user_id', a.id)).data, []);
    assert.deepEqual((await b.client.from('orgs').select('id, name, plan').eq('id', orgId).limit(1)).data, []);
    // No write path to workspaces except the rename procedure.
    const direct = await a.client.from('orgs').update({ name: 'Mine' }).eq('id', orgId);
    assert.equal(direct.error?.code, '42501');
  });

  test('without a session every table is refused', async () => {
    const anon = anonClient();
    for (const table of ['profiles', 'time_entries', 'orgs', 'org_members']) {
      const { error, status } = await anon.from(table).select('*').limit(1);
      assert.equal(error?.code, '42501', table);
      assert.equal(status, 401);
    }
    const write = await anon.from('projects').upsert([{ id: 'x', user_id: a.id, name: 'x' }], { onConflict: 'id' });
    assert.equal(write.error?.code, '42501');
  });
});
