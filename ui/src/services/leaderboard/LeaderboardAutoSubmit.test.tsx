// The shell's hourly submission under fake timers, with main's auth mirror stood in for and the
// records and the submission handed in.
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BuildConfig } from '../buildConfig';
import { AuthProvider } from '../auth/AuthProvider';
import type { AuthMirror } from '../hostedRelay';
import type { MirrorSource } from '../hostedRelay/authMirror';
import { LeaderboardAutoSubmit, type LeaderboardAutoSubmitDeps } from './LeaderboardAutoSubmit';
import { leaderboardUserId } from './leaderboardSession';
import { readLeaderboardSubmittedAt, writeLeaderboardJoined, writeLeaderboardSubmittedAt } from './leaderboardStorage';

const configured: BuildConfig = { supabaseUrl: 'http://127.0.0.1:54321', supabaseKey: 'sb_publishable_x', downloadsUrl: '', siteUrl: '', version: '9.9.9' };
const USER = 'user-1';
const MINUTE = 60_000;
// Wednesday 30 September 2026, 10:00 local time.
const NOW = new Date(2026, 8, 30, 10, 0, 0).getTime();

const mirrorOf = (userId: string | null): AuthMirror => ({
  user: userId ? { id: userId, email: `${userId}@example.com`, email_confirmed_at: null, created_at: null, user_metadata: {} } : null,
  sessionStatus: userId ? 'restored' : 'none',
});

function harness(userId: string | null, { failLoad = false } = {}) {
  let apply: ((mirror: AuthMirror) => void) | null = null;
  const mirror: MirrorSource = (next) => {
    apply = next;
    next(mirrorOf(userId));
    return () => undefined;
  };
  const stampsAtSend: Array<number | null> = [];
  const deps: LeaderboardAutoSubmitDeps = {
    loadRecords: vi.fn(async () => {
      if (failLoad) throw new Error('Active profile database not initialized');
      return [
      { date: '2026-09-29', active: 700 },
      { date: '2026-09-22', active: 45 },
      ];
    }),
    submit: vi.fn(async () => {
      stampsAtSend.push(readLeaderboardSubmittedAt(USER));
      return { ok: true as const, value: true as const };
    }),
    now: () => Date.now(),
  };
  render(
    <AuthProvider config={configured} view="dashboard" mirror={mirror}>
      <LeaderboardAutoSubmit deps={deps} />
    </AuthProvider>,
  );
  return { deps, stampsAtSend, signIn: (id: string | null) => act(() => apply?.(mirrorOf(id))) };
}

const settle = () => act(async () => void (await vi.advanceTimersByTimeAsync(0)));
const wait = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('LeaderboardAutoSubmit', () => {
  it('without a stamp it is due at mount: it loads last Monday to today, stamps, then sends both weeks', async () => {
    writeLeaderboardJoined(USER, true);
    const { deps, stampsAtSend } = harness(USER);
    await settle();
    expect(leaderboardUserId()).toBe(USER);
    expect(deps.loadRecords).toHaveBeenCalledWith({ start: '2026-09-21', end: '2026-09-30' });
    expect(deps.submit).toHaveBeenCalledWith([
      { week: '2026-09-28', minutes: 600, days: 1 },
      { week: '2026-09-21', minutes: 45, days: 1 },
    ]);
    expect(stampsAtSend).toEqual([NOW]);
  });

  it('is checked every 60 s and sends again once an hour has passed', async () => {
    writeLeaderboardJoined(USER, true);
    const { deps } = harness(USER);
    await settle();
    await wait(59 * MINUTE);
    expect(deps.submit).toHaveBeenCalledTimes(1);
    await wait(MINUTE);
    expect(deps.submit).toHaveBeenCalledTimes(2);
    expect(readLeaderboardSubmittedAt(USER)).toBe(NOW + 60 * MINUTE);
  });

  it.each([
    ['half an hour ago waits for the rest of the hour', NOW - 30 * MINUTE, false],
    ['a stamp in the future is due', NOW + 5 * MINUTE, true],
    ['an hour ago is due', NOW - 60 * MINUTE, true],
  ])('%s', async (_label, stamp, dueAtMount) => {
    writeLeaderboardJoined(USER, true);
    writeLeaderboardSubmittedAt(USER, stamp);
    const { deps } = harness(USER);
    await settle();
    expect(deps.submit).toHaveBeenCalledTimes(dueAtMount ? 1 : 0);
    if (!dueAtMount) {
      await wait(30 * MINUTE);
      expect(deps.submit).toHaveBeenCalledTimes(1);
    }
  });

  it('a failed load still stamps, sends nothing, and waits the hour', async () => {
    writeLeaderboardJoined(USER, true);
    const { deps } = harness(USER, { failLoad: true });
    await settle();
    expect(deps.submit).not.toHaveBeenCalled();
    expect(readLeaderboardSubmittedAt(USER)).toBe(NOW);
    await wait(59 * MINUTE);
    expect(deps.loadRecords).toHaveBeenCalledTimes(1);
  });

  it('does nothing while not joined, and starts once this window sets the flag', async () => {
    const { deps } = harness(USER);
    await wait(2 * MINUTE);
    expect(deps.loadRecords).not.toHaveBeenCalled();
    act(() => writeLeaderboardJoined(USER, true));
    await settle();
    expect(deps.submit).toHaveBeenCalledTimes(1);
  });

  it('does nothing signed out, even with a joined flag, and stops on sign-out', async () => {
    writeLeaderboardJoined(USER, true);
    const signedOut = harness(null);
    await wait(2 * MINUTE);
    expect(signedOut.deps.loadRecords).not.toHaveBeenCalled();
    expect(leaderboardUserId()).toBeNull();
    cleanup();

    const { deps, signIn } = harness(USER);
    await settle();
    expect(deps.submit).toHaveBeenCalledTimes(1);
    signIn(null);
    await wait(2 * 60 * MINUTE);
    expect(deps.submit).toHaveBeenCalledTimes(1);
    expect(leaderboardUserId()).toBeNull();
  });
});
