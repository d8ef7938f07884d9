// Data errors come back with the SQLSTATE the push uses to park single rows.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { newUser, iso } from './helpers.mjs';
import { syncTables, profileRow, localId } from './tables.mjs';

const entries = syncTables.find((s) => s.table === 'time_entries');
const projects = syncTables.find((s) => s.table === 'projects');

// The push's batch rule: one request for the list, halves on a data error, single rows parked.
async function pushWithHalving(client, table, rows, parked) {
  if (!rows.length) return 0;
  const { error } = await client.from(table).upsert(rows, { onConflict: 'id' });
  if (!error) return 1;
  assert.match(error.code, /^2[23]/, `not a data error: ${JSON.stringify(error)}`);
  if (rows.length === 1) {
    parked.push(rows[0].id);
    return 1;
  }
  const half = Math.ceil(rows.length / 2);
  return 1 + (await pushWithHalving(client, table, rows.slice(0, half), parked))
    + (await pushWithHalving(client, table, rows.slice(half), parked));
}

describe('data errors', () => {
  let user;
  before(async () => { user = await newUser('data'); });

  const cases = [
    { name: 'a fraction in an integer column', table: 'time_entries', row: () => ({ ...entries.row(user.id, localId(1), iso(Date.now()), 1), duration: 12.5 }), code: '22P02', status: 400 },
    { name: 'a required name left empty', table: 'projects', row: () => ({ ...projects.row(user.id, localId(2), iso(Date.now()), 2), name: null }), code: '23502', status: 400 },
    { name: 'a stamp that is not a time', table: 'projects', row: () => ({ ...projects.row(user.id, localId(3), 'yesterday-ish', 3) }), code: '22007', status: 400 },
    { name: 'a completed profile without answers', table: 'profiles', conflict: 'auth_user_id', row: () => profileRow(user.id, iso(Date.now()), { onboarding_data: {} }), code: '23514', status: 400 },
    { name: 'a column the table does not have', table: 'projects', row: () => ({ ...projects.row(user.id, localId(4), iso(Date.now()), 4), theme: 'dark' }), code: 'PGRST204', status: 400 },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const { error, status } = await user.client.from(c.table).upsert([c.row()], { onConflict: c.conflict ?? 'id' });
      assert.equal(error?.code, c.code, JSON.stringify(error));
      assert.equal(status, c.status);
    });
  }

  test('a batch of 200 with one bad row stores the other 199', async () => {
    const t0 = Date.parse('2026-04-01T08:00:00Z');
    const rows = Array.from({ length: 200 }, (_, n) => entries.row(user.id, `batch-${n}-${localId(n)}`, iso(t0 + n), n));
    rows[137] = { ...rows[137], duration: 12.5 };
    const parked = [];
    const requests = await pushWithHalving(user.client, 'time_entries', rows, parked);
    assert.deepEqual(parked, [rows[137].id]);
    assert.ok(requests <= 1 + 2 * Math.ceil(Math.log2(200)), `took ${requests} requests`);
    const { data } = await user.client.from('time_entries').select('id').eq('user_id', user.id).like('id', 'batch-*').limit(1000);
    assert.equal(data.length, 199);
  });
});
