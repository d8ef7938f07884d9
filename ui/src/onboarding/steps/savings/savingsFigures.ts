// The savings step's arithmetic: the week's hours that slip away and what a year of them is worth.
import { DEFAULT_SLIPPING, SLIPPING_MAX, SLIPPING_STEP, WORTH_CEILING, type JourneyAnswers } from '../../model/answers';

export const WEEKS_IN_YEAR = 52;
export const OTHER_MAX_CHARS = 10;
export const OTHER_MAX_DECIMALS = 2;

export interface SavingsFigures {
  weeklyHours: number;
  yearlyWorth: number;
}

const atLeastZero = (value: number) => (Number.isFinite(value) && value > 0 ? value : 0);

export function savingsFigures(answers: Pick<JourneyAnswers, 'slipping' | 'days' | 'worth'>): SavingsFigures {
  const weeklyHours = (atLeastZero(answers.slipping) * atLeastZero(answers.days.length)) / 60;
  return { weeklyHours, yearlyWorth: Math.round(weeklyHours * WEEKS_IN_YEAR * atLeastZero(answers.worth)) };
}

export const weeklyHoursText = (hours: number) => (Number.isFinite(hours) ? hours.toFixed(1) : '0.0');

/** A currency amount without decimals ("$7,800"); with two when `cents` and the amount is not whole. */
export function currencyText(amount: number, currency: string, cents = false): string {
  const value = Number.isFinite(amount) ? amount : 0;
  const digits = cents && !Number.isInteger(value) ? 2 : 0;
  try {
    return new Intl.NumberFormat('en-US', {
      style: 'currency',
      currency,
      currencyDisplay: 'narrowSymbol',
      minimumFractionDigits: digits,
      maximumFractionDigits: digits,
    }).format(value);
  } catch {
    return `${currency} ${value.toFixed(digits)}`;
  }
}

/** The slider's value: the nearest step within the scale; not a number gives the default. */
export function slippingFrom(value: number): number {
  if (!Number.isFinite(value)) return DEFAULT_SLIPPING;
  return Math.min(SLIPPING_MAX, Math.max(0, Math.round(value / SLIPPING_STEP) * SLIPPING_STEP));
}

/** What the "Other" field keeps of a typed text: digits and the first decimal point, two decimals, ten characters. */
export function filterWorthText(text: string): string {
  let out = '';
  let point = false;
  let decimals = 0;
  for (const ch of text) {
    if (ch >= '0' && ch <= '9') {
      if (point) {
        if (decimals >= OTHER_MAX_DECIMALS) continue;
        decimals += 1;
      }
      out += ch;
    } else if (ch === '.' && !point) {
      point = true;
      out += ch;
    }
  }
  return out.slice(0, OTHER_MAX_CHARS);
}

/** The worth a filtered text stands for: 0 unless above 0, at most the ceiling. */
export function worthFromText(text: string): number {
  const value = Number.parseFloat(text);
  if (!Number.isFinite(value) || value <= 0) return 0;
  return Math.min(WORTH_CEILING, value);
}

/** The fill of a day's bar: the slipping minutes against the longer of an hour and the day's goal. */
export function dayBarShare(slipping: number, dailyGoalHours: number): number {
  const scale = Math.max(60, atLeastZero(dailyGoalHours) * 60);
  return Math.min(1, atLeastZero(slipping) / scale);
}
