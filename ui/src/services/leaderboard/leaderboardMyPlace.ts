// Where the board shows the person: a prompt to join, a hidden notice, a pointer to their listed
// row, a note that they have no time yet, or their own row pinned below the top ten.
import type { LeaderboardHiddenReason, LeaderboardMe, LeaderboardRow } from './leaderboardRows';

export type LeaderboardPlace =
  | { place: 'join' }
  | { place: 'hidden'; reason: LeaderboardHiddenReason }
  | { place: 'listed' }
  | { place: 'no-time' }
  | { place: 'pinned'; between: number; row: LeaderboardRow };

export function leaderboardMyPlace(rows: readonly LeaderboardRow[], me: LeaderboardMe): LeaderboardPlace {
  if (!me.joined) return { place: 'join' };
  if (me.hidden) return { place: 'hidden', reason: me.hiddenReason ?? 'reports' };
  if (rows.some((row) => row.isMe)) return { place: 'listed' };
  if (me.rank === null || me.minutes <= 0) return { place: 'no-time' };
  const lastRank = rows.length > 0 ? rows[rows.length - 1].rank : 0;
  return {
    place: 'pinned',
    between: Math.max(0, me.rank - lastRank - 1),
    row: { key: 'me', rank: me.rank, tied: false, name: me.name, country: me.country, minutes: me.minutes, days: me.days, isMe: true },
  };
}
