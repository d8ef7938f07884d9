// What the board is sent for a week: the active minutes of the local records, at most 600 counted
// per day, and the days with any active time.
import type { LeaderboardWeek, LeaderboardWeeks } from './leaderboardWeeks';

export const LEADERBOARD_DAY_CAP_MINUTES = 600;
export const LEADERBOARD_MAX_DAYS = 7;

export interface LeaderboardWeekSubmission {
  /** The week's Monday, "YYYY-MM-DD". */
  week: string;
  minutes: number;
  days: number;
}

/** The part of a session record the sums read: its start day and its active minutes. */
export interface LeaderboardRecord {
  date: string;
  active: number;
}

function sumWeek(records: readonly LeaderboardRecord[], week: LeaderboardWeek): LeaderboardWeekSubmission {
  // A session counts wholly on the day it started, even when it ran past midnight.
  const perDay = new Map<string, number>();
  for (const record of records) {
    if (!(record.date >= week.start && record.date <= week.end)) continue;
    const active = Number.isFinite(record.active) && record.active > 0 ? record.active : 0;
    perDay.set(record.date, (perDay.get(record.date) ?? 0) + active);
  }
  let minutes = 0;
  let days = 0;
  for (const total of perDay.values()) {
    minutes += Math.min(total, LEADERBOARD_DAY_CAP_MINUTES);
    if (total > 0) days += 1;
  }
  return { week: week.start, minutes: Math.round(minutes), days: Math.min(days, LEADERBOARD_MAX_DAYS) };
}

/** This week's submission, then last week's. */
export function leaderboardWeekSums(records: readonly LeaderboardRecord[], weeks: LeaderboardWeeks): [LeaderboardWeekSubmission, LeaderboardWeekSubmission] {
  return [sumWeek(records, weeks.this), sumWeek(records, weeks.last)];
}

const wholeOrZero = (value: number): number => (Number.isFinite(value) ? Math.round(value) : 0);

/** Days within 0..7 and minutes within 0..days × 600, as the board accepts them. */
export function boundLeaderboardSubmission(submission: LeaderboardWeekSubmission): LeaderboardWeekSubmission {
  const days = Math.min(Math.max(wholeOrZero(submission.days), 0), LEADERBOARD_MAX_DAYS);
  const minutes = Math.min(Math.max(wholeOrZero(submission.minutes), 0), days * LEADERBOARD_DAY_CAP_MINUTES);
  return { week: submission.week, minutes, days };
}
