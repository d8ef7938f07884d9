// The dashboard's leaderboard: every procedure is asked of the main window's relay, which calls it
// with main's session, for the user main's auth mirror names.
import { hasBackendConfig } from '../buildConfig';
import { hostedRelay } from '../hostedRelay';
import { createLeaderboardService, type LeaderboardService } from './leaderboardClient';
import { leaderboardUserId } from './leaderboardSession';

export * from './leaderboardClient';

export const leaderboardService: LeaderboardService = createLeaderboardService({
  call: (op, args) => hostedRelay.call(op, args),
  configured: () => hasBackendConfig(),
  userId: leaderboardUserId,
  now: () => Date.now(),
  log: (message, error) => console.warn(message, error),
});

export const {
  joinLeaderboard,
  leaveLeaderboard,
  submitLeaderboardWeeks,
  fetchLeaderboardTop,
  fetchLeaderboardMe,
  reportLeaderboardName,
} = leaderboardService;
