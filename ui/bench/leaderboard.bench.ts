// @vitest-environment node
// The leaderboard's two pieces of work that run on the dashboard's own thread: the week sums over
// two weeks of a heavy user's session records, and one keystroke of the country search over the
// 249 labels. Run by bench/leaderboard.sh.
import { bench, describe } from 'vitest';
import { leaderboardCountries, searchLeaderboardCountries } from '../src/services/leaderboard/countries';
import { leaderboardWeekSums } from '../src/services/leaderboard/leaderboardSums';
import { leaderboardWeeks } from '../src/services/leaderboard/leaderboardWeeks';
import { addDaysToKey } from '../src/services/dateKeys';
import type { SessionRecord } from '../src/services/timeline/sessionAdapter';

const TODAY = '2026-09-30';
const weeks = leaderboardWeeks(TODAY);
// Sixty sessions a day for the ten days from last Monday to today, plus the four days before it
// that the range reader can hand back too.
const SESSIONS_A_DAY = 60;
const records: SessionRecord[] = [];
for (let day = -13; day <= 0; day += 1) {
  const date = addDaysToKey(TODAY, day);
  for (let n = 0; n < SESSIONS_A_DAY; n += 1) {
    const startMs = Date.parse(`${date}T00:00:00Z`) + n * 20 * 60_000;
    records.push({
      id: `${date}-${n}`, date, projectId: `p${n % 7}`, title: 'Session', start: '', end: '', duration: 18, active: 12.5 + (n % 5),
      idle: 3, break: 0, apps: [], segments: [], entryId: `${date}-${n}`, entryType: 'work', isLive: false, startMs, endMs: startMs + 18 * 60_000,
    });
  }
}
const countries = leaderboardCountries('en');
// Folded once, as the picker does on first open.
searchLeaderboardCountries(countries, 'a');

describe('leaderboard', () => {
  bench('leaderboardWeekSums, two weeks of 60 sessions a day', () => {
    leaderboardWeekSums(records, weeks);
  });
  bench('country search, one keystroke ("ital")', () => {
    searchLeaderboardCountries(countries, 'ital');
  });
  bench('country search, one keystroke ("s", most matches)', () => {
    searchLeaderboardCountries(countries, 's');
  });
});
