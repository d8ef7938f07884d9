// @vitest-environment node
// Two devices of one account: host A pushes 10,000 changed time entries through the engine (forced
// runs of 200) and host B pulls them through the engine (pages of 200, one native apply), against
// the bare REST requests of the same rows from Node: 200-row upserts, then pull-function pages of
// 200. The stand-in and both hosts are started by bench/cloud-sync.sh; the figures go to a JSON file.
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { randomUUID } from 'node:crypto';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { createClient } from '@supabase/supabase-js';
// The 8.4 MB snapshot of 10,000 entries needs undici's socket (see cloudPush.measure.test.ts).
import { WebSocket as LargeMessageSocket } from 'undici';
import { Bridge } from '../src/platform/bridge';
import { createWebSocketTransport } from '../src/platform/transport';
import { createCloudPush } from '../src/services/cloudSync/push';
import { createCloudPull, PULL_PAGE_SIZE } from '../src/services/cloudSync/pull';
import { mapRow } from '../src/services/cloudSync/pushMappings';
import { rows as rowsOf, type Row } from '../src/services/localDb/rows';
import { toSyncOutboxEvent, toSyncSnapshot, type CloudApplyResult, type CloudPullState } from '../src/services/localDb/sync';
import type { AppSupabaseClient } from '../src/services/supabaseClient';

const env = (name: string) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set; run bench/cloud-sync.sh`);
  return value;
};
const ENTRIES = Number(process.env.ZENDARO_BENCH_ENTRIES ?? 10_000);
const BATCH = 200;
const url = env('ZENDARO_HOSTED_URL');
const key = env('ZENDARO_HOSTED_PUBLISHABLE_KEY');
const secret = readFileSync(env('ZENDARO_HOSTED_SECRET_KEY_FILE'), 'utf8').trim();
const bridgeOf = (n: number) => new Bridge(createWebSocketTransport(
  `ws://127.0.0.1:${env(`ZENDARO_BENCH_HOST${n}_PORT`)}/ipc?label=main&token=${env(`ZENDARO_BENCH_HOST${n}_TOKEN`)}`,
  (address) => new LargeMessageSocket(address) as never,
));
const hostA = bridgeOf(2);
const hostB = bridgeOf(3);

async function account(): Promise<{ id: string; email: string; client: AppSupabaseClient }> {
  const email = `bench-${randomUUID()}@example.com`;
  const response = await fetch(`${url}/__dev/users`, {
    method: 'POST',
    headers: { apikey: secret, 'content-type': 'application/json' },
    body: JSON.stringify({ email, password: 'correct horse 1' }),
  });
  const created = (await response.json()) as { id: string };
  const items = new Map<string, string>();
  const client = createClient(url, key, {
    auth: { autoRefreshToken: false, persistSession: true, detectSessionInUrl: false,
      storage: { getItem: (k) => items.get(k) ?? null, setItem: (k, v) => void items.set(k, v), removeItem: (k) => void items.delete(k) } },
  });
  const { error } = await client.auth.signInWithPassword({ email, password: 'correct horse 1' });
  if (error) throw error;
  return { id: created.id, email, client: client as unknown as AppSupabaseClient };
}

async function until<T>(check: () => Promise<T | null>, what: string): Promise<T> {
  for (let i = 0; i < 300; i += 1) {
    const value = await check().catch(() => null);
    if (value) return value;
    await new Promise((done) => setTimeout(done, 100));
  }
  throw new Error(`timed out waiting for ${what}`);
}

async function linked(host: Bridge, owner: { id: string; email: string }) {
  await host.invoke('link_auth_user', { authUserId: owner.id, email: owner.email });
  await until(async () => ((await host.invoke<Row>('get_current_user'))?.auth_user_id === owner.id ? true : null), 'the linked profile');
  await until(async () => (await host.invoke('get_today_time_entries_local', { userId: null }), true), 'the profile store');
}

const quote = (v: unknown) => (v === null ? 'NULL' : typeof v === 'number' ? String(v) : `'${String(v).replace(/'/g, "''")}'`);

it('pushes 10,000 entries from one device and pulls them on another, against bare upserts and pull pages', async () => {
  const owner = await account();
  await linked(hostA, owner);
  await linked(hostB, owner);
  const failures: string[] = [];
  const log = { info: () => {}, error: (...args: unknown[]) => void failures.push(args.map(String).join(' ')) };

  let snapshotMs = 0;
  let lastClaim = 0;
  const push = createCloudPush({
    native: {
      claim: async (limit) => {
        const claimed = rowsOf(await hostA.invoke('claim_sync_outbox_events', { limit })).map(toSyncOutboxEvent);
        lastClaim = claimed.length;
        return claimed;
      },
      snapshot: async () => {
        const started = performance.now();
        const snapshot = toSyncSnapshot(await hostA.invoke('get_sync_snapshot_local'));
        snapshotMs += performance.now() - started;
        return snapshot;
      },
      markSynced: async (eventIds) => void (await hostA.invoke('mark_sync_outbox_events_synced', { eventIds })),
      markFailed: async (eventIds, error, countAttempt) => void (await hostA.invoke('mark_sync_outbox_events_failed', { eventIds, error, countAttempt })),
      apply: (request) => hostA.invoke('apply_cloud_sync_batch', { ...request }),
    },
    client: async () => owner.client,
    available: () => true,
    log,
  });
  const pushRun = async () => {
    await push.pushNow('bench');
    if (failures.length) throw new Error(`a push run failed: ${failures[0]}`);
  };
  let applyMs = 0;
  const pull = createCloudPull({
    native: {
      pullState: (authUserId) => hostB.invoke<CloudPullState>('get_cloud_pull_state_local', { authUserId }),
      apply: async (request) => {
        const started = performance.now();
        const reply = await hostB.invoke<CloudApplyResult>('apply_cloud_sync_batch', { ...request });
        applyMs += performance.now() - started;
        return reply;
      },
    },
    client: async () => owner.client,
    available: () => true,
    log,
  });
  // What the links queued goes first, and B catches up with it, outside the measure.
  do await pushRun(); while (lastClaim > 0);
  await pull.pullRemoteChanges('bench');

  const db = join(env('ZENDARO_BENCH_HOST2_DATA_HOME'), 'Zendaro', 'profiles', owner.id, 'data.db');
  const statements = ['.timeout 5000', 'BEGIN;'];
  const base = Date.parse('2026-03-02T08:00:00Z');
  for (let n = 0; n < ENTRIES; n += 1) {
    const start = base + n * 3_600_000;
    const row: Row = {
      id: `bench-entry-${n}`, user_id: owner.id, entry_type: 'work', start_time: new Date(start).toISOString(),
      end_time: new Date(start + 1_800_000).toISOString(), duration: 1800, is_active: 0, productive_time: 1500, idle_time: 300,
      break_time: 0, note: `entry ${n}`, created_at: new Date(start).toISOString(), updated_at: new Date(start + 1_800_000).toISOString(),
      status: 'FINALIZED', date_local: new Date(start).toISOString().slice(0, 10), start_at: start, end_at: start + 1_800_000,
      duration_ms: 1_800_000, productive_ms: 1_500_000, idle_ms: 300_000, break_ms: 0, tags: '["bench"]',
    };
    statements.push(`INSERT INTO time_entries (${Object.keys(row).join(', ')}) VALUES (${Object.values(row).map(quote).join(', ')});`);
  }
  statements.push('COMMIT;');
  execFileSync('sqlite3', ['-batch', db], { input: statements.join('\n') });

  let runs = 0;
  const pushStart = performance.now();
  do {
    await pushRun();
    runs += 1;
  } while (lastClaim > 0 && runs <= ENTRIES / BATCH + 10);
  const pushMs = performance.now() - pushStart;

  const pullStart = performance.now();
  const summary = await pull.pullRemoteChanges('bench');
  const pullMs = performance.now() - pullStart;
  if (failures.length) throw new Error(`the pull failed: ${failures[0]}`);
  expect(summary?.batches.find((b) => b.entity_type === 'time_entry')?.applied_count).toBe(ENTRIES);

  // The same rows, mapped as the engine maps them, for a second account: bare 200-row upserts,
  // then the pull function's pages of 200 from the start.
  const other = await account();
  const snapshot = toSyncSnapshot(await hostA.invoke('get_sync_snapshot_local'));
  const local = snapshot.tables.find((t) => t.entity_type === 'time_entry')?.rows ?? [];
  const ctx = { authUserId: other.id, sessionEmail: null, generatedAt: snapshot.generated_at, cloudHasClients: true };
  const mapped = local.map((row) => ({ ...mapRow('time_entry', row, ctx), id: `${row.id}-bare` }));
  const upsertStart = performance.now();
  for (let at = 0; at < mapped.length; at += BATCH) {
    const { error } = await other.client.from('time_entries').upsert(mapped.slice(at, at + BATCH), { onConflict: 'id' });
    if (error) throw new Error(error.message);
  }
  const bareUpsertMs = performance.now() - upsertStart;
  const pagesStart = performance.now();
  let after = { xid: '0', seq: 0 };
  let bareRows = 0;
  for (;;) {
    const { data, error } = await other.client.rpc('pull_time_entries' as never, { p_after_xid: after.xid, p_after_seq: after.seq, p_limit: PULL_PAGE_SIZE } as never);
    if (error) throw new Error((error as { message: string }).message);
    const page = data as unknown as Row[];
    bareRows += page.length;
    if (page.length < PULL_PAGE_SIZE) break;
    const last = page[page.length - 1];
    after = { xid: String(last.server_xid), seq: Number(last.server_seq) };
  }
  const barePagesMs = performance.now() - pagesStart;
  expect(bareRows).toBe(ENTRIES);

  writeFileSync(`${env('ZENDARO_BENCH_OUT')}.devices`, JSON.stringify({
    entries: ENTRIES, runs, pushMs, snapshotMs, pullMs, applyMs, bareUpsertMs, barePagesMs,
  }));
}, 900_000);
