// The Workspace tab's billing defaults: the rate field, the currency list and rounding rules.

const RATE_FIELD_LIMIT = 10;
const RATE_MAX = 100000;

/** What the rate field keeps while typing: digits, "." and ",", at most 10 characters. */
export function sanitizeRateInput(text: string): string {
  return text.replace(/[^0-9.,]/g, '').slice(0, RATE_FIELD_LIMIT);
}

/**
 * The rate typed, as a number; null when it is not an amount. With both separators the later
 * one is the decimal mark; with commas only, one comma before one or two digits is.
 */
export function parseRate(text: string): number | null {
  let value = text.replace(/\s+/g, '');
  if (value === '') return 0;
  const dot = value.lastIndexOf('.');
  const comma = value.lastIndexOf(',');
  if (dot >= 0 && comma >= 0) {
    const decimal = dot > comma ? '.' : ',';
    const other = decimal === '.' ? ',' : '.';
    value = value.split(other).join('');
    if (decimal === ',') value = value.replace(',', '.');
  } else if (comma >= 0) {
    value = /^[^,]*,\d{1,2}$/.test(value) ? value.replace(',', '.') : value.split(',').join('');
  }
  if (!/^\d+(\.\d{0,2})?$/.test(value)) return null;
  const amount = Number(value);
  if (!Number.isFinite(amount) || amount > RATE_MAX) return null;
  return amount;
}

export const RATE_HINT = 'Type an amount like 85 or 85.50.';

export const CURRENCIES = [
  'USD', 'EUR', 'GBP', 'CAD', 'AUD', 'NZD', 'CHF', 'SEK', 'NOK', 'DKK',
  'PLN', 'CZK', 'JPY', 'INR', 'SGD', 'AED', 'BRL', 'MXN', 'ZAR',
] as const;

/** The offered currencies: the stored one (upper-cased) first when it is not a standard one. */
export function currencyChoices(stored: string | null | undefined): string[] {
  const own = (stored ?? '').trim().toUpperCase();
  const standard: string[] = [...CURRENCIES];
  return own !== '' && !standard.includes(own) ? [own, ...standard] : standard;
}

export const ROUNDING_RULES = [
  { value: 'none', label: 'Exact' },
  { value: 'nearest-6', label: 'Nearest 6 min' },
  { value: 'nearest-15', label: 'Nearest 15 min' },
  { value: 'up-6', label: 'Up to 6 min' },
  { value: 'up-15', label: 'Up to 15 min' },
] as const;

export type RoundingRule = (typeof ROUNDING_RULES)[number]['value'];

export function roundingRuleOf(stored: unknown): RoundingRule {
  return ROUNDING_RULES.some((rule) => rule.value === stored) ? (stored as RoundingRule) : 'none';
}

/** "0a1b2c3d...wxyz" for diagnostics; "Not linked" without an id. */
export function shortId(id: string | null | undefined): string {
  if (!id) return 'Not linked';
  return `${id.slice(0, 8)}...${id.slice(-4)}`;
}
