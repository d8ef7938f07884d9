// A host SIGKILLed in the middle of a tracked session, again and again on one data folder: each
// start-up repairs what the kill left, and the store stays whole and consistent.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { DEADLINE_MS, hostProgram, sql, startHost, tempHome } from '../harness.js';

const ROUNDS = 8;
const PROJECT = 'kill-test-project';

// Small seeded generator, so a failing run can be repeated with ZENDARO_KILL_SEED.
function seeded(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function storeFiles(home) {
  const data = join(home.env.XDG_DATA_HOME, 'Zendaro');
  let profiles = [];
  try {
    profiles = readdirSync(join(data, 'profiles'));
  } catch {
    // the first start-up was killed before it made the profile's folder
  }
  return {
    root: join(data, 'zendaro.db'),
    profile: profiles.length === 1 ? join(data, 'profiles', profiles[0], 'data.db') : null,
  };
}

// The app's own transport, spoken straight: one invoke at a time, so at most one is in flight.
async function connectIpc(host) {
  const socket = new WebSocket(`ws://127.0.0.1:${host.port}/ipc?label=main&token=${host.token}`);
  await new Promise((done, failed) => {
    socket.addEventListener('open', done, { once: true });
    socket.addEventListener('error', () => failed(new Error('ipc socket refused')), { once: true });
  });
  let nextId = 1;
  const pending = new Map();
  const closed = new Promise((done) => socket.addEventListener('close', done, { once: true }));
  closed.then(() => {
    for (const [, settle] of pending) settle({ ok: false, error: 'closed', closed: true });
    pending.clear();
  });
  socket.addEventListener('message', (event) => {
    const message = JSON.parse(event.data);
    if (message.kind !== 'reply') return;
    pending.get(message.id)?.(message);
    pending.delete(message.id);
  });
  return {
    invoke(cmd, args) {
      const id = nextId++;
      const reply = new Promise((done) => pending.set(id, done));
      try {
        socket.send(JSON.stringify({ kind: 'invoke', id, cmd, args }));
      } catch {
        pending.delete(id);
        return Promise.resolve({ ok: false, error: 'closed', closed: true });
      }
      return reply;
    },
    close() { socket.close(); },
  };
}

function checkStore(files, killed, label) {
  assert.ok(files.profile, `${label}: the profile's database exists`);
  assert.equal(sql(files.profile, 'SELECT count(*) FROM time_entries WHERE end_time IS NULL'), '0',
    `${label}: no entry is left open`);
  const broken = sql(files.profile, `SELECT id || ' ' || quote(duration) || ' ' || productive_time || '+' || idle_time
      || '+' || break_time || ' ' || duration_ms || ' ' || quote(end_at - start_at) || ' ' || status FROM time_entries
    WHERE duration IS NULL OR duration != productive_time + idle_time + break_time OR duration_ms != duration * 1000
      OR end_at - start_at IS NOT duration_ms OR status != 'FINALIZED' OR is_active != 0`);
  assert.equal(broken, '', `${label}: every entry ends at its start plus its stored duration, its parts adding up`);
  assert.equal(sql(files.profile, `SELECT count(*) FROM time_entries t
    WHERE (SELECT count(*) FROM activity_entries a WHERE a.time_entry_id = t.id) != 1`), '0',
  `${label}: one counters row per entry`);
  assert.equal(sql(files.profile, `SELECT count(*) FROM project_entries p WHERE
      p.duration != (SELECT COALESCE(SUM(rollup_duration), 0) FROM time_entries WHERE project_id = p.project_id)
      OR p.duration != (SELECT COALESCE(SUM(duration), 0) FROM time_entries WHERE project_id = p.project_id)
      OR p.productive_time != (SELECT COALESCE(SUM(productive_time), 0) FROM time_entries WHERE project_id = p.project_id)
      OR p.idle_time != (SELECT COALESCE(SUM(idle_time), 0) FROM time_entries WHERE project_id = p.project_id)
      OR p.break_time != (SELECT COALESCE(SUM(break_time), 0) FROM time_entries WHERE project_id = p.project_id)`),
  '0', `${label}: the project's totals equal the sums of its entries`);
  if (killed) {
    const duration = Number(sql(files.profile, `SELECT duration FROM time_entries WHERE id = '${killed.id}'`));
    assert.ok(duration >= killed.acked && duration <= killed.sent,
      `${label}: the killed entry kept ${duration} s, between the last acknowledged ${killed.acked} and the last sent ${killed.sent}`);
  }
}

function integrityOk(files, label) {
  for (const file of [files.root, files.profile].filter(Boolean)) {
    assert.equal(sql(file, 'PRAGMA integrity_check'), 'ok', `${label}: integrity of ${file}`);
  }
}

// Drives one session until the host dies under it; answers what is known of the open entry. With
// a `target` ("start" or "final") the op after `after` others is of that kind and the kill is
// sent while it is in flight.
async function drive(ipc, random, { target, after, kill }) {
  let entry = null;
  let parts = [0, 0, 0];
  let ops = 0;
  const sum = () => parts[0] + parts[1] + parts[2];
  for (;;) {
    const aimed = target && ops === after;
    ops += 1;
    const choice = random();
    const startNow = aimed ? target === 'start' : !entry || choice < 0.08;
    const finalNow = aimed ? target === 'final' && entry !== null : choice < 0.16;
    if (startNow || !entry) {
      const reply = ipc.invoke('create_time_entry_local', {
        userId: null, projectId: PROJECT, entryType: 'work', startTime: new Date().toISOString(), templateId: null,
      });
      if (aimed) setTimeout(kill, Math.floor(random() * 3));
      const answered = await reply;
      if (answered.closed) return entry;
      assert.ok(answered.ok, `start refused: ${answered.error}`);
      entry = { id: answered.value.id, startMs: Date.parse(answered.value.created_at), acked: 0, sent: 0 };
      parts = [0, 0, 0];
    } else {
      const next = parts.map((part) => part + Math.floor(random() * 4));
      const total = next[0] + next[1] + next[2];
      entry.sent = total;
      const args = {
        id: entry.id, productiveTime: next[0], idleTime: next[1], breakTime: next[2], isActive: !finalNow,
        leftClicks: 1, totalClicks: 1, intensity: 10,
      };
      // A final end agrees with start + duration, so the check holds whether or not it committed.
      if (finalNow) args.endTime = new Date(entry.startMs + total * 1000).toISOString();
      const reply = ipc.invoke('checkpoint_tracking_local', args);
      if (aimed) setTimeout(kill, Math.floor(random() * 3));
      const answered = await reply;
      if (answered.closed) return entry;
      assert.ok(answered.ok, `checkpoint refused: ${answered.error}`);
      parts = next;
      entry.acked = sum();
      if (finalNow) entry = null;
    }
    await new Promise((done) => setTimeout(done, Math.floor(random() * 4)));
  }
}

test('a host killed mid-session comes back with the entry closed at its last checkpoint', async () => {
  const seed = Number(process.env.ZENDARO_KILL_SEED ?? Math.floor(Math.random() * 2 ** 31));
  console.log(`tracking kill seed: ${seed}`);
  const random = seeded(seed);
  const home = tempHome();
  try {
    let killed = null;
    for (let round = 0; round < ROUNDS; round += 1) {
      const label = `round ${round} (seed ${seed})`;
      if (round > 0 && random() < 0.3) {
        // A kill inside the start-up that repairs the previous kill.
        const child = spawn(hostProgram, ['--port', '0', '--token', 'x'.repeat(48)], { env: home.env, stdio: 'ignore' });
        const exited = new Promise((done) => child.on('exit', done));
        await new Promise((done) => setTimeout(done, Math.floor(random() * 60)));
        if (child.exitCode === null) process.kill(child.pid, 'SIGKILL');
        await exited;
        integrityOk(storeFiles(home), `${label}, after a start-up kill`);
      }
      const host = await startHost({ home });
      assert.ok(!host.exitedEarly, `${label}: the host ended at start (${host.code}): ${host.stderr}`);
      const files = storeFiles(home);
      checkStore(files, killed, `${label}, after restart`);

      const ipc = await connectIpc(host);
      // A third of the rounds aim the kill at a start or a final checkpoint; the rest kill at a
      // random moment of the traffic.
      const aim = random();
      const target = aim < 0.17 ? 'start' : aim < 0.34 ? 'final' : null;
      let killedAt = null;
      const sent = new Promise((done) => { killedAt = done; });
      const session = drive(ipc, random, {
        target, after: 5 + Math.floor(random() * 40), kill: () => { process.kill(host.pid, 'SIGKILL'); killedAt(); },
      });
      if (!target) {
        await new Promise((done) => setTimeout(done, 30 + Math.floor(random() * 400)));
        process.kill(host.pid, 'SIGKILL');
      } else {
        await Promise.race([sent, session]);
      }
      let timer;
      const outcome = await Promise.race([host.exited,
        new Promise((done) => { timer = setTimeout(() => done(null), DEADLINE_MS); })]);
      clearTimeout(timer);
      assert.ok(outcome, `${label}: the killed host ended`);
      killed = await session;
      ipc.close();
      console.log(`${label}: killed ${target ? `in a ${target}` : 'at random'} with ${killed ? `entry ${killed.id.slice(0, 8)} at ${killed.acked}..${killed.sent} s` : 'no entry open'}`);
      integrityOk(storeFiles(home), `${label}, host down`);
    }
    const last = await startHost({ home });
    assert.ok(!last.exitedEarly, `the last start failed: ${last.stderr}`);
    try {
      checkStore(storeFiles(home), killed, `after the last kill (seed ${seed})`);
      assert.ok(Number(sql(storeFiles(home).profile, 'SELECT count(*) FROM time_entries')) > 0, 'entries were tracked');
    } finally {
      await last.stop();
    }
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});
