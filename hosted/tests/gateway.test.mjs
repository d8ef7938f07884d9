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

  test('methods: DELETE, PUT and HEAD are not offered; PATCH needs a filter', async () => {
    for (const method of ['DELETE', 'PUT']) {
      const r = await raw('/rest/v1/projects?id=eq.1', { method, headers: { authorization: `Bearer ${user.token}` } });
      assert.equal(r.status, 405, method);
    }
    const head = await raw('/rest/v1/projects', { method: 'HEAD', headers: { authorization: `Bearer ${user.token}` } });
    assert.equal(head.status, 405);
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
    const preflight = await raw('/rest/v1/projects', { method: 'OPTIONS', headers: { apikey: '' } });
    assert.equal(preflight.status, 204);
    assert.match(preflight.headers.get('access-control-allow-headers'), /apikey/);
    assert.equal(preflight.headers.get('access-control-allow-origin'), '*');
  });

  test('a body over 5 MiB is refused', async () => {
    const big = JSON.stringify([{ id: 'big', note: 'x'.repeat(5 * 1024 * 1024 + 10) }]);
    const r = await raw('/rest/v1/time_entries', {
      method: 'POST', headers: { authorization: `Bearer ${user.token}`, 'content-type': 'application/json' }, body: big,
    });
    assert.equal(r.status, 413);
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
