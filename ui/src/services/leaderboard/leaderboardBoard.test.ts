// The board's pure pieces: the weeks and their labels, the week sums and their bounds, the minute
// formats and where the person's own place goes.
import { describe, expect, it } from 'vitest';
import { describeLeaderboardMinutes, formatLeaderboardMinutes } from './leaderboardFormat';
import { leaderboardMyPlace } from './leaderboardMyPlace';
import { LEADERBOARD_ME_DEFAULTS, type LeaderboardMe, type LeaderboardRow } from './leaderboardRows';
import { boundLeaderboardSubmission, leaderboardWeekSums } from './leaderboardSums';
import { currentLeaderboardWeeks, isLeaderboardWeekKey, leaderboardRangeLabel, leaderboardWeeks } from './leaderboardWeeks';

describe('leaderboardWeeks', () => {
  it('runs Monday to Sunday: this week up to today, last week whole', () => {
    expect(leaderboardWeeks('2026-09-30')).toEqual({
      today: '2026-09-30',
      this: { key: 'this', start: '2026-09-28', end: '2026-09-30', label: 'Mon 28 Sep \u2013 Sun 4 Oct' },
      last: { key: 'last', start: '2026-09-21', end: '2026-09-27', label: 'Mon 21 \u2013 Sun 27 Sep' },
    });
  });

  it('on a Sunday the week is still the one that began six days before, and on a Monday it begins that day', () => {
    expect(leaderboardWeeks('2026-09-27').this.start).toBe('2026-09-21');
    expect(leaderboardWeeks('2026-09-28').this).toMatchObject({ start: '2026-09-28', end: '2026-09-28' });
  });

  it('is computed again only once the local hour or day has changed', () => {
    const at = (day: number, hour: number, minute = 0) => new Date(2026, 8, day, hour, minute).getTime();
    const first = currentLeaderboardWeeks(at(27, 23, 5));
    expect(currentLeaderboardWeeks(at(27, 23, 59))).toBe(first);
    expect(first.this.start).toBe('2026-09-21');
    const nextDay = currentLeaderboardWeeks(at(28, 0, 1));
    expect(nextDay).not.toBe(first);
    expect(nextDay.this.start).toBe('2026-09-28');
    expect(currentLeaderboardWeeks(at(28, 1, 0))).not.toBe(nextDay);
  });

  it.each([
    ['2026-09-21', 'Mon 21 \u2013 Sun 27 Sep'],
    ['2026-09-28', 'Mon 28 Sep \u2013 Sun 4 Oct'],
    ['2026-12-28', 'Mon 28 Dec \u2013 Sun 3 Jan'],
  ])('the range label of the week of %s', (monday, label) => {
    expect(leaderboardRangeLabel(monday)).toBe(label);
  });

  it.each([
    ['2026-09-21', true],
    ['2026-09-22', false],
    ['2026-02-30', false],
    ['2026-9-21', false],
    [20260921, false],
  ])('%j is a week key: %s', (key, valid) => {
    expect(isLeaderboardWeekKey(key)).toBe(valid);
  });
});

describe('leaderboardWeekSums', () => {
  const weeks = leaderboardWeeks('2026-09-30');
  const record = (date: string, active: number) => ({ date, active });

  it.each([
    ['a day of 700 minutes counts 600', [record('2026-09-28', 700)], { minutes: 600, days: 1 }],
    ['two days of 300 count 600', [record('2026-09-28', 300), record('2026-09-29', 300)], { minutes: 600, days: 2 }],
    ['the cap is per day, over all its sessions', [record('2026-09-28', 400), record('2026-09-28', 400), record('2026-09-29', 10)], { minutes: 610, days: 2 }],
    ['days without active time do not count', [record('2026-09-28', 0), record('2026-09-29', 12.4), record('2026-09-29', 0.3)], { minutes: 13, days: 1 }],
    ['tomorrow and the week before last stay out', [record('2026-10-01', 50), record('2026-09-20', 50), record('2026-09-30', 5)], { minutes: 5, days: 1 }],
    ['nothing', [], { minutes: 0, days: 0 }],
  ])('%s', (_label, records, expected) => {
    expect(leaderboardWeekSums(records, weeks)[0]).toEqual({ week: '2026-09-28', ...expected });
  });

  it('a session that ran past midnight counts wholly on the day it started, in the week it started', () => {
    // Started Sunday 23:00 of last week, 3 h long: its record carries its start day.
    const [thisWeek, lastWeek] = leaderboardWeekSums([record('2026-09-27', 180)], weeks);
    expect(thisWeek).toEqual({ week: '2026-09-28', minutes: 0, days: 0 });
    expect(lastWeek).toEqual({ week: '2026-09-21', minutes: 180, days: 1 });
  });

  it('answers this week first, then last week', () => {
    const sums = leaderboardWeekSums([record('2026-09-22', 90), record('2026-09-29', 30)], weeks);
    expect(sums.map((s) => [s.week, s.minutes])).toEqual([['2026-09-28', 30], ['2026-09-21', 90]]);
  });
});

describe('boundLeaderboardSubmission', () => {
  it.each([
    ['minutes above days × 600 are lowered', { minutes: 1500, days: 2 }, { minutes: 1200, days: 2 }],
    ['days above 7 become 7', { minutes: 100, days: 8 }, { minutes: 100, days: 7 }],
    ['negative figures become 0', { minutes: -5, days: -1 }, { minutes: 0, days: 0 }],
    ['fractions are rounded first', { minutes: 600.6, days: 1.4 }, { minutes: 600, days: 1 }],
    ['a figure that is not a number counts 0', { minutes: Number.NaN, days: 3 }, { minutes: 0, days: 3 }],
  ])('%s', (_label, input, expected) => {
    expect(boundLeaderboardSubmission({ week: '2026-09-28', ...input })).toEqual({ week: '2026-09-28', ...expected });
  });
});

describe('the minute formats', () => {
  it.each([
    [0, '0m', '0 minutes'],
    [1, '1m', '1 minute'],
    [59, '59m', '59 minutes'],
    [59.6, '1h 00m', '1 hour'],
    [61, '1h 01m', '1 hour 1 minute'],
    [120, '2h 00m', '2 hours'],
    [134, '2h 14m', '2 hours 14 minutes'],
  ])('%d minutes: %j, %j', (minutes, short, long) => {
    expect(formatLeaderboardMinutes(minutes)).toBe(short);
    expect(describeLeaderboardMinutes(minutes)).toBe(long);
  });
});

describe('leaderboardMyPlace', () => {
  const row = (rank: number, extra: Partial<LeaderboardRow> = {}): LeaderboardRow => ({
    key: `k${rank}`, rank, tied: false, name: `Person ${rank}`, country: '', minutes: 1000 - rank, days: 3, isMe: false, ...extra,
  });
  const tenPlaces = Array.from({ length: 10 }, (_, i) => row(i + 1));
  const me = (extra: Partial<LeaderboardMe>): LeaderboardMe => ({ ...LEADERBOARD_ME_DEFAULTS, joined: true, name: 'Ada', country: 'GB', ...extra });

  it('rank 27 behind ten places: 16 people between, and the own row pinned', () => {
    expect(leaderboardMyPlace(tenPlaces, me({ rank: 27, minutes: 300, days: 2 }))).toEqual({
      place: 'pinned',
      between: 16,
      row: { key: 'me', rank: 27, tied: false, name: 'Ada', country: 'GB', minutes: 300, days: 2, isMe: true },
    });
  });

  it.each([
    ['not joined', tenPlaces, { ...LEADERBOARD_ME_DEFAULTS }, { place: 'join' }],
    ['hidden without a reason', tenPlaces, me({ hidden: true, hiddenReason: null }), { place: 'hidden', reason: 'reports' }],
    ['hidden by a moderator', tenPlaces, me({ hidden: true, hiddenReason: 'moderator' }), { place: 'hidden', reason: 'moderator' }],
    ['listed among the rows', [row(1), row(2, { isMe: true })], me({ rank: 2, minutes: 900 }), { place: 'listed' }],
    ['no rank', tenPlaces, me({ rank: null, minutes: 0 }), { place: 'no-time' }],
    ['a rank but no minutes', tenPlaces, me({ rank: 11, minutes: 0 }), { place: 'no-time' }],
  ])('%s', (_label, rows, standing, expected) => {
    expect(leaderboardMyPlace(rows, standing as LeaderboardMe)).toEqual(expected);
  });

  it('right behind the last row there is no gap; with no rows the gap counts from rank 0', () => {
    expect(leaderboardMyPlace(tenPlaces, me({ rank: 11, minutes: 5 }))).toMatchObject({ place: 'pinned', between: 0 });
    expect(leaderboardMyPlace([], me({ rank: 3, minutes: 5 }))).toMatchObject({ place: 'pinned', between: 2 });
  });
});
