// The countries a person may show beside their name: the officially assigned ISO 3166-1 alpha-2
// codes (the hosted board accepts exactly these), named in the web view's language.

export const LEADERBOARD_COUNTRY_CODES: readonly string[] = Object.freeze([
  'AD', 'AE', 'AF', 'AG', 'AI', 'AL', 'AM', 'AO', 'AQ', 'AR', 'AS', 'AT', 'AU', 'AW', 'AX', 'AZ',
  'BA', 'BB', 'BD', 'BE', 'BF', 'BG', 'BH', 'BI', 'BJ', 'BL', 'BM', 'BN', 'BO', 'BQ', 'BR', 'BS',
  'BT', 'BV', 'BW', 'BY', 'BZ', 'CA', 'CC', 'CD', 'CF', 'CG', 'CH', 'CI', 'CK', 'CL', 'CM', 'CN',
  'CO', 'CR', 'CU', 'CV', 'CW', 'CX', 'CY', 'CZ', 'DE', 'DJ', 'DK', 'DM', 'DO', 'DZ', 'EC', 'EE',
  'EG', 'EH', 'ER', 'ES', 'ET', 'FI', 'FJ', 'FK', 'FM', 'FO', 'FR', 'GA', 'GB', 'GD', 'GE', 'GF',
  'GG', 'GH', 'GI', 'GL', 'GM', 'GN', 'GP', 'GQ', 'GR', 'GS', 'GT', 'GU', 'GW', 'GY', 'HK', 'HM',
  'HN', 'HR', 'HT', 'HU', 'ID', 'IE', 'IL', 'IM', 'IN', 'IO', 'IQ', 'IR', 'IS', 'IT', 'JE', 'JM',
  'JO', 'JP', 'KE', 'KG', 'KH', 'KI', 'KM', 'KN', 'KP', 'KR', 'KW', 'KY', 'KZ', 'LA', 'LB', 'LC',
  'LI', 'LK', 'LR', 'LS', 'LT', 'LU', 'LV', 'LY', 'MA', 'MC', 'MD', 'ME', 'MF', 'MG', 'MH', 'MK',
  'ML', 'MM', 'MN', 'MO', 'MP', 'MQ', 'MR', 'MS', 'MT', 'MU', 'MV', 'MW', 'MX', 'MY', 'MZ', 'NA',
  'NC', 'NE', 'NF', 'NG', 'NI', 'NL', 'NO', 'NP', 'NR', 'NU', 'NZ', 'OM', 'PA', 'PE', 'PF', 'PG',
  'PH', 'PK', 'PL', 'PM', 'PN', 'PR', 'PS', 'PT', 'PW', 'PY', 'QA', 'RE', 'RO', 'RS', 'RU', 'RW',
  'SA', 'SB', 'SC', 'SD', 'SE', 'SG', 'SH', 'SI', 'SJ', 'SK', 'SL', 'SM', 'SN', 'SO', 'SR', 'SS',
  'ST', 'SV', 'SX', 'SY', 'SZ', 'TC', 'TD', 'TF', 'TG', 'TH', 'TJ', 'TK', 'TL', 'TM', 'TN', 'TO',
  'TR', 'TT', 'TV', 'TW', 'TZ', 'UA', 'UG', 'UM', 'US', 'UY', 'UZ', 'VA', 'VC', 'VE', 'VG', 'VI',
  'VN', 'VU', 'WF', 'WS', 'YE', 'YT', 'ZA', 'ZM', 'ZW',
]);

export interface LeaderboardCountry {
  code: string;
  label: string;
}

interface Folded {
  label: string;
  words: string[];
}

/** Lower case without accents, so "cote" finds "Côte d’Ivoire". */
export function foldCountryText(text: string): string {
  return text.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();
}

const WORD_BREAKS = /[\s,()\-]+/;
const folded = new WeakMap<LeaderboardCountry, Folded>();
const lists = new Map<string, readonly LeaderboardCountry[]>();

function foldedOf(country: LeaderboardCountry): Folded {
  let entry = folded.get(country);
  if (!entry) {
    const label = foldCountryText(country.label);
    entry = { label, words: label.split(WORD_BREAKS).filter(Boolean) };
    folded.set(country, entry);
  }
  return entry;
}

export function webViewLanguage(): string {
  return (typeof navigator !== 'undefined' && navigator.language) || 'en';
}

/** The language and English after it; English alone for a tag Intl refuses (a web view under LANG=C says "C"). */
function localesOf(locale: string): string[] {
  try {
    return [...Intl.getCanonicalLocales(locale), 'en'];
  } catch {
    return ['en'];
  }
}

function regionNames(locale: string): (code: string) => string {
  try {
    const names = new Intl.DisplayNames(localesOf(locale), { type: 'region', fallback: 'code' });
    return (code) => {
      try {
        return names.of(code) || code;
      } catch {
        return code;
      }
    };
  } catch {
    return (code) => code;
  }
}

/** Every code with its name (the code itself when none is known), sorted by name. */
export function leaderboardCountries(locale: string = webViewLanguage()): readonly LeaderboardCountry[] {
  const cached = lists.get(locale);
  if (cached) return cached;
  const name = regionNames(locale);
  let collator: Intl.Collator;
  try {
    collator = new Intl.Collator(localesOf(locale));
  } catch {
    collator = new Intl.Collator('en');
  }
  const list = Object.freeze(
    LEADERBOARD_COUNTRY_CODES.map((code) => ({ code, label: name(code) })).sort((a, b) => collator.compare(a.label, b.label) || a.code.localeCompare(b.code)),
  );
  for (const country of list) foldedOf(country);
  lists.set(locale, list);
  return list;
}

export function leaderboardCountryName(code: string, locale: string = webViewLanguage()): string {
  return leaderboardCountries(locale).find((country) => country.code === code)?.label ?? code;
}

/** The countries a typed query finds: its exact code, a word of the name or the name's start. */
export function searchLeaderboardCountries(countries: readonly LeaderboardCountry[], query: string): LeaderboardCountry[] {
  const wanted = foldCountryText(query.trim());
  if (wanted === '') return [...countries];
  const exact: LeaderboardCountry[] = [];
  const named: LeaderboardCountry[] = [];
  for (const country of countries) {
    const { label, words } = foldedOf(country);
    if (country.code.toLowerCase() === wanted) exact.push(country);
    else if (label.startsWith(wanted) || words.some((word) => word.startsWith(wanted))) named.push(country);
  }
  // A typed code comes first, so Enter picks it rather than a name that starts the same way.
  return [...exact, ...named];
}
