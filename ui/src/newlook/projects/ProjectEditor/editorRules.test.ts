// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  FEE_INPUT_LENGTH, RATE_INPUT_LENGTH, billingError, billingPatch, parseAmount, prefillRate, prefillText, sanitizeAmountInput,
} from './editorRules';

describe('parseAmount', () => {
  it.each([
    ['85', 85],
    ['85,5', 85.5],
    ['85,50', 85.5],
    ['1,234', 1234],
    ['1.234,56', 1234.56],
    ['1,234.56', 1234.56],
    ['12,345,678', 12345678],
    ['4 800,00', 4800],
    [' 4\u00a0800 ', 4800],
    ['.5', 0.5],
    ['5.', 5],
    ['85,', 85],
    ['', Number.NaN],
    ['.', Number.NaN],
    ['1.2.3', Number.NaN],
    ['-5', Number.NaN],
    ['12a', Number.NaN],
  ])('%j gives %s', (text, expected) => {
    expect(parseAmount(text)).toBe(expected);
  });
});

describe('sanitizeAmountInput', () => {
  it.each([
    ['-5', RATE_INPUT_LENGTH, '5'],
    ['$ 85.00/hr', RATE_INPUT_LENGTH, '85.00'],
    ['123456789012', RATE_INPUT_LENGTH, '12345678'],
    ['123456789012', FEE_INPUT_LENGTH, '123456789'],
    ['4,800.00', FEE_INPUT_LENGTH, '4,800.00'],
    ['abc', RATE_INPUT_LENGTH, ''],
  ])('%j cut at %i gives %j', (text, max, expected) => {
    expect(sanitizeAmountInput(text, max)).toBe(expected);
  });
});

describe('billingError', () => {
  it.each([
    ['none', Number.NaN, null],
    ['hourly', 85, null],
    ['hourly', 0, 'Give the project a rate above zero.'],
    ['hourly', Number.NaN, 'Give the project a rate above zero.'],
    ['fixed', -1, 'Give the project a fee above zero.'],
    ['fixed', Number.POSITIVE_INFINITY, 'Give the project a fee above zero.'],
    ['fixed', 4800, null],
  ] as const)('%s with %s', (method, amount, expected) => {
    expect(billingError(method, amount)).toBe(expected);
  });
});

describe('billingPatch', () => {
  const hourly85 = { billing: 'hourly', rate: 85, fee: 0 } as const;
  const fixed4800 = { billing: 'fixed', rate: 0, fee: 4800 } as const;
  const none = { billing: 'none', rate: 0, fee: 0 } as const;

  it.each([
    ['85.00 against 85 is no change', hourly85, 'hourly', parseAmount('85.00'), null],
    ['a new hourly rate', hourly85, 'hourly', 90, { billing_method: 'hourly', rate: 90 }],
    ['hourly to none sends the method alone', hourly85, 'none', 85, { billing_method: 'none' }],
    ['none stays none', none, 'none', Number.NaN, null],
    ['the same fee', fixed4800, 'fixed', 4800, null],
    ['hourly to a fixed fee of the same amount', hourly85, 'fixed', 85, { billing_method: 'fixed', rate: 85 }],
    ['none to hourly', none, 'hourly', 60, { billing_method: 'hourly', rate: 60 }],
    ['a new project always sends its billing', null, 'none', Number.NaN, { billing_method: 'none' }],
    ['a new hourly project', null, 'hourly', 60, { billing_method: 'hourly', rate: 60 }],
  ] as const)('%s', (_label, project, method, amount, expected) => {
    expect(billingPatch(project, method, amount)).toEqual(expected);
  });
});

describe('rate prefill', () => {
  it.each([
    ['a client rate wins', { rate: 90 }, 60, 90, '90.00'],
    ['a client without a rate falls back to the profile', { rate: 0 }, 60, 60, '60.00'],
    ['no client', null, 60, 60, '60.00'],
    ['neither set', { rate: 0 }, 0, 0, ''],
    ['a profile rate that is not a number', null, Number.NaN, 0, ''],
  ])('%s', (_label, client, profileRate, rate, text) => {
    expect(prefillRate(client, profileRate)).toBe(rate);
    expect(prefillText(prefillRate(client, profileRate))).toBe(text);
  });
});
