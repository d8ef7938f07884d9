// The project editor's pure rules: money text in, billing checks, which billing fields an edit
// sends (the store rebuilds a project's totals whenever it gets them), and the rate prefill.
import { knownCurrency, moneyFormatter } from '../kit/money';

export type BillingMethod = 'hourly' | 'fixed' | 'none';

/** Longest rate and fee texts the fields take. */
export const RATE_INPUT_LENGTH = 8;
export const FEE_INPUT_LENGTH = 9;

/** Keeps digits, "." and ","; then the first `maxLength` characters. */
export function sanitizeAmountInput(text: string, maxLength: number): string {
  return text.replace(/[^0-9.,]/g, '').slice(0, Math.max(0, maxLength));
}

const PLAIN_NUMBER = /^\d*\.?\d*$/;

/** Reads "85,5", "1.234,56", "1,234.56" and "4 800,00"; anything else is NaN. */
export function parseAmount(text: string): number {
  let value = text.trim().replace(/\s+/g, '');
  if (value.includes(',') && value.includes('.')) {
    value = value.lastIndexOf(',') > value.lastIndexOf('.')
      ? value.replace(/\./g, '').replace(',', '.')
      : value.replace(/,/g, '');
  } else {
    const parts = value.split(',');
    const decimalComma = parts.length === 2 && parts[1]!.length >= 1 && parts[1]!.length <= 2;
    value = decimalComma ? `${parts[0]}.${parts[1]}` : parts.join('');
  }
  if (value === '' || value === '.' || !PLAIN_NUMBER.test(value)) return Number.NaN;
  return Number(value);
}

export function billingError(method: BillingMethod, amount: number): string | null {
  if (method === 'none') return null;
  if (Number.isFinite(amount) && amount > 0) return null;
  return method === 'hourly' ? 'Give the project a rate above zero.' : 'Give the project a fee above zero.';
}

export interface BillingFields {
  billing_method: BillingMethod;
  rate?: number;
}

export interface BilledProject {
  billing: BillingMethod;
  rate: number;
  fee: number;
}

/** The billing fields to send, or null when nothing about billing changed. */
export function billingPatch(project: BilledProject | null | undefined, method: BillingMethod, amount: number): BillingFields | null {
  const next = method === 'none' ? undefined : amount;
  if (project) {
    const current = project.billing === 'hourly' ? project.rate : project.billing === 'fixed' ? project.fee : undefined;
    if (project.billing === method && (method === 'none' || current === next)) return null;
  }
  return next === undefined ? { billing_method: method } : { billing_method: method, rate: next };
}

const positive = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value > 0;

/** A client's default rate wins over the profile's; 0 when neither is set. */
export function prefillRate(client: { rate: number } | null | undefined, defaultRate: number): number {
  if (client && positive(client.rate)) return client.rate;
  return positive(defaultRate) ? defaultRate : 0;
}

/** The rate field's text for a prefilled amount: two decimals, empty for 0. */
export const prefillText = (rate: number): string => (positive(rate) ? rate.toFixed(2) : '');

/** The sign shown before the amount fields, from the same format as the amounts ("$" for an unknown code). */
export function currencySymbol(code: string | null | undefined): string {
  const part = moneyFormatter(knownCurrency(code)).formatToParts(0).find((p) => p.type === 'currency');
  return part?.value ?? '$';
}
