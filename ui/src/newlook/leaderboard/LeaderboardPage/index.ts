export { LeaderboardPage, toEntry, type LeaderboardEntry } from './LeaderboardPage';
