import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { resetBridge } from '../../platform/host';

vi.mock('../../services/user', () => ({ useUser: () => ({ currentUser: null, loading: false }) }));

const { trackedDaysFrom, useTrackedDays } = await import('./useTrackedDays');
const { parseOnboardingGuess } = await import('./useOnboardingGuess');
const { useAppRows } = await import('./useAppRows');
const { sessionStore, INITIAL_SESSION } = await import('../data/liveStores');
const { currentDayKey } = await import('../data/rangeAggregates');
const { addDaysToKey } = await import('../../services/dateKeys');

let host: FakeHost;
const settle = () => act(async () => void (await new Promise((resolve) => setTimeout(resolve, 0))));

beforeEach(() => {
  host = new FakeHost('dashboard');
});
afterEach(() => {
  resetBridge();
  sessionStore.set(INITIAL_SESSION);
  vi.useRealTimers();
});

describe('trackedDaysFrom', () => {
  const NOW = Date.parse('2026-03-10T12:00:00Z');
  const finished = (id: string, day: string, productive: number, date_local = day) => ({
    id, date_local, entry_type: 'work', start_time: `${day}T09:00:00Z`, end_time: `${day}T10:00:00Z`, duration: 3600, productive_time: productive,
  });

  it.each([
    ['14.5 active minutes is not a tracked day', [finished('a', '2026-03-02', 870)], []],
    ['15 active minutes is', [finished('a', '2026-03-02', 900)], ['2026-03-02']],
    ['minutes of one day add up across entries', [finished('a', '2026-03-03', 500), finished('b', '2026-03-03', 400)], ['2026-03-03']],
    ['an empty date_local falls back to the start\'s local day', [finished('a', '2026-03-04', 900, '')], ['2026-03-04']],
    ['an unparsable start or no duration is skipped', [
      { ...finished('a', '2026-03-05', 900), start_time: 'soon' },
      { ...finished('b', '2026-03-06', 900), duration: 0, productive_time: 0, end_time: '2026-03-06T09:00:00Z' },
    ], []],
    ['negative or non-finite seconds count as 0', [{ ...finished('a', '2026-03-07', -5000), idle_time: Number.NaN }], []],
  ])('%s', (_name, entries, days) => {
    expect(trackedDaysFrom(entries, NOW)).toEqual(days);
  });

  it('counts a running entry up to now, in ascending day order', () => {
    const running = { id: 'r', date_local: '2026-03-10', entry_type: 'work', start_time: '2026-03-10T11:50:00Z', productive_time: 60 };
    const entries = [running, finished('old', '2026-03-01', 3600)];
    expect(trackedDaysFrom(entries, NOW)).toEqual(['2026-03-01']);
    expect(trackedDaysFrom(entries, NOW + 5 * 60_000)).toEqual(['2026-03-01', '2026-03-10']);
  });
});

describe('parseOnboardingGuess', () => {
  const saved = (value: unknown) => [{ question_key: 'other', response_value: {} }, { question_key: 'onboarding-v3', response_value: value }];
  const answers = (a: Record<string, unknown>) => ({ version: 4, answers: a });

  it.each([
    ['the plan as the journey saved it', saved(answers({ start: ' 9:00 ', end: '17:30', days: ['Mon', 'tuesday', 'mon', 'someday'] })), { start: 540, end: 1050, days: [0, 1] }],
    ['the same as JSON text', saved(JSON.stringify(answers({ start: '09:00', end: '17:30', days: ['SUN', 'friday'] }))), { start: 540, end: 1050, days: [4, 6] }],
    ['an end before the start', saved(answers({ start: '09:00', end: '08:00', days: ['mon'] })), null],
    ['text that does not parse', saved('{"answers": '), null],
    ['a time past the day', saved(answers({ start: '09:00', end: '25:00', days: ['mon'] })), null],
    ['no valid day', saved(answers({ start: '09:00', end: '17:00', days: ['someday'] })), null],
    ['no journey answer', [{ question_key: 'other', response_value: {} }], null],
  ])('%s', (_name, responses, guess) => {
    expect(parseOnboardingGuess(responses)).toEqual(guess);
  });
});

describe('useAppRows', () => {
  const row = { id: 'r1', user_id: 'u', time_entry_id: 'e1', app_name: 'Code', start_time: '2026-03-10T09:00:00Z', duration: 60, productive_time: 60, idle_time: 0, break_time: 0 };

  it('polls every 30 s only while tracking and while the range reaches today', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const today = currentDayKey();
    const reads: string[] = [];
    host.commands.set('get_app_entries_range_local', (args) => {
      reads.push(`${String(args.startDate)}..${String(args.endDate)}`);
      return [row];
    });
    const live = { start: addDaysToKey(today, -2), end: today };
    const past = { start: addDaysToKey(today, -9), end: addDaysToKey(today, -3) };
    const current = renderHook(() => useAppRows(live));
    const older = renderHook(() => useAppRows(past));
    await settle();
    expect(current.result.current).toEqual([row]);
    expect(reads).toHaveLength(2);

    await act(async () => void vi.advanceTimersByTime(60_000));
    await settle();
    expect(reads).toHaveLength(2);

    act(() => sessionStore.update({ tracking: true }));
    await act(async () => void vi.advanceTimersByTime(30_000));
    await settle();
    expect(reads.filter((read) => read === `${live.start}..${live.end}`)).toHaveLength(2);
    expect(reads.filter((read) => read === `${past.start}..${past.end}`)).toHaveLength(1);
    current.unmount();
    older.unmount();
  });

  it('is null while loading or disabled, and empty after a failed first read', async () => {
    let fail: (error: Error) => void = () => undefined;
    host.commands.set('get_app_entries_range_local', () => new Promise((_ok, no) => (fail = no)));
    const range = { start: '2025-01-01', end: '2025-01-07' };
    const off = renderHook(() => useAppRows({ start: '2025-02-01', end: '2025-02-02' }, false));
    const { result } = renderHook(() => useAppRows(range));
    await settle();
    expect(result.current).toBeNull();
    await act(async () => fail(new Error('Database error: disk I/O error')));
    await settle();
    expect(result.current).toEqual([]);
    expect(off.result.current).toBeNull();
    expect(host.sent.filter((m) => m.cmd === 'get_app_entries_range_local')).toHaveLength(1);
  });
});

describe('useTrackedDays', () => {
  it('reads every entry since 2000-01-01: null while loading, the days once read', async () => {
    let answer: (rows: unknown[]) => void = () => undefined;
    host.commands.set('get_time_entries_range_local', () => new Promise((ok) => (answer = ok)));
    const { result } = renderHook(() => useTrackedDays());
    await settle();
    expect(result.current.dates).toBeNull();
    const sent = host.sent.find((m) => m.cmd === 'get_time_entries_range_local');
    expect(sent?.args).toMatchObject({ startDate: '2000-01-01', endDate: currentDayKey() });
    await act(async () => answer([
      { id: 'a', user_id: 'u', date_local: '2026-01-05', start_time: '2026-01-05T09:00:00Z', end_time: '2026-01-05T10:00:00Z', duration: 3600, productive_time: 1200 },
    ]));
    await settle();
    expect(result.current.dates).toEqual(['2026-01-05']);
  });

  it('answers an empty list after a failed read', async () => {
    // Another day's key, so this read does not share the entry above.
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2031-06-02T12:00:00Z'));
    host.commands.set('get_time_entries_range_local', () => {
      throw new Error('Database error: disk I/O error');
    });
    const { result } = renderHook(() => useTrackedDays());
    await settle();
    expect(result.current.dates).toEqual([]);
  });
});
