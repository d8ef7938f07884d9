// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { NO_RECORDS_NOTE, practiceChain, practiceDurationText, practiceNote } from './practiceChain';

const T0 = Date.parse('2026-12-18T10:00:00Z');
/** A run of `seconds` starting `at` ms after T0, with the given apps. */
const run = (id: string, at: number, seconds: number, apps: string[] = []) => ({
  id,
  startMs: T0 + at,
  endMs: T0 + at + seconds * 1000,
  duration: seconds / 60,
  apps: apps.map((app) => ({ id: app, name: app, minutes: 0, tracked: 0 })),
});

describe('practiceChain', () => {
  it.each([
    ['4 s apart: one chain', [run('a', 0, 10, ['code']), run('b', 14_000, 5, ['code', 'mail'])], ['a', 'b'], 15, 2],
    ['6 s apart: only the later run', [run('a', 0, 10, ['code']), run('b', 16_000, 5, ['mail'])], ['b'], 5, 1],
    ['exactly 5 s apart still chains', [run('a', 0, 10), run('b', 15_000, 5)], ['a', 'b'], 15, 0],
    ['order of input does not matter', [run('b', 14_000, 5), run('a', 0, 10)], ['a', 'b'], 15, 0],
    ['a run without a finite start is left out', [run('a', 0, 10), { ...run('x', 0, 99), startMs: Number.NaN }], ['a'], 10, 0],
  ])('%s', (_label, records, ids, seconds, apps) => {
    expect(practiceChain(records)).toEqual({ recordIds: ids, seconds, appCount: apps });
  });

  it('has no chain without records', () => {
    expect(practiceChain([])).toBeNull();
  });
});

describe('practiceNote', () => {
  it.each([
    [null, 15, NO_RECORDS_NOTE],
    [{ recordIds: ['a'], seconds: 17, appCount: 1 }, 15, 'The last slot is your practice run: 17s, 1 app. Hover any slot to see inside it.'],
    [{ recordIds: ['a'], seconds: 0, appCount: 2 }, 15, 'The last slot is your practice run: 15s, 2 apps. Hover any slot to see inside it.'],
    [{ recordIds: ['a'], seconds: 75, appCount: 0 }, 15, 'The last slot is your practice run: 1m 15s, 0 apps. Hover any slot to see inside it.'],
  ])('%j with %d practice seconds', (chain, practiceSeconds, note) => {
    expect(practiceNote(chain, practiceSeconds)).toBe(note);
  });

  it.each([
    [9, '9s'],
    [60, '1m 00s'],
    [3725, '1h 02m'],
  ])('writes %d s as %s', (seconds, text) => {
    expect(practiceDurationText(seconds)).toBe(text);
  });
});
