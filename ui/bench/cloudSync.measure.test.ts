// @vitest-environment node
// 10,000 hosted time entries pulled by the engine (pages of 200, one native apply answered by the
// test host) against bare pages of 200 of the same pull function from Node, and the cost of a loop
// step with nothing to do. The stand-in and the test host are started by bench/cloud-sync.sh.
import { readFileSync, writeFileSync } from 'node:fs';
import { randomUUID } from 'node:crypto';
import { expect, it } from 'vitest';
import { createClient } from '@supabase/supabase-js';
import { Bridge } from '../src/platform/bridge';
import { createWebSocketTransport } from '../src/platform/transport';
import { createCloudPush } from '../src/services/cloudSync/push';
import { createCloudPull, PULL_PAGE_SIZE } from '../src/services/cloudSync/pull';
import { createSyncLoop } from '../src/services/cloudSync/loop';
import { rows as rowsOf, type Row } from '../src/services/localDb/rows';
import { toSyncOutboxEvent, toSyncSnapshot, type CloudApplyResult, type CloudPullState } from '../src/services/localDb/sync';
import type { AppSupabaseClient } from '../src/services/supabaseClient';

const env = (name: string) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set; run bench/cloud-sync.sh`);
  return value;
};
const ENTRIES = Number(process.env.ZENDARO_BENCH_ENTRIES ?? 10_000);
const IDLE_STEPS = 20;
const url = env('ZENDARO_HOSTED_URL');
const key = env('ZENDARO_HOSTED_PUBLISHABLE_KEY');
const secret = readFileSync(env('ZENDARO_HOSTED_SECRET_KEY_FILE'), 'utf8').trim();
const main = new Bridge(createWebSocketTransport(
  `ws://127.0.0.1:${env('ZENDARO_BENCH_HOST_PORT')}/ipc?label=main&token=${env('ZENDARO_BENCH_HOST_TOKEN')}`,
  (address) => new WebSocket(address) as never,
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

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

it('pulls the hosted entries and times them against bare pull pages', async () => {
  const owner = await account();
  await main.invoke('link_auth_user', { authUserId: owner.id, email: owner.email });
  await until(async () => ((await main.invoke<Row>('get_current_user'))?.auth_user_id === owner.id ? true : null), 'the linked profile');
  await until(async () => (await main.invoke('get_today_time_entries_local', { userId: null }), true), 'the profile store');

  // Another device's history, written outside the measure.
  const base = Date.parse('2026-03-02T08:00:00Z');
  const hosted: Row[] = [];
  for (let n = 0; n < ENTRIES; n += 1) {
    const start = base + n * 3_600_000;
    hosted.push({
      id: randomUUID(), user_id: owner.id, entry_type: 'work', start_time: new Date(start).toISOString(),
      end_time: new Date(start + 1_800_000).toISOString(), duration: 1800, note: `entry ${n}`,
      created_at: new Date(start).toISOString(), updated_at: new Date(start + 1_800_000).toISOString(),
    });
  }
  for (let at = 0; at < hosted.length; at += 500) {
    const { error } = await owner.client.from('time_entries').upsert(hosted.slice(at, at + 500), { onConflict: 'id' });
    if (error) throw new Error(error.message);
  }

  const failures: string[] = [];
  const log = { info: () => {}, error: (...args: unknown[]) => void failures.push(args.map(String).join(' ')) };
  let applyMs = 0;
  let pages = 0;
  const counting = {
    ...owner.client,
    auth: owner.client.auth,
    rpc: (fn: string, args: unknown) => {
      if (fn === 'pull_time_entries') pages += 1;
      return owner.client.rpc(fn as never, args as never);
    },
  } as unknown as AppSupabaseClient;
  const pull = createCloudPull({
    native: {
      pullState: (authUserId) => main.invoke<CloudPullState>('get_cloud_pull_state_local', { authUserId }),
      apply: async (request) => {
        const started = performance.now();
        const reply = await main.invoke<CloudApplyResult>('apply_cloud_sync_batch', { ...request });
        applyMs += performance.now() - started;
        return reply;
      },
    },
    client: async () => counting,
    available: () => true,
    log,
  });
  const push = createCloudPush({
    native: {
      claim: async (limit) => rowsOf(await main.invoke('claim_sync_outbox_events', { limit })).map(toSyncOutboxEvent),
      snapshot: async () => toSyncSnapshot(await main.invoke('get_sync_snapshot_local')),
      markSynced: async (eventIds) => void (await main.invoke('mark_sync_outbox_events_synced', { eventIds })),
      markFailed: async (eventIds, error, countAttempt) => void (await main.invoke('mark_sync_outbox_events_failed', { eventIds, error, countAttempt })),
      apply: (request) => main.invoke('apply_cloud_sync_batch', { ...request }),
    },
    client: async () => owner.client,
    available: () => true,
    log,
  });
  // What the link queued, and the profile and answers, go first, outside the measure.
  await push.pushNow('bench');
  const loop = createSyncLoop({
    push: (reason) => push.pushLocalChanges(reason),
    pushNow: (reason) => push.pushNow(reason),
    pull: (reason) => pull.pullRemoteChanges(reason),
    available: () => true,
    broadcast: () => undefined,
  });

  const engineStart = performance.now();
  const summary = await pull.pullRemoteChanges('bench');
  const engineMs = performance.now() - engineStart;
  const enginePages = pages;
  if (failures.length) throw new Error(`the pull failed: ${failures[0]}`);
  const entries = summary?.batches.find((b) => b.entity_type === 'time_entry');
  expect(entries?.applied_count).toBe(ENTRIES);

  // The same pages, bare: the pull function from ('0', 0) to a short page.
  const bareStart = performance.now();
  let after = { xid: '0', seq: 0 };
  let bareRows = 0;
  for (;;) {
    const { data, error } = await owner.client.rpc('pull_time_entries' as never, { p_after_xid: after.xid, p_after_seq: after.seq, p_limit: PULL_PAGE_SIZE } as never);
    if (error) throw new Error((error as { message: string }).message);
    const page = data as unknown as Row[];
    bareRows += page.length;
    if (page.length < PULL_PAGE_SIZE) break;
    const last = page[page.length - 1];
    after = { xid: String(last.server_xid), seq: Number(last.server_seq) };
  }
  const bareMs = performance.now() - bareStart;
  expect(bareRows).toBe(ENTRIES);

  // A loop step with nothing to do: a push that leases nothing (forced, so the 10 s gap does not
  // make it free) and a pull of eleven empty pages.
  const idle: number[] = [];
  for (let n = 0; n < IDLE_STEPS; n += 1) {
    const started = performance.now();
    await loop.syncNow('interval');
    idle.push(performance.now() - started);
  }
  if (failures.length) throw new Error(`an idle step failed: ${failures[0]}`);

  writeFileSync(env('ZENDARO_BENCH_OUT'), JSON.stringify({
    entries: ENTRIES, pages: enginePages, engineMs, applyMs, bareMs, idleStepMs: median(idle), idleSteps: IDLE_STEPS,
  }));
}, 900_000);
