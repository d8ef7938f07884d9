// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { formatMoney, knownCurrency } from './money';
import { currencySymbol } from '../ProjectEditor/editorRules';

describe('currency texts', () => {
  it.each([
    ['USD', 1234.5, '$1,234.50', '$'],
    ['eur', 85, '€85.00', '€'],
    ['JPY', 1234.5, '¥1,234.50', '¥'],
    ['XYZ', 85, '$85.00', '$'],
    ['', 85, '$85.00', '$'],
    ['EURO', 85, '$85.00', '$'],
  ])('%s', (code, amount, money, symbol) => {
    expect(formatMoney(amount, code)).toBe(money);
    expect(currencySymbol(code)).toBe(symbol);
  });

  it('rounds to exactly two decimals and shows a missing amount as 0', () => {
    expect(formatMoney(0.005, 'USD')).toBe('$0.01');
    expect(formatMoney(12, 'JPY')).toBe('¥12.00');
    expect(formatMoney(undefined, 'USD')).toBe('$0.00');
    expect(formatMoney(Number.NaN, 'eur')).toBe('€0.00');
    expect(formatMoney(null, null)).toBe('$0.00');
  });

  it('knows a code only when the runtime lists it, in upper case', () => {
    expect(knownCurrency('gbp')).toBe('GBP');
    expect(knownCurrency(' chf ')).toBe('CHF');
    expect(knownCurrency('XYZ')).toBeNull();
    expect(knownCurrency(undefined)).toBeNull();
  });
});
