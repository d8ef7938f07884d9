// The day texts of the rhythm page, in English whatever the machine's language.
import { dateKeyNoon, weekdayIndexMondayFirst } from '../dateKeys';

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
export const WEEKDAY_SHORT = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];
export const WEEKDAY_LONG = ['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday'];
const EN_DASH = '\u2013';

const parts = (key: string) => {
  const date = dateKeyNoon(key);
  return { day: date.getDate(), month: MONTHS[date.getMonth()]!, year: date.getFullYear() };
};

/** 5 Jan */
export function dayLabel(key: string): string {
  const { day, month } = parts(key);
  return `${day} ${month}`;
}

/** Mon 5 Jan */
export const dayLabelWithWeekday = (key: string): string => `${WEEKDAY_SHORT[weekdayIndexMondayFirst(key)]} ${dayLabel(key)}`;

/** 5 Jan 2026 */
export const dayLabelWithYear = (key: string): string => `${dayLabel(key)} ${parts(key).year}`;

/** 3–30 Jan 2026 within one month, else 28 Dec – 24 Jan 2026. */
export function rhythmWindowText(start: string, end: string): string {
  const from = parts(start);
  const to = parts(end);
  if (from.month === to.month && from.year === to.year) return `${from.day}${EN_DASH}${dayLabelWithYear(end)}`;
  return `${dayLabel(start)} ${EN_DASH} ${dayLabelWithYear(end)}`;
}
