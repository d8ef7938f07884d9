// Hostile input from a caller of the stand-in's port: text PostgreSQL cannot hold, nesting and
// size limits. Each refusal leaves the gateway serving the next request.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { connect } from 'node:net';
import { join } from 'node:path';
import { appClient, dev, newUser, raw, iso, url, publishableKey } from './helpers.mjs';
import { syncTables, localId } from './tables.mjs';

const projects = syncTables.find((s) => s.table === 'projects');
const address = (p) => `${p}-${randomUUID()}@example.com`;
const mail = async (email) => dev(`mail?email=${encodeURIComponent(email)}`, {}, { method: 'GET' });

describe('U+0000 in SQL parameters', () => {
  let user;
  before(async () => {
    user = await newUser('nul');
    const row = { ...projects.row(user.id, localId(1), iso(Date.now()), 1), name: 'B own' };
    assert.equal((await user.client.from('projects').upsert([row], { onConflict: 'id' })).error, null);
  });

  test('a sign-up password of a NUL and ten letters is refused and creates no account', async () => {
    const email = address('nul-password');
    const { error } = await appClient().auth.signUp({ email, password: '\u0000abcdefghij' });
    assert.equal(error?.status, 422);
    assert.equal(error.code, 'validation_failed');
    assert.match(error.message, /password must not contain NUL characters/);
    assert.deepEqual(await mail(email), []);
    const signIn = await appClient().auth.signInWithPassword({ email, password: '\u0000abcdefghij' });
    assert.equal(signIn.error?.status, 422);
  });

  test('a filter value holding NUL is refused, not matched cut short', async () => {
    const cut = await user.client.from('projects').select('name').eq('user_id', user.id).eq('name', 'B own\u0000junk');
    assert.equal(cut.status, 400);
    assert.equal(cut.error?.code, '22P05');
    const sent = await raw(`/rest/v1/projects?select=name&name=eq.B%20own%00junk`, { headers: { authorization: `Bearer ${user.token}` } });
    assert.equal(sent.status, 400);
    assert.equal(sent.json.code, '22P05');
    const whole = await user.client.from('projects').select('name').eq('user_id', user.id).eq('name', 'B own');
    assert.deepEqual(whole.data, [{ name: 'B own' }]);
  });

  const refusals = [
    ['a written column', (u) => u.client.from('projects').upsert([{ ...projects.row(u.id, localId(2), iso(Date.now()), 2), name: 'x\u0000y' }], { onConflict: 'id' })],
    ['a function argument', (u) => u.client.rpc('leaderboard_join', { p_name: 'Ada\u0000Eve', p_country: null })],
  ];
  for (const [label, send] of refusals) {
    test(`NUL in ${label} answers 400 with 22P05`, async () => {
      const { status, error } = await send(user);
      assert.equal(status, 400);
      assert.equal(error?.code, '22P05');
    });
  }
});

test('a select of 5,000 columns is refused with 400, not a server error', async () => {
  const user = await newUser('wide');
  // Commas sent as they are keep the target under the gateway's 16 KB limit.
  const { status, json } = await raw(`/rest/v1/projects?select=${Array(5000).fill('id').join(',')}`, { headers: { authorization: `Bearer ${user.token}` } });
  assert.equal(status, 400);
  assert.equal(json?.code, '54011');
});

describe('deeply nested JSON', () => {
  let user;
  before(async () => { user = await newUser('deep'); });

  const arrays = (levels) => '['.repeat(levels) + ']'.repeat(levels);
  const objects = (levels) => '{"a":'.repeat(levels - 1) + '{}' + '}'.repeat(levels - 1);
  const json = { 'content-type': 'application/json' };
  // Each body is nested `levels` deep in all.
  const routes = [
    { name: 'a REST body', send: (levels) => raw('/rest/v1/projects', { method: 'POST', headers: { ...json, authorization: `Bearer ${user.token}` }, body: arrays(levels) }),
      refused: (r) => r.json?.code === 'PGRST102' && /nested deeper than 64 levels/.test(r.json.details ?? '') },
    { name: 'an RPC argument', send: (levels) => raw('/rest/v1/rpc/leaderboard_join', { method: 'POST', headers: { ...json, authorization: `Bearer ${user.token}` }, body: `{"p_name":${arrays(levels - 1)},"p_country":null}` }),
      refused: (r) => r.json?.code === 'PGRST102' && /nested deeper than 64 levels/.test(r.json.details ?? '') },
    { name: 'sign-up data', send: (levels) => raw('/auth/v1/signup', { method: 'POST', headers: { ...json, 'x-supabase-api-version': '2024-01-01' }, body: `{"email":"${address('deep')}","password":"correct horse 1","data":${objects(levels - 1)}}` }),
      refused: (r) => r.json?.code === 'bad_json' && /nested deeper than 64 levels/.test(r.json.message ?? '') },
  ];
  for (const route of routes) {
    test(`${route.name} at 64 levels is served, past them refused with 400, and the next request is served`, async () => {
      const atLimit = await route.send(64);
      assert.ok(!route.refused(atLimit) && atLimit.status < 500, `${atLimit.status} ${atLimit.text.slice(0, 200)}`);
      for (const levels of [65, 100_000]) {
        const deep = await route.send(levels);
        assert.equal(deep.status, 400, deep.text.slice(0, 200));
        assert.ok(route.refused(deep), deep.text.slice(0, 200));
      }
      const next = await user.client.from('projects').select('id').eq('user_id', user.id);
      assert.equal(next.error, null);
    });
  }

  test('sign-up data at the limit is stored whole', async () => {
    const email = address('deep-stored');
    const r = await raw('/auth/v1/signup', { method: 'POST', headers: json, body: `{"email":"${email}","password":"correct horse 1","data":{"nest":${objects(62)}}}` });
    assert.equal(r.status, 200, r.text.slice(0, 200));
    let depth = 0;
    for (let v = r.json.user_metadata.nest; v && Object.keys(v).length; v = v.a) depth += 1;
    assert.equal(depth, 61);
  });
});

describe('upload size', () => {
  const cap = 5 * 1024 * 1024;
  const pid = Number(readFileSync(join(process.env.ZENDARO_HOSTED_DIR, 'standin.pid'), 'utf8').trim());
  const residentBytes = () => {
    const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith('VmRSS:'));
    return Number(line.match(/(\d+)/)[1]) * 1024;
  };

  // Streams 64 KB chunks until the gateway answers or `limit` bytes went out; answers what came back.
  function chunkedUpload(headers, limit) {
    const { hostname, port } = new URL(url);
    return new Promise((resolve, reject) => {
      const socket = connect({ host: hostname, port: Number(port) });
      let answer = '';
      let sent = 0;
      let answered = false;
      const chunk = Buffer.concat([Buffer.from('10000\r\n'), Buffer.alloc(0x10000, 'a'), Buffer.from('\r\n')]);
      const pump = () => {
        while (!answered && sent < limit) {
          sent += 0x10000;
          if (!socket.write(chunk)) { socket.once('drain', pump); return; }
        }
      };
      socket.on('connect', () => {
        socket.write(`POST /rest/v1/projects HTTP/1.1\r\nHost: ${hostname}\r\nContent-Type: application/json\r\n` +
          `Transfer-Encoding: chunked\r\n${headers}\r\n`);
        pump();
      });
      socket.on('data', (data) => { answered = true; answer += data; });
      // The gateway ends its side after the answer; ending ours lets it close at once.
      socket.on('end', () => socket.end());
      socket.on('error', (e) => (answered ? resolve({ answer, sent }) : reject(e)));
      socket.on('close', () => resolve({ answer, sent }));
    });
  }

  for (const [label, headers] of [['without a key', ''], ['with the publishable key', `apikey: ${publishableKey}\r\n`]]) {
    test(`a chunked upload past the cap ${label} gets 413 while it arrives and is never held`, async () => {
      const before = residentBytes();
      const limit = 64 * 1024 * 1024;
      const { answer, sent } = await chunkedUpload(headers, limit);
      assert.match(answer, /^HTTP\/1\.1 413 /);
      assert.match(answer, /Request body too large/);
      assert.ok(sent < limit, 'the answer came before the upload ended');
      const grown = residentBytes() - before;
      assert.ok(grown < 2 * cap, `resident memory grew by ${grown} bytes`);
      assert.deepEqual(await dev('ping', {}, { method: 'GET' }), { ok: true });
    });
  }
});
