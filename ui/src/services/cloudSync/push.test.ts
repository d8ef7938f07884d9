import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createCloudPush, type CloudPush } from './push';
import { FakeCloud, FakeNative, event } from '../../test/fakeCloud';

const OLD = '2026-04-01T10:00:00Z';
const NEW = '2026-04-02T10:00:00Z';
const entry = (id: string, extra: Record<string, unknown> = {}) => ({ id, start_time: OLD, updated_at: OLD, ...extra });

let cloud: FakeCloud;
let native: FakeNative;
let log: { info: ReturnType<typeof vi.fn<(...args: unknown[]) => void>>; error: ReturnType<typeof vi.fn<(...args: unknown[]) => void>> };
let clock: number;
let engine: CloudPush;

beforeEach(() => {
  cloud = new FakeCloud();
  native = new FakeNative();
  log = { info: vi.fn<(...args: unknown[]) => void>(), error: vi.fn<(...args: unknown[]) => void>() };
  clock = 1_000_000;
  engine = createCloudPush({ native, client: async () => cloud.client(), available: () => true, now: () => clock, log });
});

const writes = () => cloud.requests.filter((r) => r.op !== 'select');

describe('run guards', () => {
  it('leases, logs no work and keeps the 10 s gap between unforced runs', async () => {
    await engine.pushLocalChanges('interval');
    expect(log.info).toHaveBeenCalledWith('[SYNC_PUSH] No local outbox work (interval)', { authUserId: 'user-1' });
    native.events = [event('time_entry', 't1')];
    native.snapshotTables = { time_entry: [entry('t1')] };
    clock += 9_999;
    await engine.pushLocalChanges('interval');
    expect(native.snapshotReads).toBe(0);
    await engine.pushNow('startup-post-restore');
    expect(native.outcome()).toEqual({ [native.marks[0].ids[0]]: 'synced' });
  });

  it('does nothing without a session, or while a run is in progress', async () => {
    cloud.session = null;
    native.events = [event('time_entry', 't1')];
    await engine.pushNow();
    expect(native.events).toHaveLength(1);
    cloud.session = { user: { id: 'user-1', email: null } };
    native.snapshotTables = { time_entry: [entry('t1')] };
    const first = engine.pushNow();
    await engine.pushNow();
    await first;
    expect(native.snapshotReads).toBe(1);
  });

  it('stops before leasing when the session cannot be read', async () => {
    cloud.sessionError = { code: '', message: 'refresh failed' };
    native.events = [event('time_entry', 't1')];
    await engine.pushNow();
    expect(log.error).toHaveBeenCalledWith('[SYNC_PUSH] Sync failed:', 'Could not read Supabase session: refresh failed');
    expect(native.events).toHaveLength(1);
  });
});

describe('settling events', () => {
  it('parks a missing row, exempts one deleted in the same run, and logs the counts', async () => {
    const missing = event('project', 'gone');
    const recreated = event('time_entry', 't9');
    const removed = event('time_entry', 't9', 'delete', { id: 't9', deleted: 1, deleted_at: NEW });
    native.events = [missing, recreated, removed];
    native.snapshotTables = { project: [], time_entry: [] };
    await engine.pushNow('manual');
    expect(native.outcome()).toEqual({
      [missing.id]: 'missing local row for claimed outbox event +1',
      [recreated.id]: 'synced',
      [removed.id]: 'synced',
    });
    expect(log.info).toHaveBeenCalledWith('[SYNC_PUSH] Synced product data (manual)', {
      authUserId: 'user-1', localCacheProfileId: 'user-1', claimedEvents: 3, syncedEvents: 2, parkedEvents: 1,
    });
  });

  it('defers clients when the table is missing and sends projects without client_id', async () => {
    cloud.fail = (r) => (r.table === 'clients' ? { code: 'PGRST205', message: "Could not find the table 'public.clients' in the schema cache" } : null);
    const client = event('client', 'c1');
    const project = event('project', 'p1');
    native.events = [client, project];
    native.snapshotTables = { client: [{ id: 'c1', name: 'Acme', updated_at: OLD }], project: [{ id: 'p1', name: 'Site', client_id: 'c1', updated_at: OLD }] };
    await engine.pushNow();
    expect(native.outcome()).toEqual({ [client.id]: 'clients are not in the cloud yet', [project.id]: 'synced' });
    expect(cloud.rows('projects')[0]).not.toHaveProperty('client_id');
    expect(engine.state.cloudHasClients).toBe(false);
  });

  it('parks the profile group without a profile row, and only profile and consent on a profile data error', async () => {
    const profile = event('profile', 'user-1');
    const answer = event('onboarding_response', 'o1');
    native.events = [profile, answer];
    native.snapshotTables = { profile: [], onboarding_response: [{ id: 'o1', question_key: 'goal', response_value: '1' }] };
    await engine.pushNow();
    expect(native.outcome()).toEqual({
      [profile.id]: 'missing local row for claimed outbox event +1',
      [answer.id]: 'missing local profile row for claimed profile-group event +1',
    });

    const consent = event('privacy_consent', 'pc1');
    const answer2 = event('onboarding_response', 'o1');
    native.marks.length = 0;
    native.events = [consent, answer2];
    native.snapshotTables = {
      profile: [{ id: 'user-1', onboarding_completed: 1 }],
      onboarding_response: [{ id: 'o1', question_key: 'goal', response_value: '1' }],
      privacy_consent: [{ id: 'pc1', policy_version: '3', accepted_at: OLD }],
    };
    cloud.fail = (r) => (r.table === 'profiles' ? { code: '23514', message: 'violates check (onboarding_completed)' } : null);
    await engine.pushNow();
    expect(native.outcome()).toEqual({ [answer2.id]: 'synced', [consent.id]: 'profiles upsert failed: violates check (…) +1' });
  });

  it('defers segments whose time entry was parked in the same run', async () => {
    cloud.fail = (r) => (r.op === 'upsert' && r.rows!.some((row) => row.duration === 12.5) ? { code: '22P02', message: 'invalid input syntax for type bigint: "12.5"' } : null);
    const bad = event('time_entry', 't1');
    const app = event('app_entry', 'a1');
    const activity = event('activity_entry', 'x1');
    const other = event('app_entry', 'a2');
    native.events = [bad, app, activity, other];
    native.snapshotTables = {
      time_entry: [entry('t1', { duration: 12.5 })],
      app_entry: [{ id: 'a1', time_entry_id: 't1', app_name: 'Code', start_time: OLD }, { id: 'a2', time_entry_id: 't0', app_name: 'Mail', start_time: OLD }],
      activity_entry: [{ id: 'x1', time_entry_id: 't1' }],
    };
    await engine.pushNow();
    expect(native.outcome()).toEqual({
      [bad.id]: 'time_entries upsert failed: invalid input syntax for type bigint: "12.5" +1',
      [app.id]: 'time entry is not in the cloud yet',
      [activity.id]: 'time entry is not in the cloud yet',
      [other.id]: 'synced',
    });
  });

  it('holds children back, uncounted, while their project or session waits out a back-off; with it in the run they go after it', async () => {
    // p1 and t1 changed here and are not in the cloud yet: their own events are not claimable now.
    const late = event('time_entry', 't2');
    const segment = event('app_entry', 'a1');
    const free = event('time_entry', 't3');
    native.events = [late, segment, free];
    native.snapshotTables = {
      project: [{ id: 'p1', name: 'Offline', synced: 0 }, { id: 'p2', name: 'In the cloud', synced: 1 }],
      time_entry: [entry('t1', { synced: 0 }), entry('t2', { project_id: 'p1' }), entry('t3', { project_id: 'p2' })],
      app_entry: [{ id: 'a1', time_entry_id: 't1', app_name: 'Code', start_time: OLD }],
    };
    await engine.pushNow();
    expect(native.outcome()).toEqual({
      [late.id]: 'project is not in the cloud yet',
      [segment.id]: 'time entry is not in the cloud yet',
      [free.id]: 'synced',
    });
    expect(cloud.rows('time_entries').map((row) => row.id)).toEqual(['t3']);

    const project = event('project', 'p1');
    const again = event('time_entry', 't2');
    native.events = [again, project];
    native.marks.length = 0;
    await engine.pushNow();
    expect(native.outcome()).toEqual({ [again.id]: 'synced', [project.id]: 'synced' });
    const order = cloud.requests.filter((r) => r.op === 'upsert').map((r) => r.table);
    expect(order.slice(-2)).toEqual(['projects', 'time_entries']);
  });

  it('fails every claimed event uncounted when the network goes mid-run', async () => {
    cloud.fail = (r) => (r.table === 'app_entries' ? { code: '', message: 'TypeError: fetch failed' } : null);
    const te = event('time_entry', 't1');
    const app = event('app_entry', 'a1');
    native.events = [te, app];
    native.snapshotTables = { time_entry: [entry('t1')], app_entry: [{ id: 'a1', time_entry_id: 't1', app_name: 'Code', start_time: OLD }] };
    await engine.pushNow();
    const text = 'app_entries upsert failed: TypeError: fetch failed';
    expect(native.outcome()).toEqual({ [te.id]: text, [app.id]: text });
    expect(cloud.rows('time_entries')).toHaveLength(1);
    expect(log.error).toHaveBeenCalledWith('[SYNC_PUSH] Sync failed:', text);
  });
});

describe('following the cloud', () => {
  it('reads back an upsert the guard refused and applies it without a cursor', async () => {
    cloud.rows('time_entries').push({ id: 't1', user_id: 'user-1', note: 'newer', updated_at: NEW, deleted: false });
    const refused = event('time_entry', 't1');
    const fresh = event('time_entry', 't2');
    native.events = [refused, fresh];
    native.snapshotTables = { time_entry: [entry('t1', { note: 'older' }), entry('t2')] };
    await engine.pushNow();
    expect(native.applies).toEqual([
      { authUserId: 'user-1', entityType: 'time_entry', rows: [expect.objectContaining({ id: 't1', note: 'newer', updated_at: NEW })] },
    ]);
    expect(native.outcome()).toEqual({ [refused.id]: 'synced', [fresh.id]: 'synced' });
  });

  it('leaves the refused row alone when the read-back is switched off, and still settles its event', async () => {
    cloud.rows('time_entries').push({ id: 't1', user_id: 'user-1', note: 'newer', updated_at: NEW, deleted: false });
    const refused = event('time_entry', 't1');
    native.events = [refused];
    native.snapshotTables = { time_entry: [entry('t1', { note: 'older' })] };
    const off = createCloudPush({ native, client: async () => cloud.client(), available: () => true, now: () => clock, log, readBackRefused: () => false });
    await off.pushNow();
    expect(native.applies).toEqual([]);
    expect(cloud.rows('time_entries')[0]).toMatchObject({ note: 'newer' });
    expect(native.outcome()).toEqual({ [refused.id]: 'synced' });
  });

  it('stamps a soft delete with its own time, and reads back one the cloud refused', async () => {
    cloud.rows('projects').push({ id: 'p1', user_id: 'user-1', name: 'Edited elsewhere', updated_at: NEW, deleted: false });
    cloud.rows('projects').push({ id: 'p2', user_id: 'user-1', name: 'Old', updated_at: OLD, deleted: false });
    const late = event('project', 'p1', 'delete', { id: 'p1', deleted: 1, deleted_at: '2026-04-01T12:00:00Z' });
    const plain = event('project', 'p2', 'delete', { id: 'p2', deleted: 1, deleted_at: '2026-04-03T08:00:00Z' });
    const never = event('project', 'p3', 'delete', { id: 'p3', deleted: 1 });
    native.events = [late, plain, never];
    await engine.pushNow();
    expect(cloud.rows('projects')[1]).toMatchObject({ deleted: true, updated_at: '2026-04-03T08:00:00Z' });
    expect(cloud.requests.find((r) => r.op === 'update' && r.filters.some(([, , v]) => v === 'p3'))?.values)
      .toEqual({ deleted: true, updated_at: native.generatedAt });
    expect(native.applies).toEqual([{ authUserId: 'user-1', entityType: 'project', rows: [expect.objectContaining({ id: 'p1', name: 'Edited elsewhere', deleted: false })] }]);
    expect(new Set(Object.values(native.outcome()))).toEqual(new Set(['synced']));
  });

  it('acknowledges a natural-key delete whose key was written in the same run without a request', async () => {
    const gone = event('app_icon', 'icon-old', 'delete', { id: 'icon-old', app_name: 'Code', deleted: 1, deleted_at: OLD });
    const again = event('app_icon', 'icon-new');
    const byId = event('app_category', 'cat-1', 'delete', { id: 'cat-1', deleted: 1 });
    native.events = [gone, again, byId];
    native.snapshotTables = { app_icon: [{ id: 'icon-new', app_name: 'Code', icon_key: 'k', updated_at: NEW }], app_category: [] };
    await engine.pushNow();
    const updates = writes().filter((r) => r.op === 'update');
    expect(updates).toHaveLength(1);
    expect(updates[0]).toMatchObject({ table: 'app_category_map', filters: [['user_id', 'eq', 'user-1'], ['id', 'eq', 'cat-1']] });
    expect(cloud.rows('app_icons')).toEqual([expect.objectContaining({ app_name: 'Code', deleted: false })]);
    expect(new Set(Object.values(native.outcome()))).toEqual(new Set(['synced']));
  });
});

describe('42501', () => {
  const rls = { code: '42501', message: 'new row violates row-level security policy for table "time_entries"' };

  it('parks only the foreign row when the session can still read the table', async () => {
    cloud.fail = (r) => (r.op === 'upsert' && r.rows!.some((row) => row.id === 'foreign') ? rls : null);
    const foreign = event('time_entry', 'foreign');
    const own = event('time_entry', 'own');
    native.events = [foreign, own];
    native.snapshotTables = { time_entry: [entry('foreign'), entry('own')] };
    await engine.pushNow();
    expect(native.outcome()).toEqual({ [foreign.id]: `time_entries upsert failed: ${rls.message} +1`, [own.id]: 'synced' });
    expect(cloud.requests.filter((r) => r.op === 'select' && r.limit === 1)).toHaveLength(1);
  });

  it('stops the run uncounted when the session cannot', async () => {
    cloud.fail = (r) => (r.table === 'time_entries' ? rls : null);
    const own = event('time_entry', 'own');
    native.events = [own];
    native.snapshotTables = { time_entry: [entry('own')] };
    await engine.pushNow();
    expect(native.outcome()).toEqual({ [own.id]: `time_entries upsert failed: ${rls.message}` });
  });
});

it('parks a delete of an unsupported type', async () => {
  const profileDelete = event('profile', 'user-1', 'delete');
  native.events = [profileDelete];
  await engine.pushNow();
  expect(native.outcome()).toEqual({ [profileDelete.id]: 'profile delete marker failed: Unsupported delete sync entity type: profile +1' });
});
