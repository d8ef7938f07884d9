// The gateway's own checks: keys, tokens, query building, limits and the loopback-only rule.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { createHmac } from 'node:crypto';
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { dev, newUser, raw, secretKey, tokenClient, iso } from './helpers.mjs';
import { syncTables, localId } from './tables.mjs';

const b64 = (value) => Buffer.from(typeof value === 'string' ? value : JSON.stringify(value)).toString('base64url');
const forge = (header, claims, key) => {
  const input = `${b64(header)}.${b64(claims)}`;
  return `${input}.${createHmac('sha256', key).update(input).digest('base64url')}`;
};

describe('gateway hardening', () => {
  let user;
  before(async () => { user = await newUser('gate'); });

  test('API key: missing and wrong keys are refused, before anything else', async () => {
    const missing = await raw('/rest/v1/projects?select=id', { headers: { apikey: '' } });
    assert.equal(missing.status, 401);
    assert.equal(missing.json.message, 'No API key found in request');
    const wrong = await raw('/rest/v1/projects?select=id', { headers: { apikey: 'sb_publishable_wrong' } });
    assert.equal(wrong.status, 401);
    assert.equal(wrong.json.message, 'Invalid API key');
    const devWithPublishable = await raw('/__dev/truncate', { method: 'POST', body: '{}' });
    assert.equal(devWithPublishable.status, 401);
  });

  test('tokens: alg none, a wrong key, expired and foreign roles are refused', async () => {
    const now = Math.floor(Date.now() / 1000);
    const claims = { sub: user.id, aud: 'authenticated', role: 'authenticated', exp: now + 600, iat: now };
    const expired = (await dev('token', { user_id: user.id, expires_in: -3600 })).access_token;
    const serviceRole = (await dev('token', { user_id: user.id, role: 'service_role' })).access_token;
    const wrongAudience = (await dev('token', { user_id: user.id, aud: 'someone-else' })).access_token;
    const cases = [
      ['alg none', `${b64({ alg: 'none', typ: 'JWT' })}.${b64(claims)}.`, 'PGRST301'],
      ['alg HS512 header', forge({ alg: 'HS512', typ: 'JWT' }, claims, 'x'.repeat(32)), 'PGRST301'],
      ['wrong key', forge({ alg: 'HS256', typ: 'JWT' }, claims, 'not-the-installation-secret-at-all!'), 'PGRST301'],
      ['the secret key as a token', secretKey, 'PGRST301'],
      ['expired', expired, 'PGRST303'],
      ['service_role', serviceRole, 'PGRST301'],
      ['wrong audience', wrongAudience, 'PGRST301'],
      ['garbage', 'a.b.c', 'PGRST301'],
    ];
    for (const [label, token, code] of cases) {
      const r = await raw('/rest/v1/projects?select=id', { headers: { authorization: `Bearer ${token}` } });
      assert.equal(r.status, 401, label);
      assert.equal(r.json.code, code, label);
    }
    const ok = await raw('/rest/v1/projects?select=id', { headers: { authorization: `Bearer ${user.token}` } });
    assert.equal(ok.status, 200);
  });

  test('filter values are values: an injection attempt round-trips as text', async () => {
    const evil = "x');drop table projects;--";
    const row = { ...syncTables.find((s) => s.table === 'projects').row(user.id, localId(1), iso(Date.now()), 1), name: evil };
    assert.equal((await user.client.from('projects').upsert([row], { onConflict: 'id' })).error, null);
    const found = await user.client.from('projects').select('id, name').eq('name', evil);
    assert.deepEqual(found.data, [{ id: row.id, name: evil }]);
    const inList = await user.client.from('projects').select('id').in('name', [evil, 'a,b', 'q"uote']);
    assert.deepEqual(inList.data, [{ id: row.id }]);
    const viaOr = await user.client.from('projects').select('id').or(`name.eq."${evil}",id.eq.nothing`);
    assert.deepEqual(viaOr.data, [{ id: row.id }]);
    assert.equal((await user.client.from('projects').select('id').limit(1)).error, null);
  });

  const refused = [
    ['a cast in select', '/rest/v1/projects?select=id::text', 400, 'PGRST100'],
    ['an alias in select', '/rest/v1/projects?select=x:id', 400, 'PGRST100'],
    ['embedding', '/rest/v1/projects?select=id,clients(*)', 400, 'PGRST100'],
    ['an unknown column in select', '/rest/v1/projects?select=nope', 400, '42703'],
    ['an unknown column in a filter', '/rest/v1/projects?nope=eq.1', 400, '42703'],
    ['an unknown column in order', '/rest/v1/projects?order=nope.asc', 400, '42703'],
    ['an unknown operator', '/rest/v1/projects?name=cs.{a}', 400, 'PGRST100'],
    ['a bad order direction', '/rest/v1/projects?order=name.sideways', 400, 'PGRST100'],
    ['a negative limit', '/rest/v1/projects?limit=-1', 400, 'PGRST100'],
    ['an unbalanced logic tree', '/rest/v1/projects?or=(id.eq.1', 400, 'PGRST100'],
    ['an unknown table', '/rest/v1/nope', 404, 'PGRST205'],
    ['a private table', '/rest/v1/lb_members', 404, 'PGRST205'],
    ['another schema', '/rest/v1/users', 404, 'PGRST205'],
    ['an unknown function', '/rest/v1/rpc/nope', 404, 'PGRST202'],
  ];
  for (const [label, path, status, code] of refused) {
    test(`refused: ${label}`, async () => {
      const method = path.includes('/rpc/') ? 'POST' : 'GET';
      const r = await raw(path, { method, headers: { authorization: `Bearer ${user.token}` }, body: method === 'POST' ? '{}' : undefined });
      assert.equal(r.status, status, r.text);
      assert.equal(r.json.code, code, r.text);
    });
  }

  test('methods: DELETE and PUT are not offered; PATCH needs a filter', async () => {
    for (const method of ['DELETE', 'PUT']) {
      const r = await raw('/rest/v1/projects?id=eq.1', { method, headers: { authorization: `Bearer ${user.token}` } });
      assert.equal(r.status, 405, method);
    }
    const patch = await raw('/rest/v1/projects', {
      method: 'PATCH', headers: { authorization: `Bearer ${user.token}`, 'content-type': 'application/json' }, body: { deleted: true },
    });
    assert.equal(patch.status, 400);
  });

  test('answers: exact counts, single objects, CORS', async () => {
    const client = tokenClient(user.token);
    const counted = await client.from('projects').select('id', { count: 'exact' }).eq('user_id', user.id);
    assert.equal(counted.count, counted.data.length);
    const single = await raw(`/rest/v1/projects?select=id&user_id=eq.${user.id}&limit=1`, {
      headers: { authorization: `Bearer ${user.token}`, accept: 'application/vnd.pgrst.object+json' },
    });
    assert.equal(single.status, 200);
    assert.equal(typeof single.json.id, 'string');
    const none = await raw('/rest/v1/projects?select=id&id=eq.none', {
      headers: { authorization: `Bearer ${user.token}`, accept: 'application/vnd.pgrst.object+json' },
    });
    assert.equal(none.status, 406);
    assert.equal(none.json.code, 'PGRST116');
    assert.equal(none.json.message, 'Cannot coerce the result to a single JSON object');
    assert.equal(none.json.details, 'The result contains 0 rows');
    const preflight = await raw('/rest/v1/projects', { method: 'OPTIONS', headers: { apikey: '' } });
    assert.equal(preflight.status, 204);
    assert.match(preflight.headers.get('access-control-allow-headers'), /apikey/);
    assert.equal(preflight.headers.get('access-control-allow-origin'), '*');
  });

  test('request targets over 16 KiB are refused with 414, as the hosted gateway does', async () => {
    const ids = (n) => Array.from({ length: n }, (_, i) => `id-${String(i).padStart(6, '0')}-${'x'.repeat(20)}`);
    const long = await user.client.from('projects').select('id').in('id', ids(700));
    assert.equal(long.status, 414);
    assert.equal(long.error?.message, 'URI too long');
    const fits = await user.client.from('projects').select('id').in('id', ids(400));
    assert.equal(fits.error, null);
    assert.deepEqual(fits.data, []);
  });

  test('a body over 5 MiB is refused', async () => {
    const big = JSON.stringify([{ id: 'big', note: 'x'.repeat(5 * 1024 * 1024 + 10) }]);
    const r = await raw('/rest/v1/time_entries', {
      method: 'POST', headers: { authorization: `Bearer ${user.token}`, 'content-type': 'application/json' }, body: big,
    });
    assert.equal(r.status, 413);
  });

  test('exact counts: a head count, partial content, a range past the end', async () => {
    const owner = await newUser('count');
    const spec = syncTables.find((s) => s.table === 'projects');
    const rows = [0, 1, 2, 3, 4].map((n) => spec.row(owner.id, `count-${n}`, iso(Date.now()), n));
    assert.equal((await owner.client.from('projects').upsert(rows, { onConflict: 'id' })).error, null);
    const counted = () => owner.client.from('projects').select('id', { count: 'exact' }).eq('user_id', owner.id).order('id');

    const head = await owner.client.from('projects').select('*', { count: 'exact', head: true }).eq('user_id', owner.id);
    assert.equal(head.error, null);
    assert.equal(head.count, 5);
    assert.equal(head.data, null);
    const rawHead = await raw(`/rest/v1/projects?select=id&user_id=eq.${owner.id}`, {
      method: 'HEAD', headers: { authorization: `Bearer ${owner.token}`, prefer: 'count=exact' },
    });
    assert.equal(rawHead.status, 200);
    assert.equal(rawHead.text, '');
    assert.equal(rawHead.headers.get('content-range'), '0-4/5');

    const cases = [
      ['the whole set', [0, 9], 200, 5, '0-4/5'],
      ['a smaller page', [0, 1], 206, 2, '0-1/5'],
      ['a page at the end', [3, 9], 206, 2, '3-4/5'],
    ];
    for (const [label, [from, to], status, length, range] of cases) {
      const page = await counted().range(from, to);
      assert.equal(page.status, status, label);
      assert.equal(page.count, 5, label);
      assert.equal(page.data.length, length, label);
      const r = await raw(`/rest/v1/projects?select=id&user_id=eq.${owner.id}&offset=${from}&limit=${to - from + 1}`, {
        headers: { authorization: `Bearer ${owner.token}`, prefer: 'count=exact' },
      });
      assert.equal(r.headers.get('content-range'), range, label);
    }
    const past = await counted().range(10, 12);
    assert.equal(past.status, 416);
    assert.equal(past.error?.code, 'PGRST103');
    assert.equal(past.error?.message, 'Requested range not satisfiable');
    assert.equal(past.error?.details, 'An offset of 10 was requested, but there are only 5 rows.');
    const uncounted = await owner.client.from('projects').select('id').eq('user_id', owner.id).range(0, 1);
    assert.equal(uncounted.status, 200, 'without a count nothing is partial');
  });

  test('writes: select= returns only the asked columns', async () => {
    const spec = syncTables.find((s) => s.table === 'projects');
    const row = spec.row(user.id, localId(5), iso(Date.now()), 5);
    const upserted = await user.client.from('projects').upsert([row], { onConflict: 'id' }).select('id, name');
    assert.equal(upserted.error, null);
    assert.deepEqual(upserted.data, [{ id: row.id, name: row.name }]);
    const patched = await user.client.from('projects').update({ deleted: true, updated_at: iso(Date.now() + 1000) })
      .eq('id', row.id).select('deleted');
    assert.deepEqual(patched.data, [{ deleted: true }]);
    const unknown = await user.client.from('projects').upsert([row], { onConflict: 'id' }).select('nope');
    assert.equal(unknown.error?.code, '42703');
  });

  test('Prefer missing=default fills absent keys from the column defaults', async () => {
    const spec = syncTables.find((s) => s.table === 'projects');
    const full = spec.row(user.id, localId(6), '2026-01-05T09:00:00.000Z', 6);
    const { created_at: _c, deleted: _d, ...partial } = spec.row(user.id, localId(7), iso(Date.now()), 7);
    const asNull = await user.client.from('projects').upsert([full, partial], { onConflict: 'id' });
    assert.equal(asNull.error?.code, '23502', 'absent keys are null by default');
    const defaulted = await user.client.from('projects')
      .upsert([full, partial], { onConflict: 'id', defaultToNull: false }).select('id, deleted, created_at');
    assert.equal(defaulted.error, null, JSON.stringify(defaulted.error));
    const byId = Object.fromEntries(defaulted.data.map((r) => [r.id, r]));
    assert.equal(byId[full.id].created_at, '2026-01-05T09:00:00+00:00');
    assert.equal(byId[partial.id].deleted, false);
    assert.ok(Date.now() - Date.parse(byId[partial.id].created_at) < 600_000, 'created_at took now()');
  });

  test('function lookups that fail name the parameters as the data API does', async () => {
    const cases = [
      [{}, 'Could not find the function public.nope without parameters in the schema cache',
        'Searched for the function public.nope without parameters or with a single unnamed json/jsonb parameter, but no matches were found in the schema cache.'],
      [{ a: 1 }, 'Could not find the function public.nope(a) in the schema cache',
        'Searched for the function public.nope with parameter a or with a single unnamed json/jsonb parameter, but no matches were found in the schema cache.'],
      [{ b: 1, a: 2 }, 'Could not find the function public.nope(a, b) in the schema cache',
        'Searched for the function public.nope with parameters a, b or with a single unnamed json/jsonb parameter, but no matches were found in the schema cache.'],
    ];
    for (const [args, message, details] of cases) {
      const { error, status } = await user.client.rpc('nope', args);
      assert.equal(status, 404);
      assert.equal(error?.code, 'PGRST202');
      assert.equal(error.message, message);
      assert.equal(error.details, details);
    }
  });

  test('the gateway refuses to listen anywhere but loopback', { skip: !process.env.ZENDARO_STANDIN_BIN }, () => {
    const root = fileURLToPath(new URL('../..', import.meta.url));
    const configs = ['--config', `${root}/hosted/standin/config.default.json`, '--config', `${process.env.ZENDARO_HOSTED_DIR}/standin.json`];
    assert.ok(existsSync(process.env.ZENDARO_STANDIN_BIN));
    for (const host of ['0.0.0.0', '192.168.1.10', '::', 'localhost.example']) {
      const run = spawnSync(process.env.ZENDARO_STANDIN_BIN, [...configs, '--host', host, '--port', '0'], {
        encoding: 'utf8', timeout: 20000, env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' },
      });
      assert.notEqual(run.status, 0, host);
      assert.match(run.stderr, /loopback|not an IP address/, host);
    }
  });
});
