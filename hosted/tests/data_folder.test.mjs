// scripts/hosted-up --data: a person's stand-in whose cluster, secrets and role passwords stay in
// one folder, so an account made in one run signs in in the next; mail is printed on the
// script's output. Each start runs on a free port of its own and is stopped by its pid files.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { chmodSync, closeSync, existsSync, mkdtempSync, openSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../..', import.meta.url));
const { publishable_key: publishableKey } = JSON.parse(readFileSync(join(root, 'hosted/standin/config.default.json'), 'utf8'));
const work = mkdtempSync(join(tmpdir(), 'zendaro-data-folder-'));
// As root the cluster runs as the postgres user, which must reach the folder.
chmodSync(work, 0o711);
const data = join(work, 'kept');

const freePort = () => new Promise((resolve) => {
  const server = createServer();
  server.listen(0, '127.0.0.1', () => { const { port } = server.address(); server.close(() => resolve(port)); });
});

function run(script, args, output) {
  const fd = openSync(output, 'a');
  // The output is a file: the gateway keeps printing mail on it after the script has ended.
  const child = spawn(join(root, 'scripts', script), args, { stdio: ['ignore', fd, fd], env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' } });
  closeSync(fd);
  return new Promise((resolve) => child.on('exit', (code) => resolve(code)));
}

let started = 0;
async function up() {
  const port = await freePort();
  const output = join(work, `up-${++started}.txt`);
  const code = await run('hosted-up', ['--data', data, '--port', String(port)], output);
  return { code, port, output, url: `http://127.0.0.1:${port}`, text: () => readFileSync(output, 'utf8') };
}
const down = () => run('hosted-down', ['--data', data], join(work, 'down.txt'));

after(async () => {
  await down();
  rmSync(work, { recursive: true, force: true });
});

async function auth(base, path, body) {
  const response = await fetch(`${base}/auth/v1/${path}`, {
    method: 'POST',
    headers: { apikey: publishableKey, 'content-type': 'application/json' },
    body: JSON.stringify(body),
  });
  return { status: response.status, json: await response.json() };
}
const signIn = (base, email) => auth(base, 'token?grant_type=password', { email, password: 'correct horse 9' });

// Digests only: a failed comparison must not print a secret.
function secretDigests() {
  const folder = join(data, 'secrets');
  return Object.fromEntries(readdirSync(folder).sort().map((name) =>
    [name, createHash('sha256').update(readFileSync(join(folder, name))).digest('hex')]));
}

const pidOf = (name) => Number(readFileSync(join(data, name), 'utf8').trim());
const alive = (pid) => { try { process.kill(pid, 0); return true; } catch { return false; } };
async function gone(pid) {
  for (let i = 0; i < 100 && alive(pid); i += 1) await new Promise((r) => setTimeout(r, 100));
  return !alive(pid);
}

const email = `kept-${process.pid}@example.com`;
let firstSecrets;
let userId;

test('first use makes the folder private, prints the sign-up code and the account confirms with it', async () => {
  const first = await up();
  assert.equal(first.code, 0, first.text());
  const mode = statSync(data).mode & 0o777;
  // As root the postgres user must still reach its cluster: only the owner lists the folder.
  assert.equal(mode, process.getuid() === 0 ? 0o711 : 0o700);
  assert.equal(statSync(join(data, 'secrets')).mode & 0o777, 0o700);
  for (const name of readdirSync(join(data, 'secrets'))) assert.equal(statSync(join(data, 'secrets', name)).mode & 0o777, 0o600, name);
  firstSecrets = secretDigests();

  const signedUp = await auth(first.url, 'signup', { email, password: 'correct horse 9' });
  assert.equal(signedUp.status, 200);
  userId = signedUp.json.id;
  let line;
  for (let i = 0; i < 50 && !line; i += 1) {
    line = first.text().split('\n').find((l) => l.startsWith(`[mail] to ${email}: `));
    if (!line) await new Promise((r) => setTimeout(r, 100));
  }
  const code = /Your Zendaro code is (\d{6})$/.exec(line ?? '')?.[1];
  assert.ok(code, `no code line in: ${first.text()}`);
  const verified = await auth(first.url, 'verify', { email, token: code, type: 'signup' });
  assert.equal(verified.status, 200);
  // Only the code reaches the output: no secret of the folder, no password, no token.
  for (const name of readdirSync(join(data, 'secrets'))) {
    for (const secret of readFileSync(join(data, 'secrets', name), 'utf8').split('\n').filter((s) => s.length > 8)) {
      assert.ok(!first.text().includes(secret), `${name} reached the output`);
    }
  }
  assert.ok(!first.text().includes('correct horse 9'));
  assert.ok(!first.text().includes(verified.json.refresh_token));

  assert.equal(await down(), 0);
  assert.ok(existsSync(join(data, 'pg', 'data', 'PG_VERSION')), 'the kept cluster was removed');
});

test('second use reuses the secrets and the rows: the account signs in with its password', async () => {
  const second = await up();
  assert.equal(second.code, 0, second.text());
  assert.deepEqual(secretDigests(), firstSecrets);
  const session = await signIn(second.url, email);
  assert.equal(session.status, 200);
  assert.equal(session.json.user.id, userId);
  assert.equal(await down(), 0);
});

test('pid files of a killed run do not stop a new start', async () => {
  const killed = await up();
  assert.equal(killed.code, 0, killed.text());
  const gateway = pidOf('standin.pid');
  const postgres = pidOf('postgres.pid');
  process.kill(gateway, 'SIGKILL');
  process.kill(postgres, 'SIGKILL');
  assert.ok(await gone(gateway) && await gone(postgres));

  const again = await up();
  assert.equal(again.code, 0, again.text());
  assert.equal((await signIn(again.url, email)).json.user?.id, userId);

  // A gateway killed alone leaves its cluster running: the next start stops and reuses it.
  const lonely = pidOf('postgres.pid');
  process.kill(pidOf('standin.pid'), 'SIGKILL');
  const third = await up();
  assert.equal(third.code, 0, third.text());
  assert.ok(await gone(lonely), 'the earlier cluster still runs');
  assert.equal((await signIn(third.url, email)).json.user?.id, userId);

  // A live stand-in in the folder is not started twice.
  const twice = await up();
  assert.equal(twice.code, 1);
  assert.match(twice.text(), /already holds a running stand-in/);
  assert.equal(await down(), 0);
});

test('a folder of another PostgreSQL version is named and refused; hosted-down never removes a kept folder', async () => {
  const version = join(data, 'pg', 'data', 'PG_VERSION');
  const kept = readFileSync(version, 'utf8');
  writeFileSync(version, '14\n');
  try {
    const refused = await up();
    assert.equal(refused.code, 1);
    assert.match(refused.text(), new RegExp(`${join(data, 'pg', 'data')} holds a PostgreSQL 14 cluster`));
  } finally {
    writeFileSync(version, kept);
  }
  // Even without --data (or --keep) the folder stays.
  assert.equal(await run('hosted-down', ['--dir', data], join(work, 'down.txt')), 0);
  assert.ok(existsSync(version));
});
