// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { resetBridge } from '../../platform/host';
import type { AppSupabaseClient } from '../supabaseClient';
import { runRequest, startAuthMirror, startHostedRelay } from './relayHost';
import type { MainServices } from './ops';
import { AUTH_MIRROR_EVENT, AUTH_MIRROR_PULL_EVENT, HOSTED_REPLY_EVENT, HOSTED_REQUEST_EVENT } from './protocol';

const USER = '11111111-2222-4333-8444-555555555555';
const ORG = 'aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee';

// Records every call made on it and answers what the test set.
function fakeClient(answer: { data: unknown; error: unknown } = { data: [], error: null }) {
  const calls: Array<[string, ...unknown[]]> = [];
  const chain = (): unknown =>
    new Proxy(
      {},
      {
        get: (_t, name) => {
          if (name === 'then') return (done: (v: unknown) => unknown) => Promise.resolve(answer).then(done);
          return (...args: unknown[]) => {
            calls.push([String(name), ...args]);
            return chain();
          };
        },
      },
    );
  const client = {
    from: (table: string) => {
      calls.push(['from', table]);
      return chain();
    },
    rpc: (name: string, params: unknown) => {
      calls.push(['rpc', name, params]);
      return Promise.resolve(answer);
    },
  };
  return { client: client as unknown as AppSupabaseClient, calls };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('the hosted relay in the main window', () => {
  let host: FakeHost;
  let userId: string | null;
  let stop: () => void;
  let fake: ReturnType<typeof fakeClient>;

  beforeEach(async () => {
    host = new FakeHost('main');
    userId = USER;
    fake = fakeClient({ data: [{ org_id: ORG, role: 'owner' }], error: null });
    stop = startHostedRelay({ client: async () => fake.client, sessionUserId: () => userId });
    await flush();
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });
  afterEach(() => {
    stop();
    resetBridge();
    vi.restoreAllMocks();
  });

  const ask = async (payload: Record<string, unknown>) => {
    host.fire(HOSTED_REQUEST_EVENT, { from: 'dashboard', args: {}, ...payload });
    await flush();
    await flush();
    return host.emitted(HOSTED_REPLY_EVENT).map((m) => ({ target: m.target, ...(m.payload as object) }));
  };

  it('reads the membership with main\'s own user id, whatever args carry', async () => {
    const replies = await ask({ id: 'r1', op: 'workspace.membership' });
    expect(replies).toEqual([{ target: 'dashboard', id: 'r1', data: [{ org_id: ORG, role: 'owner' }], error: null }]);
    expect(fake.calls).toContainEqual(['eq', 'user_id', USER]);
    expect(fake.calls).toContainEqual(['order', 'created_at', { ascending: true }]);
    // An owner filter smuggled in args is refused before anything is sent.
    const refused = await ask({ id: 'r2', op: 'workspace.membership', args: { userId: 'someone-else' } });
    expect(refused[1]).toMatchObject({ id: 'r2', data: null, error: { code: '22023' } });
  });

  it.each([
    ['org.rename', { orgId: ORG, name: 'Studio' }, 'rename_org', { p_org_id: ORG, p_name: 'Studio' }],
    ['leaderboard.join', { name: 'Ada', country: null }, 'leaderboard_join', { p_name: 'Ada', p_country: null }],
    ['leaderboard.leave', {}, 'leaderboard_leave', {}],
    ['leaderboard.submit', { week: '2026-12-14', minutes: 90, days: 2 }, 'leaderboard_submit', { p_week: '2026-12-14', p_minutes: 90, p_days: 2 }],
    ['leaderboard.top', { week: '2026-12-14', limit: 10 }, 'leaderboard_top', { p_week: '2026-12-14', p_limit: 10 }],
    ['leaderboard.me', { week: '2026-12-14' }, 'leaderboard_me', { p_week: '2026-12-14' }],
    ['leaderboard.report', { rowKey: ORG }, 'leaderboard_report', { p_row_key: ORG }],
  ])('%s calls its procedure with the checked arguments', async (op, args, procedure, params) => {
    await ask({ id: 'p', op, args });
    expect(fake.calls).toEqual([['rpc', procedure, params]]);
  });

  it.each([
    ['workspace.org', { orgId: "x' or 1=1" }],
    ['org.rename', { orgId: ORG, name: 42 }],
    ['leaderboard.submit', { week: 'monday', minutes: 1, days: 1 }],
    ['leaderboard.top', { week: '2026-12-14', limit: 1.5 }],
    ['leaderboard.me', []],
  ])('%s with bad arguments answers an error and sends nothing', async (op, args) => {
    const [reply] = await ask({ id: 'bad', op, args });
    expect(reply).toMatchObject({ id: 'bad', data: null, error: { code: '22023' } });
    expect(fake.calls).toEqual([]);
  });

  it('answers "not signed in" without a session, and an unknown op as unknown', async () => {
    userId = null;
    const [signedOut, unknown] = [
      (await ask({ id: 'a', op: 'leaderboard.me', args: { week: '2026-12-14' } }))[0],
      (await ask({ id: 'b', op: 'profiles.delete_all' }))[1],
    ];
    expect(signedOut).toMatchObject({ id: 'a', data: null, error: { code: '42501', message: 'not signed in' } });
    expect(unknown).toMatchObject({ id: 'b', data: null, error: { message: 'unknown hosted operation' } });
    expect(fake.calls).toEqual([]);
  });

  it('passes the backend\'s error on in its own shape, and logs only the op and outcome', async () => {
    stop();
    fake = fakeClient({ data: null, error: { message: 'Only an owner or admin can rename it', code: '42501', details: null } });
    stop = startHostedRelay({ client: async () => fake.client, sessionUserId: () => userId });
    await flush();
    const info = vi.mocked(console.info);
    const [reply] = await ask({ id: 'r', op: 'org.rename', args: { orgId: ORG, name: 'Secret name' } });
    expect(reply).toEqual({ target: 'dashboard', id: 'r', data: null, error: { message: 'Only an owner or admin can rename it', code: '42501' } });
    expect(info.mock.calls.map((c) => c.join(' '))).toEqual(['[HOSTED_RELAY] org.rename: error 42501']);
  });

  it('drops a request from an unknown caller or without an id', async () => {
    expect(await ask({ id: 'x', op: 'leaderboard.leave', from: 'mini' })).toEqual([]);
    expect(await ask({ id: 'x', op: 'leaderboard.leave', from: 'main' })).toEqual([]);
    expect(await ask({ id: '', op: 'leaderboard.leave' })).toEqual([]);
    expect(fake.calls).toEqual([]);
  });
});

describe('the debug overlay\'s ops in main', () => {
  const SUMMARY = { reason: 'debug-overlay', authUserId: USER, startedAt: '', finishedAt: '', appliedCount: 3, skippedCount: 1, deletedCount: 0, batches: [] };
  let steps: string[];
  let main: MainServices;
  let fake: ReturnType<typeof fakeClient>;
  let userId: string | null;
  const run = (op: string, args: Record<string, unknown> | null = {}) =>
    runRequest({ id: 'd', op, args, from: 'dashboard' }, { client: async () => fake.client, sessionUserId: () => userId, main });

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-12-18T01:30:00.000Z'));
    userId = USER;
    steps = [];
    fake = fakeClient({ data: [{ id: 'e1' }], error: null });
    main = {
      syncStatus: async () => {
        steps.push('status');
        return { mode: 'ready' } as Awaited<ReturnType<MainServices['syncStatus']>>;
      },
      syncNow: async (reason) => {
        steps.push(`sync ${reason}`);
        return SUMMARY;
      },
      unlinkProfile: async () => {
        steps.push('unlink');
      },
      clearRefreshToken: async () => {
        steps.push('clear');
      },
    };
  });
  afterEach(() => vi.useRealTimers());

  it('lists today\'s hosted entries of main\'s session user only, newest first', async () => {
    expect(await run('debug.cloudEntriesToday')).toEqual({ data: [{ id: 'e1' }], error: null });
    expect(fake.calls).toEqual([
      ['from', 'time_entries'],
      ['select', '*'],
      ['eq', 'user_id', USER],
      ['gte', 'start_time', '2026-12-18'],
      ['order', 'start_time', { ascending: false }],
    ]);
  });

  it.each([
    ['debug.cloudEntriesToday', { userId: 'someone-else' }],
    ['debug.cloudEntriesToday', { since: '1970-01-01' }],
    ['sync.now', { reason: 'other' }],
    ['sync.status', { all: true }],
    ['debug.unlink', { profileId: 'x' }],
    ['debug.unlink', null],
  ])('%s refuses any argument (%j) before anything runs', async (op, args) => {
    const answer = await run(op, args);
    expect(answer).toMatchObject({ data: null, error: { code: '22023' } });
    expect(fake.calls).toEqual([]);
    expect(steps).toEqual([]);
  });

  it('runs a sync as the debug overlay and answers its pull summary, or null when no pull ran', async () => {
    expect(await run('sync.now')).toEqual({ data: { summary: SUMMARY }, error: null });
    expect(steps).toEqual(['sync debug-overlay']);
    main.syncNow = async () => null;
    expect(await run('sync.now')).toEqual({ data: { summary: null }, error: null });
    expect(await run('sync.status')).toEqual({ data: { mode: 'ready' }, error: null });
  });

  it('refuses the status and the sync without a session, but unlinks either way', async () => {
    userId = null;
    expect((await run('sync.now')).error).toMatchObject({ code: '42501' });
    expect((await run('sync.status')).error).toMatchObject({ code: '42501' });
    expect(await run('debug.unlink')).toEqual({ data: { unlinked: true }, error: null });
    expect(steps).toEqual(['unlink', 'clear']);
  });

  it('answers the failing step\'s text; a failed unlink leaves the token alone', async () => {
    main.clearRefreshToken = async () => {
      throw new Error('keychain clear timed out');
    };
    expect(await run('debug.unlink')).toEqual({ data: null, error: { message: 'keychain clear timed out' } });
    expect(steps).toEqual(['unlink']);
    steps = [];
    main.unlinkProfile = async () => {
      throw new Error('Database error: disk I/O error');
    };
    expect(await run('debug.unlink')).toEqual({ data: null, error: { message: 'Database error: disk I/O error' } });
    expect(steps).toEqual([]);
  });

  it('refuses these ops when the host was given no services', async () => {
    const answer = await runRequest({ id: 'd', op: 'sync.now', args: {}, from: 'dashboard' }, { client: async () => fake.client, sessionUserId: () => USER });
    expect(answer.error).toMatchObject({ message: 'unknown hosted operation' });
  });
});

describe('the auth mirror from main', () => {
  afterEach(() => resetBridge());

  it('goes to the dashboard and the widget when sent and on each pull, never before main has decided', async () => {
    const host = new FakeHost('main');
    let mirror: { user: null; sessionStatus: 'none' } | null = null;
    const sender = startAuthMirror(() => mirror);
    await flush();
    sender.send();
    host.fire(AUTH_MIRROR_PULL_EVENT);
    await flush();
    expect(host.emitted(AUTH_MIRROR_EVENT)).toEqual([]);
    mirror = { user: null, sessionStatus: 'none' };
    host.fire(AUTH_MIRROR_PULL_EVENT);
    await flush();
    expect(host.emitted(AUTH_MIRROR_EVENT).map((m) => [m.target, m.payload])).toEqual([
      ['dashboard', mirror],
      ['mini', mirror],
    ]);
    sender.stop();
  });
});
