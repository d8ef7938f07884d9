// What the person reads about their own entry while the board hides it: a short line for the
// board, a longer one for their entry card.
import type { LeaderboardHiddenReason } from './leaderboardRows';

export const LEADERBOARD_HIDDEN_TEXTS: Readonly<Record<LeaderboardHiddenReason, { short: string; long: string }>> = {
  moderator: {
    short: 'Your entry is hidden from the board.',
    long: 'Zendaro hid your entry from the board. A new name doesn\u2019t change that.',
  },
  reports: {
    short: 'Your entry is hidden after reports.',
    long: 'Members reported your name, so your entry is hidden from the board. A new name doesn\u2019t change that.',
  },
};
