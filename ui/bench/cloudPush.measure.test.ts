// @vitest-environment node
// 10,000 changed time entries pushed by the engine (forced runs of 200) with the native commands
// answered by the test host, against bare REST upserts of the same rows in 200-row requests. The
// stand-in and the test host are started by bench/cloud-push.sh; the figures go to a JSON file.
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { randomUUID } from 'node:crypto';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { createClient } from '@supabase/supabase-js';
// Node 20's own WebSocket closed the connection on the 8.4 MB snapshot of 10,000 entries (4.2 MB
// passed); undici's takes messages up to 128 MB.
import { WebSocket as LargeMessageSocket } from 'undici';
import { Bridge } from '../src/platform/bridge';
import { createWebSocketTransport } from '../src/platform/transport';
import { createCloudPush } from '../src/services/cloudSync/push';
import { mapRow } from '../src/services/cloudSync/pushMappings';
import { rows as rowsOf, type Row } from '../src/services/localDb/rows';
import { toSyncOutboxEvent, toSyncSnapshot } from '../src/services/localDb/sync';
import type { AppSupabaseClient } from '../src/services/supabaseClient';

const env = (name: string) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set; run bench/cloud-push.sh`);
  return value;
};
const ENTRIES = Number(process.env.ZENDARO_BENCH_ENTRIES ?? 10_000);
const BATCH = 200;
const url = env('ZENDARO_HOSTED_URL');
const key = env('ZENDARO_HOSTED_PUBLISHABLE_KEY');
const secret = readFileSync(env('ZENDARO_HOSTED_SECRET_KEY_FILE'), 'utf8').trim();
const main = new Bridge(createWebSocketTransport(
  `ws://127.0.0.1:${env('ZENDARO_BENCH_HOST_PORT')}/ipc?label=main&token=${env('ZENDARO_BENCH_HOST_TOKEN')}`,
  (address) => new LargeMessageSocket(address) as never,
));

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
  return { id: created.id, email, client };
}

async function until<T>(check: () => Promise<T | null>, what: string): Promise<T> {
  for (let i = 0; i < 300; i += 1) {
    const value = await check().catch(() => null);
    if (value) return value;
    await new Promise((done) => setTimeout(done, 100));
  }
  throw new Error(`timed out waiting for ${what}`);
}

const quote = (v: unknown) => (v === null ? 'NULL' : typeof v === 'number' ? String(v) : `'${String(v).replace(/'/g, "''")}'`);

it('pushes the changed entries and times them against bare upserts', async () => {
  const owner = await account();
  await main.invoke('link_auth_user', { authUserId: owner.id, email: owner.email });
  await until(async () => ((await main.invoke<Row>('get_current_user'))?.auth_user_id === owner.id ? true : null), 'the linked profile');
  await until(async () => (await main.invoke('get_today_time_entries_local', { userId: null }), true), 'the profile store');

  let snapshotMs = 0;
  let lastClaim = 0;
  const engine = createCloudPush({
    native: {
      claim: async (limit) => {
        const claimed = rowsOf(await main.invoke('claim_sync_outbox_events', { limit })).map(toSyncOutboxEvent);
        lastClaim = claimed.length;
        return claimed;
      },
      snapshot: async () => {
        const started = performance.now();
        const snapshot = toSyncSnapshot(await main.invoke('get_sync_snapshot_local'));
        snapshotMs += performance.now() - started;
        return snapshot;
      },
      markSynced: async (eventIds) => void (await main.invoke('mark_sync_outbox_events_synced', { eventIds })),
      markFailed: async (eventIds, error, countAttempt) => void (await main.invoke('mark_sync_outbox_events_failed', { eventIds, error, countAttempt })),
      apply: (request) => main.invoke('apply_cloud_sync_batch', { ...request }),
    },
    client: async () => owner.client,
    available: () => true,
    log: { info: () => {}, error: (...args) => failures.push(args.map(String).join(' ')) },
  });
  const failures: string[] = [];
  // A failed run leaves its events open: stop at once rather than claim them again and again.
  const push = async () => {
    await engine.pushNow('bench');
    if (failures.length) throw new Error(`a push run failed: ${failures[0]}`);
  };
  // What the link itself queued goes first, outside the measure.
  do await push(); while (lastClaim > 0);

  const db = join(env('ZENDARO_BENCH_DATA_HOME'), 'Zendaro', 'profiles', owner.id, 'data.db');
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
  const engineStart = performance.now();
  do {
    await push();
    runs += 1;
  } while (lastClaim > 0 && runs <= ENTRIES / BATCH + 10);
  const engineMs = performance.now() - engineStart;
  const { count } = await owner.client.from('time_entries').select('id', { count: 'exact', head: true });
  expect(count).toBe(ENTRIES);

  // The same rows, mapped as the engine maps them, into a second account by bare 200-row upserts.
  const other = await account();
  const raw = await main.invoke('get_sync_snapshot_local');
  const snapshotBytes = JSON.stringify(raw).length;
  const snapshot = toSyncSnapshot(raw);
  const local = snapshot.tables.find((t) => t.entity_type === 'time_entry')?.rows ?? [];
  const ctx = { authUserId: other.id, sessionEmail: null, generatedAt: snapshot.generated_at, cloudHasClients: true };
  const mapped = local.map((row) => ({ ...mapRow('time_entry', row, ctx), id: `${row.id}-bare` }));
  const bareStart = performance.now();
  for (let at = 0; at < mapped.length; at += BATCH) {
    const { error } = await other.client.from('time_entries').upsert(mapped.slice(at, at + BATCH), { onConflict: 'id' });
    if (error) throw new Error(error.message);
  }
  const bareMs = performance.now() - bareStart;

  writeFileSync(env('ZENDARO_BENCH_OUT'), JSON.stringify({ entries: ENTRIES, runs, engineMs, snapshotMs, bareMs, snapshotBytes }));
}, 900_000);
