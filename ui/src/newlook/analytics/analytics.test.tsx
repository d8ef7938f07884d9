import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { resetBridge } from '../../platform/host';

vi.mock('../../services/user', () => ({ useUser: () => ({ currentUser: null, loading: false }) }));

const { useSteadyRecords } = await import('./useSteadyRecords');
const { useReportRange, setReportRange, getReportRange } = await import('./useReportRange');

let host: FakeHost;
const settle = () => act(async () => void (await new Promise((resolve) => setTimeout(resolve, 0))));
const entry = (id: string, date: string) => ({
  id, project_id: null, entry_type: 'work', date_local: date,
  start_time: `${date}T09:00:00Z`, end_time: `${date}T10:00:00Z`, duration: 3600, productive_time: 3600,
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: Error) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

beforeEach(() => {
  host = new FakeHost('dashboard');
  host.commands.set('get_projects_local', () => []);
  host.commands.set('get_clients_local', () => []);
  host.commands.set('get_app_entries_range_local', () => []);
});
afterEach(() => resetBridge());

describe('useSteadyRecords', () => {
  it('keeps the 7-day figures, stale, while 28 days load, then shows the 28 days', async () => {
    const week = { start: '2025-03-04', end: '2025-03-10' };
    const month = { start: '2025-02-11', end: '2025-03-10' };
    const slow = deferred<unknown[]>();
    host.commands.set('get_time_entries_range_local', (args) =>
      args.startDate === week.start ? [entry('w1', '2025-03-05'), entry('w2', '2025-03-06')] : slow.promise,
    );
    const { result, rerender } = renderHook(({ range }) => useSteadyRecords(range), { initialProps: { range: week } });
    await settle();
    expect(result.current).toMatchObject({ ready: true, stale: false, range: week });
    expect(result.current.records.map((r) => r.id)).toEqual(['w1', 'w2']);

    rerender({ range: month });
    await settle();
    expect(result.current).toMatchObject({ ready: true, stale: true, range: week });
    expect(result.current.records.map((r) => r.id)).toEqual(['w1', 'w2']);

    await act(async () => slow.resolve([entry('m1', '2025-02-12'), entry('w1', '2025-03-05')]));
    await settle();
    expect(result.current).toMatchObject({ ready: true, stale: false, range: month });
    expect(result.current.records.map((r) => r.id)).toEqual(['m1', 'w1']);
  });

  it('answers empty and not ready with nothing remembered, and ready once a load fails', async () => {
    const range = { start: '2025-05-01', end: '2025-05-07' };
    const slow = deferred<unknown[]>();
    host.commands.set('get_time_entries_range_local', () => slow.promise);
    const { result } = renderHook(() => useSteadyRecords(range));
    await settle();
    expect(result.current).toEqual({ records: [], ready: false, range, stale: false });
    await act(async () => slow.reject(new Error('Database error: disk I/O error')));
    await settle();
    expect(result.current).toMatchObject({ records: [], ready: true, stale: false, range });
  });
});

describe('useReportRange', () => {
  afterEach(() => setReportRange('last7'));

  it('shares one preset between its users; an unknown key becomes "last7"', () => {
    const first = renderHook(() => useReportRange());
    const second = renderHook(() => useReportRange());
    expect(first.result.current[0]).toBe('last7');
    act(() => first.result.current[1]('last28'));
    expect([first.result.current[0], second.result.current[0]]).toEqual(['last28', 'last28']);
    act(() => second.result.current[1]('fortnight'));
    expect([first.result.current[0], getReportRange()]).toEqual(['last7', 'last7']);
  });

  it('setting the current key renders no one again', () => {
    let renders = 0;
    const { result } = renderHook(() => {
      renders += 1;
      return useReportRange();
    });
    const before = renders;
    act(() => result.current[1]('last7'));
    expect(renders).toBe(before);
  });
});
