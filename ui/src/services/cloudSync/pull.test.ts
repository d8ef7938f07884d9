import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createCloudPull, CLOUD_REQUEST_TIMEOUT_MS, PULL_TABLES, type CloudPull } from './pull';
import { FakePullCloud, FakePullNative } from '../../test/fakePull';

const T = '2026-04-01T10:00:00Z';
const rowsOf = (n: number, prefix = 'r') =>
  Array.from({ length: n }, (_, i) => ({ id: `${prefix}${i + 1}`, user_id: 'user-1', updated_at: T }));

let cloud: FakePullCloud;
let native: FakePullNative;
type LogFn = (...args: unknown[]) => void;
let log: { info: ReturnType<typeof vi.fn<LogFn>>; error: ReturnType<typeof vi.fn<LogFn>> };
let pull: CloudPull;

beforeEach(() => {
  cloud = new FakePullCloud();
  native = new FakePullNative();
  log = { info: vi.fn<LogFn>(), error: vi.fn<LogFn>() };
  pull = createCloudPull({ native, client: async () => cloud.client(), available: () => true, log });
});

const callsOf = (fn: string) => cloud.calls.filter((c) => c.fn === fn).map((c) => [c.args.p_after_xid, c.args.p_after_seq]);
const failure = () => log.error.mock.calls.find((c) => c[0] === '[SYNC_PULL] Pull failed:')?.[1];

describe('paging by the server pair', () => {
  it('starts every table at (0, 0) without a cursor, in pull order, and applies nothing when empty', async () => {
    const summary = await pull.pullRemoteChanges('startup');
    expect(cloud.calls.map((c) => c.fn)).toEqual(PULL_TABLES.map((t) => `pull_${t.table}`));
    expect(cloud.calls.every((c) => c.args.p_after_xid === '0' && c.args.p_after_seq === 0 && c.args.p_limit === 200)).toBe(true);
    expect(cloud.calls.map((c) => c.fn)).not.toContain('pull_privacy_consents');
    expect(native.applies).toEqual([]);
    expect(summary).toMatchObject({ reason: 'startup', authUserId: 'user-1', appliedCount: 0, batches: [] });
  });

  it('resumes from a stored pair and hands it to the apply as the pair the fetch started from', async () => {
    native.cursor('project', '42', 7);
    cloud.put('projects', [{ id: 'old', user_id: 'user-1', updated_at: T }], '42');
    cloud.put('projects', [{ id: 'p9', user_id: 'user-1', updated_at: T, server_seq: 8 }], '42');
    await pull.pullRemoteChanges();
    expect(callsOf('pull_projects')).toEqual([['42', 7]]);
    expect(native.applies).toHaveLength(1);
    expect(native.applies[0]).toMatchObject({
      entityType: 'project',
      cursorXid: '42',
      cursorSeq: 7,
      cursorUpdatedAt: T,
      cursorId: 'p9',
    });
    expect(native.applies[0].rows.map((r) => r.id)).toEqual(['p9']);
  });

  it('follows three full pages to a short one and applies all of them in one call', async () => {
    cloud.put('time_entries', rowsOf(650, 't'));
    await pull.pullRemoteChanges();
    expect(callsOf('pull_time_entries')).toEqual([['0', 0], ['10', 200], ['10', 400], ['10', 600]]);
    const applies = native.applies.filter((a) => a.entityType === 'time_entry');
    expect(applies).toHaveLength(1);
    expect(applies[0].rows).toHaveLength(650);
    expect(applies[0]).toMatchObject({ cursorXid: '0', cursorSeq: 0, cursorId: 't650' });
  });

  it('a later xid sorts after a greater seq of an earlier one', async () => {
    cloud.put('projects', rowsOf(199), '9');
    cloud.tables.get('projects')!.push({ id: 'late', user_id: 'user-1', updated_at: T, server_xid: '10', server_seq: 1 });
    cloud.put('projects', rowsOf(1, 'n'), '11');
    await pull.pullRemoteChanges();
    expect(callsOf('pull_projects')).toEqual([['0', 0], ['10', 1]]);
    expect(native.applies[0].rows).toHaveLength(201);
  });

  it('a full page whose last pair did not grow fails the pull and applies nothing of that type', async () => {
    cloud.answer = (call) =>
      call.fn === 'pull_projects'
        ? { data: rowsOf(200).map((r) => ({ ...r, server_xid: '5', server_seq: 3 })) }
        : undefined;
    native.cursor('project', '5', 3);
    expect(await pull.pullRemoteChanges()).toBeNull();
    expect(failure()).toBe('projects pull cursor did not advance after page 1; aborting to avoid an infinite restore loop.');
    expect(native.applies.map((a) => a.entityType)).not.toContain('project');
  });

  it('the profile comes through its pull function with its id from auth_user_id', async () => {
    cloud.put('profiles', [{ auth_user_id: 'user-1', id: 'remote-id', updated_at: T }]);
    await pull.pullRemoteChanges();
    expect(native.applies[0]).toMatchObject({ entityType: 'profile', cursorId: 'user-1', cursorUpdatedAt: T });
    await pull.pullRemoteChanges();
    expect(callsOf('pull_profiles')).toEqual([['0', 0], ['10', 1]]);
    expect(native.applies).toHaveLength(1);
  });

  it('the stamp falls back to answered_at, and a row without one leaves the time null', async () => {
    cloud.put('onboarding_responses', [{ id: 'a1', answered_at: '2026-01-01T00:00:00Z', updated_at: '  ' }]);
    cloud.put('focus_templates', [{ id: 'f1' }]);
    await pull.pullRemoteChanges();
    expect(native.applies.map((a) => [a.entityType, a.cursorUpdatedAt, a.cursorId])).toEqual([
      ['onboarding_response', '2026-01-01T00:00:00Z', 'a1'],
      ['focus_template', null, 'f1'],
    ]);
  });
});

describe('missing tables and failures', () => {
  const missing = [
    { code: '42P01', message: 'relation "public.clients" does not exist' },
    { code: 'PGRST205', message: 'Could not find the table' },
    { code: 'PGRST202', message: 'Could not find the function public.pull_clients' },
    { code: '', message: 'not in the schema cache' },
    { code: '', message: 'Relation clients Does Not Exist' },
  ];
  it.each(missing)('a missing clients table ($code $message) is skipped and projects still pull', async (error) => {
    cloud.answer = (call) => (call.fn === 'pull_clients' ? { error } : undefined);
    cloud.put('projects', rowsOf(2));
    const summary = await pull.pullRemoteChanges();
    expect(summary?.batches.map((b) => b.entity_type)).toEqual(['project']);
    expect(log.error).not.toHaveBeenCalled();
  });

  it('a missing projects table fails the pull, keeping the types applied before it', async () => {
    cloud.put('clients', rowsOf(1, 'c'));
    cloud.answer = (call) => (call.fn === 'pull_projects' ? { error: { code: '42P01', message: 'relation "projects" does not exist' } } : undefined);
    expect(await pull.pullRemoteChanges()).toBeNull();
    expect(failure()).toBe('projects pull failed: relation "projects" does not exist');
    expect(native.applies.map((a) => a.entityType)).toEqual(['client']);
    expect(cloud.calls.map((c) => c.fn)).not.toContain('pull_time_entries');
  });

  it('another error on clients fails the pull', async () => {
    cloud.answer = (call) => (call.fn === 'pull_clients' ? { error: { code: '42501', message: 'permission denied' } } : undefined);
    expect(await pull.pullRemoteChanges()).toBeNull();
    expect(failure()).toBe('clients pull failed: permission denied');
  });

  it.each([
    ['a page that is not a list', { rows: 'nope' }, 'time_entries pull failed: page 1 is not a list of rows'],
    ['a row without server_xid', [{ id: 'x', server_seq: 1 }], 'time_entries pull failed: a row of page 1 has no server_xid/server_seq'],
    ['a row without server_seq', [{ id: 'x', server_xid: '3' }], 'time_entries pull failed: a row of page 1 has no server_xid/server_seq'],
    ['a server_xid that is not digits', [{ id: 'x', server_xid: '3 or 1=1', server_seq: 1 }], 'time_entries pull failed: a row of page 1 has no server_xid/server_seq'],
  ])('%s fails the pull; nothing of that type is applied', async (_name, data, text) => {
    cloud.answer = (call) => (call.fn === 'pull_time_entries' ? { data } : undefined);
    native.cursor('time_entry', '3', 2);
    expect(await pull.pullRemoteChanges()).toBeNull();
    expect(failure()).toBe(text);
    expect(native.applies).toEqual([]);
    expect(native.cursors.find((c) => c.entity_type === 'time_entry')).toMatchObject({ last_pulled_xid: '3', last_pulled_seq: 2 });
  });

  it('a request over 15 s fails with the table and page', async () => {
    vi.useFakeTimers();
    try {
      cloud.put('projects', rowsOf(200));
      cloud.answer = (call) => (call.fn === 'pull_projects' && call.args.p_after_seq === 200 ? { wait: new Promise(() => undefined) } : undefined);
      const result = pull.pullRemoteChanges();
      await vi.advanceTimersByTimeAsync(CLOUD_REQUEST_TIMEOUT_MS);
      expect(await result).toBeNull();
      expect(failure()).toBe('cloud restore projects page 2 timed out after 15000ms');
    } finally {
      vi.useRealTimers();
    }
  });

  it('returns null without work when unavailable or signed out; a refused pull state stops before any request', async () => {
    const off = createCloudPull({ native, client: async () => cloud.client(), available: () => false, log });
    expect(await off.pullRemoteChanges()).toBeNull();
    cloud.session = null;
    expect(await pull.pullRemoteChanges()).toBeNull();
    cloud.session = { user: { id: 'user-1' } };
    native.refuse = 'active local auth user does not match pull request: expected a, got user-1';
    expect(await pull.pullRemoteChanges()).toBeNull();
    expect(cloud.calls).toEqual([]);
    expect(failure()).toBe(native.refuse);
  });
});

describe('one pull at a time', () => {
  it('a restore during a running pull gets that pull\'s summary and reason', async () => {
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    cloud.answer = (call) => (call.fn === 'pull_profiles' ? { wait: gate } : undefined);
    cloud.put('projects', rowsOf(1));
    const first = pull.pullRemoteChanges('interval');
    const second = pull.restoreFromCloud('startup-restore');
    release();
    const [a, b] = await Promise.all([first, second]);
    expect(b).toBe(a);
    expect(b?.reason).toBe('interval');
    expect(cloud.calls.filter((c) => c.fn === 'pull_profiles')).toHaveLength(1);
    expect((await pull.pullRemoteChanges('manual'))?.reason).toBe('manual');
  });

  it('sums the batch counts and logs the pull', async () => {
    cloud.put('projects', [...rowsOf(2), { id: 'gone', deleted: true, updated_at: T }]);
    cloud.put('time_entries', rowsOf(3, 't'));
    const summary = await pull.pullRemoteChanges('interval');
    expect(summary).toMatchObject({ appliedCount: 5, deletedCount: 1, skippedCount: 0 });
    expect(summary!.startedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(log.info).toHaveBeenCalledWith('[SYNC_PULL] Pulled remote changes (interval)', {
      authUserId: 'user-1',
      appliedCount: 5,
      skippedCount: 0,
      deletedCount: 1,
      batchCount: 2,
    });
  });
});
