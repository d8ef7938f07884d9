// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { currencyText, dayBarShare, filterWorthText, savingsFigures, slippingFrom, weeklyHoursText, worthFromText } from './savingsFigures';

const days = (count: number) => ['monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday', 'sunday'].slice(0, count) as never[];

describe('savingsFigures', () => {
  it.each([
    [60, 5, 30, '5.0', '$7,800'],
    [45, 4, 42.5, '3.0', '$6,630'],
    [60, 5, 0, '5.0', '$0'],
    [0, 5, 30, '0.0', '$0'],
    [60, 0, 30, '0.0', '$0'],
    [-30, 5, 30, '0.0', '$0'],
    [60, 5, Number.NaN, '5.0', '$0'],
  ])('%d min on %d days at %d', (slipping, count, worth, week, year) => {
    const figures = savingsFigures({ slipping, days: days(count), worth });
    expect(weeklyHoursText(figures.weeklyHours)).toBe(week);
    expect(currencyText(figures.yearlyWorth, 'USD')).toBe(year);
    expect(Number.isNaN(figures.yearlyWorth)).toBe(false);
  });

  it('writes the worth with cents only when it has them', () => {
    expect(currencyText(30, 'USD', true)).toBe('$30');
    expect(currencyText(12.34, 'USD', true)).toBe('$12.34');
  });
});

describe('the "Other" field', () => {
  it.each([
    ['12.345', '12.34', 12.34],
    ['1.2.3', '1.23', 1.23],
    ['0', '0', 0],
    ['-5', '5', 5],
    ['abc', '', 0],
    ['.', '.', 0],
    ['12345678901', '1234567890', 1000000],
    ['€42,5', '425', 425],
  ])('%j keeps %j, worth %d', (typed, kept, worth) => {
    const text = filterWorthText(typed);
    expect(text).toBe(kept);
    expect(worthFromText(text)).toBe(worth);
  });
});

describe('the slider and the week bars', () => {
  it.each([
    [62, 60],
    [63, 65],
    [200, 180],
    [-10, 0],
    [Number.NaN, 60],
  ])('slipping %d → %d', (value, expected) => {
    expect(slippingFrom(value)).toBe(expected);
  });

  it.each([
    [60, 8, 0.125],
    [30, 0, 0.5],
    [600, 8, 1],
  ])('%d min against a %d h goal fills %d', (slipping, goal, share) => {
    expect(dayBarShare(slipping, goal)).toBe(share);
  });
});
