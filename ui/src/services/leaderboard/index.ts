// The weekly leaderboard's client: the hosted procedures through main's relay, the name rules, the
// weeks and their sums, this device's marks, and the shell's hourly submission.
export * from './leaderboardService';
export * from './leaderboardNames';
export * from './leaderboardRows';
export * from './leaderboardWeeks';
export * from './leaderboardSums';
export * from './leaderboardStorage';
export * from './leaderboardFormat';
export * from './leaderboardMyPlace';
export * from './leaderboardHiddenTexts';
export * from './leaderboardSession';
export * from './countries';
export { LeaderboardAutoSubmit, isLeaderboardSubmitDue, LEADERBOARD_AUTO_SUBMIT_CHECK_MS, type LeaderboardAutoSubmitDeps } from './LeaderboardAutoSubmit';
