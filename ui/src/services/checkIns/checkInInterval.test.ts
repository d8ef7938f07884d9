// @vitest-environment node
import { expect, it } from 'vitest';
import { clampCheckInInterval } from './checkInInterval';

it.each([
  ['0', 15], [0, 15], [3, 5], [241, 240], [37.6, 38], ['30', 30], [undefined, 15], ['soon', 15], [Number.NaN, 15], [Infinity, 15],
])('clampCheckInInterval(%j) is %i', (value, minutes) => {
  expect(clampCheckInInterval(value)).toBe(minutes);
});
