// The leaderboard's operations over whatever carries a hosted call: six procedures, their replies
// read into the board's records and their errors into a few reasons. The procedures check every
// rule again; the checks here only spare a call that could not succeed. Nothing here throws:
// every operation answers a LeaderboardResult.
import type { RelayAnswer } from '../hostedRelay/protocol';
import { leaderboardNameProblem, normalizeLeaderboardName } from './leaderboardNames';
import { toLeaderboardMe, toLeaderboardRows, type LeaderboardMe, type LeaderboardRow } from './leaderboardRows';
import { writeLeaderboardJoined, writeLeaderboardSubmittedAt } from './leaderboardStorage';
import { boundLeaderboardSubmission, type LeaderboardWeekSubmission } from './leaderboardSums';
import { isLeaderboardWeekKey } from './leaderboardWeeks';

export const LEADERBOARD_TOP_LIMIT = 10;
export const LEADERBOARD_SUBMIT_INTERVAL_MS = 3_600_000;

export type LeaderboardReason = 'unconfigured' | 'signed-out' | 'offline' | 'cooldown' | 'invalid' | 'error' | 'refused';

export type LeaderboardResult<T> = { ok: true; value: T } | { ok: false; reason: LeaderboardReason };

export interface LeaderboardServiceDeps {
  call: (op: string, args: Record<string, unknown>) => Promise<RelayAnswer>;
  configured: () => boolean;
  /** The signed-in user's id, or null while nobody is. */
  userId: () => string | null;
  now: () => number;
  log: (message: string, error: unknown) => void;
}

const OFFLINE_WORDS = /fetch|network|timeout|timed out|connection|offline/i;

/** A hosted error or a thrown one, as one of the reasons the page words. */
export function leaderboardReasonOf(error: unknown): LeaderboardReason {
  let text: string;
  let code: unknown;
  if (typeof error === 'string') {
    text = error;
  } else if (error && typeof error === 'object') {
    const e = error as { name?: unknown; message?: unknown; code?: unknown };
    text = `${typeof e.name === 'string' ? e.name : ''} ${typeof e.message === 'string' ? e.message : ''}`;
    code = e.code;
  } else {
    text = String(error);
  }
  // A relay time-out ("timed out") and a lost connection read as offline, whatever code they carry.
  if (OFFLINE_WORDS.test(text)) return 'offline';
  if (code === '42501') return 'signed-out';
  if (code === '22023' && /once a day/i.test(text)) return 'cooldown';
  if (code === '22023' || code === '23514') return 'invalid';
  return 'error';
}

const failed = <T>(reason: LeaderboardReason): LeaderboardResult<T> => ({ ok: false, reason });
const ok = <T>(value: T): LeaderboardResult<T> => ({ ok: true, value });

type Remote = { ok: true; data: unknown; userId: string } | { ok: false; reason: LeaderboardReason };

export function createLeaderboardService(deps: LeaderboardServiceDeps) {
  const signedIn = (): { userId: string | null } | { reason: LeaderboardReason } => {
    try {
      return { userId: deps.userId() };
    } catch (error) {
      return { reason: leaderboardReasonOf(error) };
    }
  };

  async function remote(procedure: string, op: string, args: Record<string, unknown>): Promise<Remote> {
    if (!deps.configured()) return { ok: false, reason: 'unconfigured' };
    const session = signedIn();
    if ('reason' in session) return { ok: false, reason: session.reason };
    if (!session.userId) return { ok: false, reason: 'signed-out' };
    try {
      const answer = await deps.call(op, args);
      if (answer.error) {
        deps.log(`[LEADERBOARD] ${procedure} failed:`, answer.error);
        return { ok: false, reason: leaderboardReasonOf(answer.error) };
      }
      return { ok: true, data: answer.data, userId: session.userId };
    } catch (error) {
      deps.log(`[LEADERBOARD] ${procedure} failed:`, error);
      return { ok: false, reason: leaderboardReasonOf(error) };
    }
  }

  /** The noted user, when the session still belongs to them. */
  const stillSignedIn = (userId: string): boolean => {
    const session = signedIn();
    return 'userId' in session && session.userId === userId;
  };

  async function fetchLeaderboardMe(week: string): Promise<LeaderboardResult<LeaderboardMe>> {
    const reply = await remote('leaderboard_me', 'leaderboard.me', { week });
    if (!reply.ok) return failed(reply.reason);
    const me = toLeaderboardMe(reply.data);
    // The board is the authority on joining; the flag here follows each answer.
    if (stillSignedIn(reply.userId)) writeLeaderboardJoined(reply.userId, me.joined);
    return ok(me);
  }

  return {
    async joinLeaderboard(name: string, country: string): Promise<LeaderboardResult<true>> {
      const normalized = normalizeLeaderboardName(name);
      if (leaderboardNameProblem(normalized)) return failed('invalid');
      const reply = await remote('leaderboard_join', 'leaderboard.join', { name: normalized, country: country ? country : null });
      if (!reply.ok) return failed(reply.reason);
      if (reply.data !== true) return failed('error');
      if (stillSignedIn(reply.userId)) writeLeaderboardJoined(reply.userId, true);
      return ok(true);
    },

    async leaveLeaderboard(): Promise<LeaderboardResult<boolean>> {
      const reply = await remote('leaderboard_leave', 'leaderboard.leave', {});
      if (!reply.ok) return failed(reply.reason);
      writeLeaderboardJoined(reply.userId, false);
      writeLeaderboardSubmittedAt(reply.userId, null);
      return ok(reply.data === true);
    },

    async submitLeaderboardWeeks(weeks: readonly LeaderboardWeekSubmission[]): Promise<LeaderboardResult<true>> {
      const bounded = weeks.map(boundLeaderboardSubmission);
      if (!bounded.every((submission) => isLeaderboardWeekKey(submission.week))) return failed('invalid');
      let userId: string | null = null;
      let refused: string | null = null;
      for (const submission of bounded) {
        // These sums are the noted person's: once the session has changed hands, none go out.
        if (userId !== null && !stillSignedIn(userId)) return failed('signed-out');
        const reply = await remote('leaderboard_submit', 'leaderboard.submit', { ...submission });
        // What was sent before a failure stays sent.
        if (!reply.ok) return failed(reply.reason);
        userId = reply.userId;
        if (reply.data !== true && refused === null) refused = submission.week;
      }
      if (refused !== null) {
        // One read, so the page learns why (the entry may have been removed elsewhere).
        await fetchLeaderboardMe(refused);
        return failed('refused');
      }
      writeLeaderboardSubmittedAt(userId, deps.now());
      return ok(true);
    },

    async fetchLeaderboardTop(week: string, limit: number = LEADERBOARD_TOP_LIMIT): Promise<LeaderboardResult<LeaderboardRow[]>> {
      const asked = Number.isFinite(limit) ? Math.round(limit) : LEADERBOARD_TOP_LIMIT;
      const places = Math.min(Math.max(asked, 1), LEADERBOARD_TOP_LIMIT);
      const reply = await remote('leaderboard_top', 'leaderboard.top', { week, limit: places });
      return reply.ok ? ok(toLeaderboardRows(reply.data)) : failed(reply.reason);
    },

    fetchLeaderboardMe,

    async reportLeaderboardName(rowKey: string): Promise<LeaderboardResult<boolean>> {
      const reply = await remote('leaderboard_report', 'leaderboard.report', { rowKey });
      return reply.ok ? ok(reply.data === true) : failed(reply.reason);
    },
  };
}

export type LeaderboardService = ReturnType<typeof createLeaderboardService>;
