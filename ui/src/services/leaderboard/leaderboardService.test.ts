// The service over a fake relay: what each operation sends, how it reads the replies, the error
// reasons, and the marks it leaves in this device's storage.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RELAY_TIMEOUT_TEXT, type RelayAnswer } from '../hostedRelay';
import { createLeaderboardService, leaderboardReasonOf, type LeaderboardServiceDeps } from './leaderboardClient';
import { readLeaderboardJoined, readLeaderboardSubmittedAt, writeLeaderboardJoined, writeLeaderboardSubmittedAt } from './leaderboardStorage';

describe('leaderboardReasonOf', () => {
  it.each([
    ['"Failed to fetch" even with 42501', { name: 'TypeError', message: 'Failed to fetch', code: '42501' }, 'offline'],
    ['the relay time-out', { message: RELAY_TIMEOUT_TEXT }, 'offline'],
    ['a network error text', 'NetworkError when attempting to fetch resource.', 'offline'],
    ['a lost connection', { message: 'Connection refused', code: '22023' }, 'offline'],
    ['not signed in', { code: '42501', message: 'not signed in' }, 'signed-out'],
    ['the rename limit', { code: '22023', message: 'You can change your name ONCE A DAY' }, 'cooldown'],
    ['an invalid argument', { code: '22023', message: 'invalid argument week' }, 'invalid'],
    ['a check violation', { code: '23514', message: 'new row violates check constraint' }, 'invalid'],
    ['"once a day" without 22023', { code: 'P0001', message: 'once a day' }, 'error'],
    ['anything else', { code: 'PGRST000', message: 'unknown hosted operation' }, 'error'],
    ['a thrown Error', new Error('boom'), 'error'],
    ['nothing at all', undefined, 'error'],
  ])('%s', (_label, error, reason) => {
    expect(leaderboardReasonOf(error)).toBe(reason);
  });
});

const USER = 'user-1';

function setup(overrides: Partial<LeaderboardServiceDeps> = {}, replies: Record<string, RelayAnswer | ((args: Record<string, unknown>) => RelayAnswer)> = {}) {
  const calls: Array<[string, Record<string, unknown>]> = [];
  const logs: unknown[][] = [];
  let user: string | null = USER;
  const deps: LeaderboardServiceDeps = {
    call: async (op, args) => {
      calls.push([op, args]);
      const reply = replies[op];
      if (!reply) return { data: true, error: null };
      return typeof reply === 'function' ? reply(args) : reply;
    },
    configured: () => true,
    userId: () => user,
    now: () => 1_000_000,
    log: (...args) => void logs.push(args),
    ...overrides,
  };
  return { service: createLeaderboardService(deps), calls, logs, signIn: (id: string | null) => void (user = id) };
}

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('every call', () => {
  it('answers "unconfigured" without a hosted backend and "signed-out" without a user, and sends nothing', async () => {
    const unconfigured = setup({ configured: () => false });
    expect(await unconfigured.service.fetchLeaderboardMe('2026-09-28')).toEqual({ ok: false, reason: 'unconfigured' });
    const signedOut = setup({ userId: () => null });
    expect(await signedOut.service.fetchLeaderboardTop('2026-09-28')).toEqual({ ok: false, reason: 'signed-out' });
    const unreadable = setup({ userId: () => { throw new Error('session read timed out'); } });
    expect(await unreadable.service.leaveLeaderboard()).toEqual({ ok: false, reason: 'offline' });
    expect([...unconfigured.calls, ...signedOut.calls, ...unreadable.calls]).toEqual([]);
  });

  it('logs a hosted error with the procedure name and answers its reason; a rejected call likewise', async () => {
    const error = { code: '42501', message: 'not signed in' };
    const answered = setup({}, { 'leaderboard.report': { data: null, error } });
    expect(await answered.service.reportLeaderboardName('key')).toEqual({ ok: false, reason: 'signed-out' });
    expect(answered.logs).toEqual([['[LEADERBOARD] leaderboard_report failed:', error]]);
    const thrown = setup({ call: () => Promise.reject(new TypeError('Failed to fetch')) });
    expect(await thrown.service.fetchLeaderboardMe('2026-09-28')).toEqual({ ok: false, reason: 'offline' });
    expect(thrown.logs[0][0]).toBe('[LEADERBOARD] leaderboard_me failed:');
  });
});

describe('fetchLeaderboardTop', () => {
  it('asks for at most 10 places, drops rows without a name, and sorts by rank then name', async () => {
    const { service, calls } = setup({}, {
      'leaderboard.top': {
        data: [
          { row_key: 'c', rank: '2', tied: true, display_name: 'Zed', country: 'DE', active_minutes: 300.4, days_counted: 2, is_me: true },
          { row_key: 'x', rank: 1, display_name: '', active_minutes: 999 },
          'not a row',
          { row_key: 7, rank: 'first', display_name: 'Bea', country: null, active_minutes: 'lots', days_counted: 1, is_me: 'yes' },
          { row_key: 'b', rank: 2, tied: 1, display_name: 'Amy', active_minutes: 300, days_counted: 2 },
        ],
        error: null,
      },
    });
    const result = await service.fetchLeaderboardTop('2026-09-28', 50);
    expect(calls).toEqual([['leaderboard.top', { week: '2026-09-28', limit: 10 }]]);
    expect(result).toEqual({
      ok: true,
      value: [
        { key: '', rank: 1, tied: false, name: 'Bea', country: '', minutes: 0, days: 1, isMe: false },
        { key: 'b', rank: 2, tied: false, name: 'Amy', country: '', minutes: 300, days: 2, isMe: false },
        { key: 'c', rank: 2, tied: true, name: 'Zed', country: 'DE', minutes: 300, days: 2, isMe: true },
      ],
    });
    await service.fetchLeaderboardTop('2026-09-28');
    await service.fetchLeaderboardTop('2026-09-28', 0);
    expect(calls.slice(1).map(([, args]) => args.limit)).toEqual([10, 1]);
  });

  it('a reply that is not a list is an empty board', async () => {
    const { service } = setup({}, { 'leaderboard.top': { data: null, error: null } });
    expect(await service.fetchLeaderboardTop('2026-09-28')).toEqual({ ok: true, value: [] });
  });
});

describe('fetchLeaderboardMe', () => {
  const joinedReply = { joined: true, display_name: 'Ada', country: 'GB', hidden: true, hidden_reason: 'other', rank: null, active_minutes: 125.6, days_counted: 2, people: 14 };

  it.each([
    ['a one-element list uses its element', [joinedReply, { joined: false }], { joined: true, name: 'Ada', country: 'GB', hidden: true, hiddenReason: 'reports', rank: null, minutes: 126, days: 2, people: 14 }],
    ['null gives the defaults', null, { joined: false, name: '', country: '', hidden: false, hiddenReason: null, rank: null, minutes: 0, days: 0, people: 0 }],
    ['not joined ignores name, hide and rank', { joined: false, display_name: 'Ada', hidden: true, rank: 3, people: '5' }, { joined: false, name: '', country: '', hidden: false, hiddenReason: null, rank: null, minutes: 0, days: 0, people: 5 }],
    ['a moderator hide and a rank of 0', { joined: true, display_name: 'Ada', hidden: true, hidden_reason: 'moderator', rank: 0, active_minutes: -3 }, { joined: true, name: 'Ada', country: '', hidden: true, hiddenReason: 'moderator', rank: 1, minutes: 0, days: 0, people: 0 }],
  ])('%s', async (_label, data, expected) => {
    const { service } = setup({}, { 'leaderboard.me': { data, error: null } });
    expect(await service.fetchLeaderboardMe('2026-09-28')).toEqual({ ok: true, value: expected });
  });

  it('the joined flag follows every answer, for the user it was asked for only', async () => {
    let joined = true;
    const { service } = setup({}, { 'leaderboard.me': () => ({ data: { joined }, error: null }) });
    await service.fetchLeaderboardMe('2026-09-28');
    expect(readLeaderboardJoined(USER)).toBe(true);
    joined = false;
    writeLeaderboardSubmittedAt(USER, 5);
    await service.fetchLeaderboardMe('2026-09-28');
    expect(readLeaderboardJoined(USER)).toBe(false);
    expect(readLeaderboardSubmittedAt(USER)).toBeNull();

    // The session changed hands while the answer travelled: neither account's flag moves.
    joined = true;
    const slow = setup({ call: async () => (slow.signIn('user-2'), { data: { joined: true }, error: null }) });
    await slow.service.fetchLeaderboardMe('2026-09-28');
    expect([readLeaderboardJoined(USER), readLeaderboardJoined('user-2')]).toEqual([false, false]);
  });
});

describe('joinLeaderboard and leaveLeaderboard', () => {
  it('a name with a problem is refused before any call', async () => {
    const { service, calls } = setup();
    for (const name of ['A', '!!', 'Ad\u0007a', 'Ad\u200Ba', 'a'.repeat(25)]) {
      expect(await service.joinLeaderboard(name, '')).toEqual({ ok: false, reason: 'invalid' });
    }
    expect(calls).toEqual([]);
  });

  it('sends the normalised name and null for no country, and sets the flag on true', async () => {
    const { service, calls } = setup();
    expect(await service.joinLeaderboard('  Ada \t Lovelace ', '')).toEqual({ ok: true, value: true });
    await service.joinLeaderboard('Ada', 'GB');
    expect(calls).toEqual([
      ['leaderboard.join', { name: 'Ada Lovelace', country: null }],
      ['leaderboard.join', { name: 'Ada', country: 'GB' }],
    ]);
    expect(readLeaderboardJoined(USER)).toBe(true);
  });

  it('a reply of false is an error, and the rename limit is "cooldown"; neither sets the flag', async () => {
    const refused = setup({}, { 'leaderboard.join': { data: false, error: null } });
    expect(await refused.service.joinLeaderboard('Ada', '')).toEqual({ ok: false, reason: 'error' });
    const cooldown = setup({}, { 'leaderboard.join': { data: null, error: { code: '22023', message: 'You can change your name once a day' } } });
    expect(await cooldown.service.joinLeaderboard('Ada', '')).toEqual({ ok: false, reason: 'cooldown' });
    expect(readLeaderboardJoined(USER)).toBe(false);
  });

  it('leaving clears the flag and the last submission time, whatever the reply says', async () => {
    writeLeaderboardJoined(USER, true);
    writeLeaderboardSubmittedAt(USER, 42);
    const { service } = setup({}, { 'leaderboard.leave': { data: false, error: null } });
    expect(await service.leaveLeaderboard()).toEqual({ ok: true, value: false });
    expect(readLeaderboardJoined(USER)).toBe(false);
    expect(readLeaderboardSubmittedAt(USER)).toBeNull();
  });

  it('a failed leave keeps both marks', async () => {
    writeLeaderboardJoined(USER, true);
    writeLeaderboardSubmittedAt(USER, 42);
    const { service } = setup({}, { 'leaderboard.leave': { data: null, error: { message: RELAY_TIMEOUT_TEXT } } });
    expect(await service.leaveLeaderboard()).toEqual({ ok: false, reason: 'offline' });
    expect([readLeaderboardJoined(USER), readLeaderboardSubmittedAt(USER)]).toEqual([true, 42]);
  });
});

describe('submitLeaderboardWeeks', () => {
  const weeks = [
    { week: '2026-09-28', minutes: 1500, days: 2 },
    { week: '2026-09-21', minutes: 100, days: 8 },
  ];

  it('sends each week bounded, in order, and stores the time on success', async () => {
    const { service, calls } = setup();
    expect(await service.submitLeaderboardWeeks(weeks)).toEqual({ ok: true, value: true });
    expect(calls).toEqual([
      ['leaderboard.submit', { week: '2026-09-28', minutes: 1200, days: 2 }],
      ['leaderboard.submit', { week: '2026-09-21', minutes: 100, days: 7 }],
    ]);
    expect(readLeaderboardSubmittedAt(USER)).toBe(1_000_000);
  });

  it('a week key that is not a Monday is refused before anything is sent', async () => {
    const { service, calls } = setup();
    expect(await service.submitLeaderboardWeeks([weeks[0], { week: '2026-09-22', minutes: 1, days: 1 }])).toEqual({ ok: false, reason: 'invalid' });
    expect(calls).toEqual([]);
  });

  it('a refused week reads the standing of the first refused week once and answers "refused"', async () => {
    const { service, calls } = setup({}, {
      'leaderboard.submit': { data: false, error: null },
      'leaderboard.me': { data: { joined: false }, error: null },
    });
    writeLeaderboardJoined(USER, true);
    expect(await service.submitLeaderboardWeeks(weeks)).toEqual({ ok: false, reason: 'refused' });
    expect(calls.map(([op, args]) => [op, args.week])).toEqual([
      ['leaderboard.submit', '2026-09-28'],
      ['leaderboard.submit', '2026-09-21'],
      ['leaderboard.me', '2026-09-28'],
    ]);
    expect(readLeaderboardJoined(USER)).toBe(false);
    expect(readLeaderboardSubmittedAt(USER)).toBeNull();
  });

  it('stops when the session changed hands after the first week, so the second never goes to another account', async () => {
    const { service, calls, signIn } = setup({}, {
      'leaderboard.submit': () => (signIn('user-2'), { data: true, error: null }),
    });
    expect(await service.submitLeaderboardWeeks(weeks)).toEqual({ ok: false, reason: 'signed-out' });
    expect(calls).toHaveLength(1);
    expect([readLeaderboardSubmittedAt(USER), readLeaderboardSubmittedAt('user-2')]).toEqual([null, null]);
  });

  it('failing half way stops at once with its reason; the first week stays sent and no time is stored', async () => {
    const { service, calls } = setup({}, {
      'leaderboard.submit': (args) => (args.week === '2026-09-21' ? { data: null, error: { message: RELAY_TIMEOUT_TEXT } } : { data: true, error: null }),
    });
    expect(await service.submitLeaderboardWeeks([...weeks, { week: '2026-09-14', minutes: 1, days: 1 }])).toEqual({ ok: false, reason: 'offline' });
    expect(calls.map(([, args]) => args.week)).toEqual(['2026-09-28', '2026-09-21']);
    expect(readLeaderboardSubmittedAt(USER)).toBeNull();
  });
});
