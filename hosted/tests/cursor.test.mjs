// The pull cursor (server_xid, server_seq): a transaction that is still open when a device pulls
// is never skipped, however its numbers and its commit interleave with other writes.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { anonClient, dbSession, newUser, iso } from './helpers.mjs';
import { syncTables, localId } from './tables.mjs';

const entries = syncTables.find((s) => s.table === 'time_entries');

// Every page from the cursor on, as the sync engine calls it; answers the rows and the new cursor.
async function pullFrom(client, cursor, limit = 100) {
  const rows = [];
  let after = cursor;
  for (;;) {
    const { data, error } = await client.rpc('pull_time_entries', { p_after_xid: after.xid, p_after_seq: after.seq, p_limit: limit });
    assert.equal(error, null, JSON.stringify(error));
    rows.push(...data);
    if (data.length) after = { xid: data[data.length - 1].server_xid, seq: data[data.length - 1].server_seq };
    if (data.length < limit) return { rows, cursor: after };
  }
}
const start = { xid: '0', seq: 0 };

// Pulls again until `count` more rows have come: any other writer open in the cluster at that
// moment holds the pull back too, for as long as it stays open.
async function pullUntil(client, cursor, count) {
  const rows = [];
  let after = cursor;
  const deadline = Date.now() + 10_000;
  while (rows.length < count && Date.now() < deadline) {
    const page = await pullFrom(client, after);
    rows.push(...page.rows);
    after = page.cursor;
    if (rows.length < count) await new Promise((r) => setTimeout(r, 20));
  }
  return { rows, cursor: after };
}

// Rows written straight into the database in the session's open transaction.
const insertRows = (session, userId, prefix, count) => session.query(
  `insert into public.time_entries (id, user_id, start_time, created_at, updated_at)
   select '${prefix}-' || n, '${userId}', '2026-01-05T09:00:00Z', now(), now() from generate_series(1, ${count}) n`);

describe('pull cursor', () => {
  let a;
  let b;
  before(async () => {
    [a, b] = await Promise.all([newUser('cursor-a'), newUser('cursor-b')]);
  });

  test('a big push that takes its numbers first and commits last is pulled whole after its commit', async () => {
    const big = await dbSession();
    try {
      await big.query('begin');
      await insertRows(big, a.id, 'big', 300);
      // A small push of the same account, and one of another, commit while the big one is open.
      const small = entries.row(a.id, `small-${localId(1)}`, iso(Date.now()), 1);
      const pushed = await a.client.from('time_entries').upsert([small], { onConflict: 'id' }).select('id, server_seq');
      assert.equal(pushed.error, null, 'the write path answers at once');
      assert.equal(pushed.data.length, 1);
      assert.equal((await b.client.from('time_entries').upsert([entries.row(b.id, `other-${localId(2)}`, iso(Date.now()), 2)], { onConflict: 'id' })).error, null);
      assert.equal((await a.client.from('time_entries').select('id').eq('id', small.id)).data.length, 1, 'the small push is committed');

      const during = await pullFrom(a.client, start);
      assert.deepEqual(during.rows, [], 'nothing past the open transaction is handed out');

      await big.query('commit');
      const after = await pullUntil(a.client, during.cursor, 301);
      assert.equal(after.rows.length, 301);
      assert.equal(new Set(after.rows.map((r) => r.id)).size, 301);
      assert.ok(after.rows.every((r) => r.user_id === a.id), 'row-level security applies to the pull');
      assert.equal(after.rows[after.rows.length - 1].id, small.id, 'the small push sorts after the big one');
      assert.ok(pushed.data[0].server_seq > after.rows[0].server_seq);
      assert.deepEqual((await pullFrom(a.client, after.cursor)).rows, [], 'caught up');
    } finally {
      await big.close();
    }
  });

  test('a transaction that took a number between two of an older one\'s is not skipped', async () => {
    // The older transaction commits first and holds the highest number; a cursor by number alone
    // would pass the younger one's row for good.
    const older = await dbSession();
    const younger = await dbSession();
    try {
      const base = await pullFrom(a.client, start);
      await older.query('begin');
      await insertRows(older, a.id, 'older-first', 1);
      await younger.query('begin');
      await insertRows(younger, a.id, 'younger', 1);
      await insertRows(older, a.id, 'older-last', 1);
      await older.query('commit');

      const first = await pullUntil(a.client, base.cursor, 2);
      assert.deepEqual(first.rows.map((r) => r.id), ['older-first-1', 'older-last-1']);
      await younger.query('commit');
      const second = await pullUntil(a.client, first.cursor, 1);
      assert.deepEqual(second.rows.map((r) => r.id), ['younger-1']);
      assert.ok(second.rows[0].server_seq < first.rows[1].server_seq, 'its number is below one already pulled');
    } finally {
      await older.close();
      await younger.close();
    }
  });

  test('another account\'s pull sees none of these rows; without a session the pull is refused', async () => {
    const theirs = await pullFrom(b.client, start, 1000);
    assert.ok(theirs.rows.length >= 1);
    assert.ok(theirs.rows.every((r) => r.user_id === b.id));
    const { error, status } = await anonClient().rpc('pull_time_entries', {});
    assert.equal(status, 401);
    assert.equal(error?.code, '42501');
  });

  test('every synced table has a pull, paged by its own cursor', async () => {
    const user = await newUser('cursor-tables');
    for (const spec of syncTables) {
      const rows = [0, 1, 2].map((n) => spec.row(user.id, localId(n), iso(Date.now() + n), n));
      assert.equal((await user.client.from(spec.table).upsert(rows, { onConflict: spec.onConflict })).error, null);
      const page1 = await user.client.rpc(`pull_${spec.table}`, { p_limit: 2 });
      assert.equal(page1.error, null, `${spec.table}: ${JSON.stringify(page1.error)}`);
      assert.equal(page1.data.length, 2, spec.table);
      const last = page1.data[1];
      const page2 = await user.client.rpc(`pull_${spec.table}`, { p_after_xid: last.server_xid, p_after_seq: last.server_seq, p_limit: 2 });
      assert.deepEqual([...page1.data, ...page2.data].map((r) => r[spec.key]).sort(), rows.map((r) => r[spec.key]).sort(), spec.table);
    }
    const profile = await user.client.rpc('pull_profiles', {});
    assert.deepEqual(profile.data, []);
  });
});
