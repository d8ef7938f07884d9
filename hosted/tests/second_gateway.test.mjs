// A second gateway on the same cluster: what the client sees when the gateway goes away, and the
// optional check that REST tokens still belong to a live session.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createServer } from 'node:net';
import { fileURLToPath } from 'node:url';
import { createClient } from '@supabase/supabase-js';
import { dev, memoryStorage, publishableKey } from './helpers.mjs';

const bin = process.env.ZENDARO_STANDIN_BIN;
const root = fileURLToPath(new URL('../..', import.meta.url));

const freePort = () => new Promise((resolve) => {
  const server = createServer();
  server.listen(0, '127.0.0.1', () => { const { port } = server.address(); server.close(() => resolve(port)); });
});

async function startGateway(port, extra = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'zendaro-gateway-'));
  const extraFile = join(dir, 'extra.json');
  writeFileSync(extraFile, JSON.stringify(extra));
  const child = spawn(bin, [
    '--config', `${root}/hosted/standin/config.default.json`,
    '--config', `${process.env.ZENDARO_HOSTED_DIR}/standin.json`,
    '--config', `${root}/hosted/tests/standin.test.json`,
    '--config', extraFile, '--port', String(port), '--dev',
  ], { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' } });
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the second gateway did not start')), 20000);
    child.stdout.on('data', (chunk) => { if (String(chunk).includes('Listening on')) { clearTimeout(timer); resolve(); } });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`the second gateway exited with ${code}`)); });
  });
  return {
    url: `http://127.0.0.1:${port}`,
    stop: () => new Promise((resolve) => {
      child.removeAllListeners('exit');
      child.on('exit', () => { rmSync(dir, { recursive: true, force: true }); resolve(); });
      child.kill('SIGTERM');
    }),
  };
}

const clientFor = (gatewayUrl) => createClient(gatewayUrl, publishableKey, {
  auth: { flowType: 'pkce', autoRefreshToken: false, persistSession: true, detectSessionInUrl: false, storage: memoryStorage() },
});

describe('a second gateway on the same cluster', { skip: !bin }, () => {
  test('with the gateway gone, a refresh raced against 8 s ends in the time-out, not a refusal', async () => {
    const port = await freePort();
    let gateway = await startGateway(port);
    const user = await dev('users', { email: `offline-${Date.now()}@example.com`, password: 'correct horse 1' });
    const client = clientFor(gateway.url);
    const signIn = await client.auth.signInWithPassword({ email: user.email, password: 'correct horse 1' });
    assert.equal(signIn.error, null);
    await gateway.stop();

    const refresh = client.auth.refreshSession({ refresh_token: signIn.data.session.refresh_token });
    const outcome = await Promise.race([
      refresh.then((r) => ({ settled: r.error ? r.error.message : 'refreshed' })),
      new Promise((resolve) => setTimeout(() => resolve({ timeout: 'session refresh timeout after 8000ms' }), 8000)),
    ]);
    assert.deepEqual(outcome, { timeout: 'session refresh timeout after 8000ms' });
    // Back again, the library's own retry goes through and the token was never lost.
    gateway = await startGateway(port);
    const settled = await refresh;
    assert.equal(settled.error, null);
    await gateway.stop();
  });

  test('with the session check on, a signed-out access token no longer reads data', async () => {
    const gateway = await startGateway(await freePort(), { rest_checks_session: true });
    try {
      const user = await dev('users', { email: `checked-${Date.now()}@example.com`, password: 'correct horse 1' });
      const client = clientFor(gateway.url);
      const { data } = await client.auth.signInWithPassword({ email: user.email, password: 'correct horse 1' });
      const token = data.session.access_token;
      const read = (headers) => fetch(`${gateway.url}/rest/v1/profiles?select=auth_user_id`, { headers: { apikey: publishableKey, authorization: `Bearer ${token}`, ...headers } });
      assert.equal((await read()).status, 200);
      await client.auth.signOut({ scope: 'local' });
      const after = await read();
      assert.equal(after.status, 401);
      assert.equal((await after.json()).code, 'PGRST301');
      // A fixture token without a session is refused too.
      const bare = await fetch(`${gateway.url}/rest/v1/profiles?select=auth_user_id`, { headers: { apikey: publishableKey, authorization: `Bearer ${user.access_token}` } });
      assert.equal(bare.status, 401);
    } finally {
      await gateway.stop();
    }
  });
});
