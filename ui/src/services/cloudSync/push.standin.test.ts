// The push engine with the real client library against the hosted stand-in and an in-memory
// native side that records the claims' marks and the applies.
import { readFileSync } from 'node:fs';
import { randomUUID } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { createClient } from '@supabase/supabase-js';
import { createCloudPush } from './push';
import type { AppSupabaseClient } from '../supabaseClient';
import { FakeNative, event } from '../../test/fakeCloud';

function required(name: string): string {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set; run scripts/suites/31-cloud-push`);
  return value;
}
const url = required('ZENDARO_HOSTED_URL');
const publishableKey = required('ZENDARO_HOSTED_PUBLISHABLE_KEY');
const secretKey = readFileSync(required('ZENDARO_HOSTED_SECRET_KEY_FILE'), 'utf8').trim();

async function dev(path: string, body: unknown = {}): Promise<any> {
  const response = await fetch(`${url}/__dev/${path}`, {
    method: 'POST',
    headers: { apikey: secretKey, 'content-type': 'application/json' },
    body: JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`dev ${path} answered ${response.status}: ${text}`);
  return text ? JSON.parse(text) : null;
}

function memoryStorage() {
  const items = new Map<string, string>();
  return { getItem: (k: string) => items.get(k) ?? null, setItem: (k: string, v: string) => void items.set(k, v), removeItem: (k: string) => void items.delete(k) };
}

/** A signed-in client as the app builds it; fetchImpl lets a case cut the line. */
async function signedIn(fetchImpl?: typeof fetch): Promise<{ id: string; client: AppSupabaseClient }> {
  const email = `push-${randomUUID()}@example.com`;
  const created = await dev('users', { email, password: 'correct horse 1' });
  const client = createClient(url, publishableKey, {
    auth: { flowType: 'pkce', autoRefreshToken: false, persistSession: true, detectSessionInUrl: false, storage: memoryStorage() },
    global: fetchImpl ? { fetch: fetchImpl } : undefined,
  });
  const { error } = await client.auth.signInWithPassword({ email, password: 'correct horse 1' });
  if (error) throw error;
  return { id: created.id, client };
}

function engineFor(client: AppSupabaseClient, native: FakeNative) {
  const errors: unknown[][] = [];
  const engine = createCloudPush({
    native,
    client: async () => client,
    available: () => true,
    log: { info: () => {}, error: (...args) => void errors.push(args) },
  });
  return { engine, errors };
}

const OLD = '2026-04-01T10:00:00+00:00';
const NEW = '2026-04-02T10:00:00+00:00';
const timeEntry = (id: string, extra: Record<string, unknown> = {}) => ({
  id, user_id: 'local', start_time: OLD, end_time: OLD, duration: 60, created_at: OLD, updated_at: OLD, ...extra,
});

describe('push against the stand-in', () => {
  it('follows the cloud when the guard refuses an older upsert', async () => {
    const { id, client } = await signedIn();
    const newer = { ...timeEntry(randomUUID()), user_id: id, note: 'edited on the laptop', updated_at: NEW, deleted: false };
    expect((await client.from('time_entries').upsert([newer], { onConflict: 'id' })).error).toBeNull();
    const native = new FakeNative();
    const stale = event('time_entry', newer.id);
    native.events = [stale];
    native.snapshotTables = { time_entry: [timeEntry(newer.id, { note: 'older here' })] };
    await engineFor(client, native).engine.pushNow('test');
    const { data } = await client.from('time_entries').select('note').eq('id', newer.id);
    expect(data).toEqual([{ note: 'edited on the laptop' }]);
    expect(native.applies).toHaveLength(1);
    expect(native.applies[0]).toMatchObject({ authUserId: id, entityType: 'time_entry' });
    expect(native.applies[0]).not.toHaveProperty('cursorId');
    expect(native.applies[0].rows).toEqual([expect.objectContaining({ id: newer.id, note: 'edited on the laptop', updated_at: expect.stringMatching(/^2026-04-02T10:00:00/) })]);
    expect(native.outcome()).toEqual({ [stale.id]: 'synced' });
  });

  it('reads back a late delete older than a cloud edit, and acknowledges one of a row never pushed', async () => {
    const { id, client } = await signedIn();
    const project = { id: randomUUID(), user_id: id, name: 'Renamed elsewhere', created_at: OLD, updated_at: NEW, deleted: false };
    expect((await client.from('projects').upsert([project], { onConflict: 'id' })).error).toBeNull();
    const native = new FakeNative();
    const late = event('project', project.id, 'delete', { id: project.id, deleted: 1, deleted_at: OLD });
    const never = event('project', randomUUID(), 'delete', { id: 'x', deleted: 1, deleted_at: NEW });
    native.events = [late, never];
    await engineFor(client, native).engine.pushNow('test');
    const { data } = await client.from('projects').select('name, deleted').eq('id', project.id);
    expect(data).toEqual([{ name: 'Renamed elsewhere', deleted: false }]);
    expect(native.applies.map((a) => [a.entityType, a.rows.map((r) => r.id)])).toEqual([['project', [project.id]]]);
    expect(native.outcome()).toEqual({ [late.id]: 'synced', [never.id]: 'synced' });
  });

  it('writes 199 of 200 time entries and parks the one with a fractional duration', async () => {
    const { client } = await signedIn();
    const native = new FakeNative();
    const rows = Array.from({ length: 200 }, (_, i) => timeEntry(randomUUID(), i === 77 ? { duration: 12.5 } : {}));
    const events = rows.map((row) => event('time_entry', row.id));
    native.events = events;
    native.snapshotTables = { time_entry: rows };
    await engineFor(client, native).engine.pushNow('test');
    const stored = await client.from('time_entries').select('id', { count: 'exact', head: true });
    expect(stored.count).toBe(199);
    const outcome = native.outcome();
    const failed = native.marks.filter((m) => m.kind === 'failed');
    expect(failed).toHaveLength(1);
    expect(failed[0]).toMatchObject({ ids: [events[77].id], countAttempt: true });
    expect(failed[0].error).toMatch(/^time_entries upsert failed: invalid input syntax for type bigint/);
    expect(Object.values(outcome).filter((v) => v === 'synced')).toHaveLength(199);
  });

  it('defers client events while clients is dropped and sends projects without client_id', async () => {
    const { id, client } = await signedIn();
    const native = new FakeNative();
    const clientEvent = event('client', randomUUID());
    const projectId = randomUUID();
    const projectEvent = event('project', projectId);
    native.events = [clientEvent, projectEvent];
    native.snapshotTables = {
      client: [{ id: clientEvent.entityId, name: 'Acme', created_at: OLD, updated_at: OLD }],
      project: [{ id: projectId, name: 'Site', client_id: clientEvent.entityId, created_at: OLD, updated_at: OLD }],
    };
    await dev('drop-table?name=clients');
    try {
      await engineFor(client, native).engine.pushNow('test');
    } finally {
      await dev('restore-table?name=clients');
    }
    expect(native.outcome()).toEqual({ [clientEvent.id]: 'clients are not in the cloud yet', [projectEvent.id]: 'synced' });
    expect(native.marks.find((m) => m.kind === 'failed')?.countAttempt).toBe(false);
    const { data } = await client.from('projects').select('user_id, client_id').eq('id', projectId);
    expect(data).toEqual([{ user_id: id, client_id: null }]);
  });

  it("parks only the event whose id belongs to another account", async () => {
    const other = await signedIn();
    const taken = { ...timeEntry(randomUUID()), user_id: other.id, deleted: false };
    expect((await other.client.from('time_entries').upsert([taken], { onConflict: 'id' })).error).toBeNull();
    const { client } = await signedIn();
    const native = new FakeNative();
    const own = timeEntry(randomUUID());
    const foreign = event('time_entry', taken.id);
    const mine = event('time_entry', own.id);
    native.events = [foreign, mine];
    native.snapshotTables = { time_entry: [timeEntry(taken.id, { updated_at: NEW }), own] };
    await engineFor(client, native).engine.pushNow('test');
    const outcome = native.outcome();
    expect(outcome[mine.id]).toBe('synced');
    expect(outcome[foreign.id]).toMatch(/^time_entries upsert failed: .+ \+1$/);
    const { data } = await client.from('time_entries').select('id').eq('id', own.id);
    expect(data).toEqual([{ id: own.id }]);
  });

  it('stops the run uncounted with an expired session', async () => {
    const { id } = await signedIn();
    const expired = (await dev('token', { user_id: id, expires_in: -60 })).access_token as string;
    const rest = createClient(url, publishableKey, { accessToken: async () => expired });
    const client = {
      auth: { getSession: async () => ({ data: { session: { user: { id, email: null } } }, error: null }) },
      from: (table: string) => rest.from(table),
    } as unknown as AppSupabaseClient;
    const native = new FakeNative();
    const te = event('time_entry', randomUUID());
    native.events = [te];
    native.snapshotTables = { time_entry: [timeEntry(te.entityId)] };
    const { engine, errors } = engineFor(client, native);
    await engine.pushNow('test');
    expect(native.marks).toEqual([{ kind: 'failed', ids: [te.id], error: expect.stringMatching(/^time_entries upsert failed: /), countAttempt: false }]);
    expect(errors[0][0]).toBe('[SYNC_PUSH] Sync failed:');
  });

  it('fails every claimed event uncounted when the gateway goes away mid-run', async () => {
    let cut = false;
    const line: typeof fetch = (input, init) => {
      const target = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
      if (cut) return fetch(target.replace(url, 'http://127.0.0.1:9'), init);
      if (target.includes('/rest/v1/time_entries') && init?.method === 'POST') cut = true;
      return fetch(input, init);
    };
    const { client } = await signedIn(line);
    const native = new FakeNative();
    const te = timeEntry(randomUUID());
    const teEvent = event('time_entry', te.id);
    const appEvent = event('app_entry', randomUUID());
    native.events = [teEvent, appEvent];
    native.snapshotTables = {
      time_entry: [te],
      app_entry: [{ id: appEvent.entityId, time_entry_id: te.id, app_name: 'Code', start_time: OLD, created_at: OLD, updated_at: OLD }],
    };
    await engineFor(client, native).engine.pushNow('test');
    expect(native.marks).toHaveLength(1);
    expect(native.marks[0]).toMatchObject({ kind: 'failed', ids: [teEvent.id, appEvent.id], countAttempt: false });
    expect(native.marks[0].error).toMatch(/^app_entries upsert failed: .*fetch failed/i);
  });
});
