// The board's two weeks, Monday to Sunday in this machine's time zone, whatever the profile's
// first day of the week.
import { addDaysToKey, todayKey, weekdayIndexMondayFirst } from '../dateKeys';

export type LeaderboardWeekKey = 'this' | 'last';

export interface LeaderboardWeek {
  key: LeaderboardWeekKey;
  /** The Monday's day key: what the board calls the week. */
  start: string;
  /** The last day whose records count: today for this week, the Sunday for last week. */
  end: string;
  label: string;
}

export interface LeaderboardWeeks {
  today: string;
  this: LeaderboardWeek;
  last: LeaderboardWeek;
}

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const DAY_KEY = /^(\d{4})-(\d{2})-(\d{2})$/;

const dayAndMonth = (key: string): [number, string] => {
  const [, , month, day] = DAY_KEY.exec(key) ?? ['', '', '1', '1'];
  return [Number(day), MONTHS[Number(month) - 1] ?? ''];
};

/** "Mon 21 – Sun 27 Sep", or "Mon 28 Sep – Sun 4 Oct" when the week spans two months. */
export function leaderboardRangeLabel(monday: string): string {
  const [startDay, startMonth] = dayAndMonth(monday);
  const [endDay, endMonth] = dayAndMonth(addDaysToKey(monday, 6));
  const start = startMonth === endMonth ? `Mon ${startDay}` : `Mon ${startDay} ${startMonth}`;
  return `${start} \u2013 Sun ${endDay} ${endMonth}`;
}

/** A real calendar day that is a Monday. */
export function isLeaderboardWeekKey(value: unknown): value is string {
  if (typeof value !== 'string' || !DAY_KEY.test(value)) return false;
  // A key such as 2026-02-30 comes back as another day.
  return addDaysToKey(value, 0) === value && weekdayIndexMondayFirst(value) === 0;
}

export function leaderboardWeeks(today: string = todayKey()): LeaderboardWeeks {
  const monday = addDaysToKey(today, -weekdayIndexMondayFirst(today));
  const lastMonday = addDaysToKey(monday, -7);
  return {
    today,
    this: { key: 'this', start: monday, end: today, label: leaderboardRangeLabel(monday) },
    last: { key: 'last', start: lastMonday, end: addDaysToKey(monday, -1), label: leaderboardRangeLabel(lastMonday) },
  };
}

let cached: { stamp: string; weeks: LeaderboardWeeks } | null = null;

/** The weeks as of now, computed again only once the local day or the hour has changed. */
export function currentLeaderboardWeeks(nowMs: number = Date.now()): LeaderboardWeeks {
  const today = todayKey(nowMs);
  const stamp = `${today}T${new Date(nowMs).getHours()}`;
  if (!cached || cached.stamp !== stamp) cached = { stamp, weeks: leaderboardWeeks(today) };
  return cached.weeks;
}
