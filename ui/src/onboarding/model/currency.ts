// The currency a new journey starts with, from the platform's language tag.

const REGION_CURRENCY: Readonly<Record<string, string>> = Object.freeze({
  US: 'USD', GB: 'GBP', CA: 'CAD', AU: 'AUD', NZ: 'NZD', PK: 'PKR', IN: 'INR', BD: 'BDT', LK: 'LKR', NP: 'NPR',
  AF: 'AFN', JP: 'JPY', CN: 'CNY', HK: 'HKD', MO: 'MOP', TW: 'TWD', KR: 'KRW', SG: 'SGD', MY: 'MYR', TH: 'THB',
  ID: 'IDR', PH: 'PHP', VN: 'VND', MM: 'MMK', KH: 'KHR', LA: 'LAK', BN: 'BND', MN: 'MNT', KZ: 'KZT', UZ: 'UZS',
  KG: 'KGS', TJ: 'TJS', TM: 'TMT', GE: 'GEL', AM: 'AMD', AZ: 'AZN', CH: 'CHF', LI: 'CHF', SE: 'SEK', NO: 'NOK',
  DK: 'DKK', IS: 'ISK', PL: 'PLN', CZ: 'CZK', HU: 'HUF', RO: 'RON', BG: 'BGN', RS: 'RSD', AL: 'ALL', MK: 'MKD',
  BA: 'BAM', MD: 'MDL', UA: 'UAH', BY: 'BYN', RU: 'RUB', TR: 'TRY', AE: 'AED', SA: 'SAR', QA: 'QAR', KW: 'KWD',
  BH: 'BHD', OM: 'OMR', JO: 'JOD', LB: 'LBP', IQ: 'IQD', IR: 'IRR', IL: 'ILS', YE: 'YER', SY: 'SYP', EG: 'EGP',
  NG: 'NGN', KE: 'KES', GH: 'GHS', ZA: 'ZAR', TZ: 'TZS', UG: 'UGX', ET: 'ETB', MA: 'MAD', TN: 'TND', DZ: 'DZD',
  LY: 'LYD', SD: 'SDG', ZW: 'ZWL', ZM: 'ZMW', BW: 'BWP', NA: 'NAD', MU: 'MUR', BR: 'BRL', MX: 'MXN', AR: 'ARS',
  CL: 'CLP', CO: 'COP', PE: 'PEN', UY: 'UYU', PY: 'PYG', BO: 'BOB', VE: 'VES', CR: 'CRC', GT: 'GTQ', HN: 'HNL',
  NI: 'NIO', DO: 'DOP', CU: 'CUP', JM: 'JMD', TT: 'TTD', BS: 'BSD', BB: 'BBD', BZ: 'BZD', GY: 'GYD', SR: 'SRD',
  HT: 'HTG', EC: 'USD', SV: 'USD', PA: 'USD', PR: 'USD', FJ: 'FJD', PG: 'PGK', SB: 'SBD', VU: 'VUV', WS: 'WST',
  TO: 'TOP',
  ...Object.fromEntries(
    ['AD', 'AT', 'BE', 'CY', 'DE', 'EE', 'ES', 'FI', 'FR', 'GR', 'HR', 'IE', 'IT', 'LT', 'LU', 'LV', 'MC', 'ME', 'MT',
      'NL', 'PT', 'SI', 'SK', 'SM', 'VA', 'XK'].map((region) => [region, 'EUR']),
  ),
});

export function currencyForRegion(region: unknown): string {
  if (typeof region !== 'string') return 'USD';
  const key = region.toUpperCase();
  return Object.prototype.hasOwnProperty.call(REGION_CURRENCY, key) ? REGION_CURRENCY[key] : 'USD';
}

/** The region a language tag names or most likely means ("de" → DE); null when none can be told. */
function regionOf(tag: string): string | null {
  const Locale = (Intl as { Locale?: typeof Intl.Locale }).Locale;
  if (typeof Locale === 'function') {
    const locale = new Locale(tag);
    const maximized = typeof locale.maximize === 'function' ? locale.maximize() : locale;
    return maximized.region ?? locale.region ?? null;
  }
  // Without the locale facilities only a region written in the tag itself can be read.
  const region = tag.split(/[-_]/).slice(1).find((part) => /^[A-Za-z]{2}$/.test(part));
  return region ?? null;
}

export function currencyForLocale(tag: unknown = globalThis.navigator?.language): string {
  if (typeof tag !== 'string' || tag.trim() === '') return 'USD';
  try {
    const region = regionOf(tag.trim());
    return region && /^[A-Za-z]{2}$/.test(region) ? currencyForRegion(region) : 'USD';
  } catch {
    return 'USD';
  }
}
