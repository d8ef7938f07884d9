// The small numeric helpers the rhythm measures share.
import { DAY_MINUTES } from './rhythmConstants';

const sorted = (values: readonly number[]) => [...values].sort((a, b) => a - b);

/** The middle value, or the mean of the two middle values; null for an empty list. */
export function median(values: readonly number[]): number | null {
  if (values.length === 0) return null;
  const list = sorted(values);
  const mid = Math.floor(list.length / 2);
  return list.length % 2 === 1 ? list[mid]! : (list[mid - 1]! + list[mid]!) / 2;
}

function quantile(list: readonly number[], q: number): number {
  const at = (list.length - 1) * q;
  const low = Math.floor(at);
  const high = Math.ceil(at);
  return list[low]! + (list[high]! - list[low]!) * (at - low);
}

/** The interquartile range (linear quartiles) of at least two values, else null. */
export function spread(values: readonly number[]): number | null {
  if (values.length < 2) return null;
  const list = sorted(values);
  return quantile(list, 0.75) - quantile(list, 0.25);
}

export const share = (a: number, b: number): number => (b === 0 ? 0 : a / b);
export const percent = (value: number): number => Math.round(value * 100);
export const roundTo5 = (minutes: number): number => Math.round(minutes / 5) * 5;
/** A finite, positive number of minutes, else 0. */
export const minutesOf = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0);

const pad2 = (n: number) => (n < 10 ? `0${n}` : String(n));

/** "HH:MM" of a minute, read around the clock (1470 reads 00:30). */
export function clockText(minutes: number): string {
  const whole = Math.round(Number.isFinite(minutes) ? minutes : 0);
  const ofDay = ((whole % DAY_MINUTES) + DAY_MINUTES) % DAY_MINUTES;
  return `${pad2(Math.floor(ofDay / 60))}:${pad2(ofDay % 60)}`;
}

/** A mean or median at one decimal, as the texts print it. */
export const oneDecimal = (value: number): string => (Math.round(value * 10) / 10).toFixed(1);
