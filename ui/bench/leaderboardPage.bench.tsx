// The leaderboard page's first draw of a cached week: ten places (the podium and places 4 to 10)
// and the user's own row pinned below them, rendered into a fresh root and committed at once.
// Run by bench/leaderboard.sh.
import { createRoot } from 'react-dom/client';
import { flushSync } from 'react-dom';
import { bench, describe } from 'vitest';
import { LeaderboardBoard, type CachedBoard } from '../src/newlook/leaderboard/LeaderboardPage/LeaderboardPage';
import type { LeaderboardRow } from '../src/services/leaderboard';

const rows: LeaderboardRow[] = Array.from({ length: 10 }, (_, n) => ({
  key: `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`,
  rank: n + 1,
  tied: false,
  name: `Member Number ${n + 1}`,
  country: ['DE', 'IT', 'JP', 'BR', ''][n % 5],
  minutes: 3000 - n * 150,
  days: 5,
  isMe: false,
}));
const board: CachedBoard = {
  rows,
  me: { joined: true, name: 'Ada L', country: 'IT', hidden: false, hiddenReason: null, rank: 14, minutes: 600, days: 2, people: 40 },
  fetchedAt: Date.parse('2026-09-30T10:00:00Z'),
};
const host = document.createElement('div');
document.body.append(host);
const noop = () => undefined;

describe('leaderboard page', () => {
  bench('first draw of a cached board of ten and the own slot', () => {
    const root = createRoot(host);
    flushSync(() =>
      root.render(
        <LeaderboardBoard
          board={board}
          weekKey="this"
          label="Mon 28 Sep – Sun 4 Oct"
          stale={false}
          timeText={(text) => text}
          reported={new Set()}
          flagRefs={new Map()}
          onReport={noop}
          onJoin={noop}
        />,
      ),
    );
    if (host.querySelectorAll('.lb-row').length !== 8) throw new Error('the board did not draw');
    root.unmount();
  });
});
