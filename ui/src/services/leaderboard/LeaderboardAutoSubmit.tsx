// Mounted once by the dashboard shell: while the signed-in person has joined on this device, sends
// this and last week's sums when the dashboard opens and again once an hour has passed.
import { useEffect, useLayoutEffect, useRef, useSyncExternalStore } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { loadRangeRecords } from '../../newlook/data/loaders';
import { LEADERBOARD_SUBMIT_INTERVAL_MS, submitLeaderboardWeeks, type LeaderboardResult } from './leaderboardService';
import { followLeaderboardUser } from './leaderboardSession';
import { readLeaderboardJoined, readLeaderboardSubmittedAt, subscribeLeaderboardJoined, writeLeaderboardSubmittedAt } from './leaderboardStorage';
import { leaderboardWeekSums, type LeaderboardRecord, type LeaderboardWeekSubmission } from './leaderboardSums';
import { currentLeaderboardWeeks } from './leaderboardWeeks';

export const LEADERBOARD_AUTO_SUBMIT_CHECK_MS = 60_000;

export interface LeaderboardAutoSubmitDeps {
  loadRecords: (range: { start: string; end: string }) => Promise<readonly LeaderboardRecord[]>;
  submit: (weeks: LeaderboardWeekSubmission[]) => Promise<LeaderboardResult<true>>;
  now: () => number;
}

const DEFAULT_DEPS: LeaderboardAutoSubmitDeps = {
  loadRecords: loadRangeRecords,
  submit: submitLeaderboardWeeks,
  now: () => Date.now(),
};

/** Due without a readable last attempt, an hour after it, or when it lies in the future (a clock set back). */
export function isLeaderboardSubmitDue(lastMs: number | null, nowMs: number): boolean {
  return lastMs === null || nowMs - lastMs >= LEADERBOARD_SUBMIT_INTERVAL_MS || lastMs > nowMs;
}

function AutoSubmitRunner({ userId, deps }: { userId: string; deps: LeaderboardAutoSubmitDeps }) {
  const latest = useRef(deps);
  latest.current = deps;
  useEffect(() => {
    let alive = true;
    let running = false;
    const check = () => {
      const { loadRecords, submit, now } = latest.current;
      if (running || !isLeaderboardSubmitDue(readLeaderboardSubmittedAt(userId), now())) return;
      running = true;
      const weeks = currentLeaderboardWeeks(now());
      loadRecords({ start: weeks.last.start, end: weeks.today })
        .then(
          (records) => ({ records }),
          () => null,
        )
        .then(async (loaded) => {
          if (!alive) return;
          // Stamped before sending, so a failing attempt also waits its hour.
          writeLeaderboardSubmittedAt(userId, now());
          if (loaded) await submit(leaderboardWeekSums(loaded.records, weeks));
        })
        .catch(() => undefined)
        .finally(() => {
          running = false;
        });
    };
    check();
    const timer = setInterval(check, LEADERBOARD_AUTO_SUBMIT_CHECK_MS);
    return () => {
      alive = false;
      clearInterval(timer);
    };
  }, [userId]);
  return null;
}

export function LeaderboardAutoSubmit({ deps }: { deps?: Partial<LeaderboardAutoSubmitDeps> } = {}) {
  const { user } = useAuth();
  const userId = user?.id ?? null;
  // Layout effects run before the runner's effects, so its first submission already knows the user.
  useLayoutEffect(() => {
    followLeaderboardUser(userId);
    return () => followLeaderboardUser(null);
  }, [userId]);
  const joined = useSyncExternalStore(subscribeLeaderboardJoined, () => readLeaderboardJoined(userId));
  if (!userId || !joined) return null;
  return <AutoSubmitRunner key={userId} userId={userId} deps={{ ...DEFAULT_DEPS, ...deps }} />;
}
