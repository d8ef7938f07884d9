// Money texts of the projects pages. Intl formats any well-formed code ("XYZ 1.00"), so a code
// counts as known only when the runtime lists it; anything else is shown in USD form.
const FALLBACK_CURRENCY = 'USD';

let knownCodes: ReadonlySet<string> | null = null;

function supportedCurrencies(): ReadonlySet<string> {
  if (!knownCodes) {
    const list = typeof Intl.supportedValuesOf === 'function' ? Intl.supportedValuesOf('currency') : [FALLBACK_CURRENCY];
    knownCodes = new Set(list.map((code) => code.toUpperCase()));
  }
  return knownCodes;
}

/** The upper-cased code when the runtime lists it, else null. */
export function knownCurrency(code: string | null | undefined): string | null {
  if (typeof code !== 'string') return null;
  const upper = code.trim().toUpperCase();
  return supportedCurrencies().has(upper) ? upper : null;
}

const formatters = new Map<string, Intl.NumberFormat>();

/** en-US currency format of a known code (USD otherwise), always with two decimals, yen included. */
export function moneyFormatter(code: string | null | undefined): Intl.NumberFormat {
  const currency = knownCurrency(code) ?? FALLBACK_CURRENCY;
  let formatter = formatters.get(currency);
  if (!formatter) {
    formatter = new Intl.NumberFormat('en-US', {
      style: 'currency',
      currency,
      minimumFractionDigits: 2,
      maximumFractionDigits: 2,
    });
    formatters.set(currency, formatter);
  }
  return formatter;
}

/** A missing or non-finite amount shows as 0. */
export function formatMoney(amount: number | null | undefined, code: string | null | undefined): string {
  const value = typeof amount === 'number' && Number.isFinite(amount) ? amount : 0;
  return moneyFormatter(code).format(value);
}
