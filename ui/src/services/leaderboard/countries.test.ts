import { describe, expect, it } from 'vitest';
import { LEADERBOARD_COUNTRY_CODES, leaderboardCountries, leaderboardCountryName, searchLeaderboardCountries } from './countries';

describe('the country list', () => {
  const english = leaderboardCountries('en');

  it('holds the 249 codes once each, labelled and sorted by label', () => {
    expect(LEADERBOARD_COUNTRY_CODES).toHaveLength(249);
    expect(new Set(LEADERBOARD_COUNTRY_CODES).size).toBe(249);
    expect(english.map((c) => c.code).sort()).toEqual([...LEADERBOARD_COUNTRY_CODES]);
    const labels = english.map((c) => c.label);
    expect(labels).toEqual([...labels].sort(new Intl.Collator('en').compare));
    expect(leaderboardCountryName('DE', 'en')).toBe('Germany');
    expect(leaderboardCountryName('DE', 'de')).toBe('Deutschland');
  });

  it.each(['C', 'POSIX', ''])('a language tag Intl refuses (%j) still labels by name, in English', (tag) => {
    expect(leaderboardCountryName('DE', tag)).toBe('Germany');
  });

  it('is labelled in the language asked for', () => {
    const french = leaderboardCountries('fr');
    expect(french.find((c) => c.code === 'DE')?.label).toBe('Allemagne');
    expect(french[0].label.localeCompare(french[1].label, 'fr')).toBeLessThanOrEqual(0);
  });

  it.each([
    ['ital', ['IT']],
    ['ITAL', ['IT']],
    ['côte', ['CI']],
    ['cote', ['CI']],
    ['DE', ['DE', 'DK']],
    ['de', ['DE', 'DK']],
    ['south af', ['ZA']],
    ['zzz', []],
  ])('searching %j finds %j', (query, codes) => {
    expect(searchLeaderboardCountries(english, query).map((c) => c.code)).toEqual(codes);
  });

  it('finds a word anywhere in the name, and an empty query keeps the whole list', () => {
    const guinea = searchLeaderboardCountries(english, 'guinea').map((c) => c.code).sort();
    expect(guinea).toEqual(['GN', 'GQ', 'GW', 'PG']);
    expect(searchLeaderboardCountries(english, '  ')).toHaveLength(249);
  });
});
