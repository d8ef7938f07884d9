// Push and pull through the real client: every synced table, the profile, paging and the
// optional clients table.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { dev, newUser, iso } from './helpers.mjs';
import { syncTables, profileRow, localId } from './tables.mjs';

const pullPage = (client, table, uid, cursor) => {
  let query = client.from(table).select('*').eq('user_id', uid)
    .order('updated_at', { ascending: true }).order('id', { ascending: true }).limit(200);
  if (cursor) {
    query = query.or(cursor.id
      ? `updated_at.gt.${cursor.at},and(updated_at.eq.${cursor.at},id.gt.${cursor.id})`
      : `updated_at.gt.${cursor.at}`);
  }
  return query;
};

describe('push and pull of every synced table', () => {
  let user;
  before(async () => { user = await newUser('push'); });

  for (const spec of syncTables) {
    test(`${spec.table}: upsert, re-upsert, soft delete, pull`, async () => {
      const t0 = Date.parse('2026-01-05T09:30:12.250Z');
      const ids = [0, 1, 2].map(localId);
      const rows = ids.map((id, n) => spec.row(user.id, id, iso(t0 + n * 1000), n));
      const first = await user.client.from(spec.table).upsert(rows, { onConflict: spec.onConflict });
      assert.equal(first.error, null, JSON.stringify(first.error));
      assert.equal(first.status, 201);

      // The same conflict target again, one row changed: an update, not a second row.
      const changed = { ...rows[1], updated_at: iso(t0 + 60_000) };
      const again = await user.client.from(spec.table).upsert([changed], { onConflict: spec.onConflict });
      assert.equal(again.error, null, JSON.stringify(again.error));

      const del = await user.client.from(spec.table)
        .update({ deleted: true, updated_at: iso(t0 + 120_000) })
        .eq('user_id', user.id).eq(spec.key, rows[2][spec.key]);
      assert.equal(del.error, null, JSON.stringify(del.error));
      assert.equal(del.status, 204);

      const pulled = await pullPage(user.client, spec.table, user.id);
      assert.equal(pulled.error, null, JSON.stringify(pulled.error));
      assert.deepEqual(pulled.data.map((r) => r.id), [ids[0], ids[1], ids[2]]);
      assert.deepEqual(pulled.data.map((r) => r.deleted), [false, false, true]);
      assert.equal(pulled.data[1].updated_at, '2026-01-05T09:31:12.25+00:00');
      assert.equal(typeof pulled.data[0].server_seq, 'number');
      for (const [column, value] of Object.entries(rows[0])) {
        if (column === 'created_at' || column === 'updated_at') continue;
        assert.deepEqual(pulled.data[0][column], value, `${spec.table}.${column}`);
      }
    });
  }

  test('a soft delete that matches no row is no error', async () => {
    const { error, status } = await user.client.from('projects')
      .update({ deleted: true, updated_at: iso(Date.now()) })
      .eq('user_id', user.id).eq('id', 'never-pushed');
    assert.equal(error, null);
    assert.equal(status, 204);
  });
});

describe('profiles', () => {
  test('the onboarding upsert and the push both write the one row; both reads see it', async () => {
    const user = await newUser('profile');
    const read = () => user.client.from('profiles').select('onboarding_completed, onboarding_data')
      .eq('auth_user_id', user.id).maybeSingle();
    assert.deepEqual((await read()).data, null);

    const onboarding = await user.client.from('profiles').upsert({
      auth_user_id: user.id, email: user.email, display_name: 'Ada', onboarding_completed: true,
      onboarding_data: { v4: { goal: 'focus' } }, updated_at: new Date().toISOString(),
    }, { onConflict: 'auth_user_id' });
    assert.equal(onboarding.error, null, JSON.stringify(onboarding.error));
    assert.deepEqual((await read()).data, { onboarding_completed: true, onboarding_data: { v4: { goal: 'focus' } } });

    const push = await user.client.from('profiles')
      .upsert(profileRow(user.id, '2026-01-05T10:00:00.000Z'), { onConflict: 'auth_user_id' });
    assert.equal(push.error, null, JSON.stringify(push.error));
    const full = await user.client.from('profiles').select('*').eq('auth_user_id', user.id).maybeSingle();
    assert.equal(full.error, null);
    assert.equal(full.data.settings_data.theme, 'dark');
    assert.equal(full.data.idle_threshold_minutes, 120);
    assert.equal(full.data.updated_at, '2026-01-05T10:00:00+00:00');
    for (const column of ['created_at', 'sync_version', 'theme']) {
      assert.ok(!(column in full.data), `profiles must not carry ${column}`);
    }
  });
});

describe('paged pull', () => {
  test('450 rows with a shared stamp across the page boundary arrive exactly once', async () => {
    const user = await newUser('paging');
    const t0 = Date.parse('2026-02-01T08:00:00.000Z');
    const spec = syncTables.find((s) => s.table === 'time_entries');
    // Rows 195..205 share one stamp, so the first page ends inside the tie.
    const rows = Array.from({ length: 450 }, (_, n) => {
      const stamp = n >= 195 && n <= 205 ? t0 + 195_000 : t0 + n * 1000;
      return spec.row(user.id, `te-${String(n).padStart(4, '0')}-${localId(n)}`, iso(stamp), n);
    });
    for (let i = 0; i < rows.length; i += 200) {
      const { error } = await user.client.from('time_entries').upsert(rows.slice(i, i + 200), { onConflict: 'id' });
      assert.equal(error, null, JSON.stringify(error));
    }
    await user.client.from('time_entries').update({ deleted: true, updated_at: iso(t0 + 449_000) })
      .eq('user_id', user.id).eq('id', rows[10].id);

    const seen = [];
    let cursor = null;
    for (let page = 1; page <= 5; page += 1) {
      const { data, error } = await pullPage(user.client, 'time_entries', user.id, cursor);
      assert.equal(error, null, JSON.stringify(error));
      seen.push(...data);
      if (data.length < 200) break;
      const last = data[data.length - 1];
      assert.match(last.updated_at, /^[A-Za-z0-9_.:@+-]+$/);
      cursor = { at: last.updated_at, id: last.id };
    }
    assert.equal(seen.length, 450);
    assert.equal(new Set(seen.map((r) => r.id)).size, 450);
    assert.equal(seen.filter((r) => r.deleted).map((r) => r.id).join(), rows[10].id);
  });
});

describe('optional clients table', () => {
  test('the probe sees a missing table as PGRST205, and projects still work', async () => {
    const user = await newUser('probe');
    const probe = () => user.client.from('clients').select('id').limit(1);
    assert.equal((await probe()).error, null);
    await dev('drop-table?name=clients');
    try {
      const missing = await probe();
      assert.equal(missing.error.code, 'PGRST205');
      assert.match(missing.error.message, /schema cache/);
      const project = syncTables.find((s) => s.table === 'projects').row(user.id, localId(1), iso(Date.now()), 1);
      delete project.client_id;
      const pushed = await user.client.from('projects').upsert([project], { onConflict: 'id' });
      assert.equal(pushed.error, null);
    } finally {
      await dev('restore-table?name=clients');
    }
    assert.equal((await probe()).error, null);
  });
});

describe('workspace', () => {
  test('a new account reads its own workspace; without the trigger it has none', async () => {
    const user = await newUser('org');
    const member = await user.client.from('org_members').select('org_id, role, created_at')
      .eq('user_id', user.id).order('created_at', { ascending: true }).limit(1);
    assert.equal(member.error, null);
    assert.equal(member.data.length, 1);
    assert.equal(member.data[0].role, 'owner');
    const org = await user.client.from('orgs').select('id, name, plan').eq('id', member.data[0].org_id).limit(1);
    assert.deepEqual(org.data, [{ id: member.data[0].org_id, name: 'My workspace', plan: 'free' }]);

    await dev('workspace-trigger', { enabled: false });
    try {
      const bare = await newUser('no-org');
      const none = await bare.client.from('org_members').select('org_id, role, created_at').eq('user_id', bare.id).limit(1);
      assert.deepEqual(none.data, []);
    } finally {
      await dev('workspace-trigger', { enabled: true });
    }
  });
});
