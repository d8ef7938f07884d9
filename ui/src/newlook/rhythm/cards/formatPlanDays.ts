// The days of a planned week in a few characters: "Every day", "Mon–Fri" or "Mon, Wed, Fri".
import { WEEKDAY_SHORT } from '../../../services/rhythm';

/** Days are 0 = Monday .. 6 = Sunday. */
export function formatPlanDays(days: readonly number[]): string {
  const list = [...new Set(days.filter((day) => Number.isInteger(day) && day >= 0 && day < 7))].sort((a, b) => a - b);
  if (list.length === 7) return 'Every day';
  const consecutive = list.every((day, n) => n === 0 || day === list[n - 1]! + 1);
  if (list.length >= 3 && consecutive) return `${WEEKDAY_SHORT[list[0]!]}\u2013${WEEKDAY_SHORT[list[list.length - 1]!]}`;
  return list.map((day) => WEEKDAY_SHORT[day]).join(', ');
}
