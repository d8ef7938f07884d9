import { act, render, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FakeHost } from '../../test/fakeHost';
import { DATA_CHANGED_EVENT } from '../../services/dataChanged';

// A fresh cache per test: the module keeps its entries for the window's life.
type Cache = typeof import('./queryCache');
let cache: Cache;
let host: FakeHost;
let keySeq = 0;
const freshKey = (name: string) => `${name}-${++keySeq}`;

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** A loader whose every call waits until the test settles it. */
function controlledLoader<T>() {
  const calls: Array<ReturnType<typeof deferred<T>>> = [];
  const loader = vi.fn(() => {
    const call = deferred<T>();
    calls.push(call);
    return call.promise;
  });
  return { loader, calls };
}

const settle = () => act(async () => void (await vi.advanceTimersByTimeAsync(0)));

beforeEach(async () => {
  vi.useFakeTimers();
  vi.resetModules();
  // The host goes under this test's own module graph, where the cache looks for it.
  const { FakeHost: Host } = await import('../../test/fakeHost');
  host = new Host('dashboard');
  cache = await import('./queryCache');
});

afterEach(() => {
  vi.useRealTimers();
});

describe('loads', () => {
  it('ten requests during one load give exactly one more load', async () => {
    const { loader, calls } = controlledLoader<number>();
    const key = freshKey('burst');
    const { result } = renderHook(() => cache.useCachedQuery(key, loader));
    await settle();
    expect(loader).toHaveBeenCalledTimes(1);
    for (let i = 0; i < 10; i++) void result.current.refresh();
    calls[0]!.resolve(1);
    await settle();
    expect(loader).toHaveBeenCalledTimes(2);
    calls[1]!.resolve(2);
    await settle();
    expect(loader).toHaveBeenCalledTimes(2);
    expect(result.current).toMatchObject({ data: 2, loading: false, error: null });
  });

  it('a failed load keeps the data and sets error; the next success clears it', async () => {
    const { loader, calls } = controlledLoader<string>();
    const key = freshKey('fail');
    const { result } = renderHook(() => cache.useCachedQuery(key, loader));
    await settle();
    calls[0]!.resolve('first');
    await settle();
    void result.current.refresh();
    await settle();
    expect(result.current).toMatchObject({ data: 'first', loading: true });
    calls[1]!.reject(new Error('Command get_tasks_local not found'));
    await settle();
    expect(result.current).toMatchObject({ data: 'first', loading: false, error: 'Command get_tasks_local not found' });
    void result.current.refresh();
    calls[2]!.resolve('second');
    await settle();
    expect(result.current).toMatchObject({ data: 'second', error: null });
  });

  it('a remount on cached data shows it at once and does not load', async () => {
    const loader = vi.fn(async () => ['a']);
    const key = freshKey('remount');
    const first = renderHook(() => cache.useCachedQuery(key, loader));
    await settle();
    first.unmount();
    const second = renderHook(() => cache.useCachedQuery(key, loader));
    expect(second.result.current.data).toEqual(['a']);
    await settle();
    expect(loader).toHaveBeenCalledTimes(1);
  });

  it('fetchCachedQuery answers cached data, shares a running load, and loads when there is none', async () => {
    const { loader, calls } = controlledLoader<number>();
    const key = freshKey('fetch');
    const a = cache.fetchCachedQuery(key, loader);
    const b = cache.fetchCachedQuery(key, loader);
    expect(loader).toHaveBeenCalledTimes(1);
    calls[0]!.resolve(7);
    await expect(Promise.all([a, b])).resolves.toEqual([7, 7]);
    await expect(cache.fetchCachedQuery(key, loader)).resolves.toBe(7);
    expect(loader).toHaveBeenCalledTimes(1);
  });
});

describe('eviction', () => {
  const idle = async (count: number, prefix: string) => {
    const loaders = Array.from({ length: count }, () => vi.fn(async () => 'x'));
    for (let i = 0; i < count; i++) await cache.fetchCachedQuery(`${prefix}${i}`, loaders[i]!);
    return loaders;
  };

  it('41 idle entries plus one new remove the two oldest', async () => {
    const loaders = await idle(41, 'idle');
    await cache.fetchCachedQuery('new', async () => 'n');
    // Asked again, a kept entry answers from the cache; a removed one loads afresh.
    await cache.fetchCachedQuery('idle2', loaders[2]!);
    expect(loaders[2]).toHaveBeenCalledTimes(1);
    await cache.fetchCachedQuery('idle0', loaders[0]!);
    expect(loaders[0]).toHaveBeenCalledTimes(2);
  });

  it('listened and loading entries survive past the limit', async () => {
    const { loader: slow } = controlledLoader<string>();
    void cache.fetchCachedQuery('loading', slow);
    const listenedLoader = vi.fn(async () => 'l');
    const listened = renderHook(() => cache.useCachedQuery('listened', listenedLoader));
    await settle();
    await idle(45, 'later');
    expect(slow).toHaveBeenCalledTimes(1);
    void cache.fetchCachedQuery('loading', slow);
    expect(slow).toHaveBeenCalledTimes(1);
    expect(listened.result.current.data).toBe('l');
    await cache.fetchCachedQuery('listened', listenedLoader);
    expect(listenedLoader).toHaveBeenCalledTimes(1);
  });

  it('with 40 listened entries a new key still loads once and renders its data', async () => {
    const keys = Array.from({ length: 40 }, (_, i) => `busy${i}`);
    function Busy() {
      for (const key of keys) cache.useCachedQuery(key, async () => key);
      return null;
    }
    render(<Busy />);
    await settle();
    const loader = vi.fn(async () => 'fresh');
    const { result, rerender } = renderHook(() => cache.useCachedQuery('newcomer', loader));
    await settle();
    rerender();
    await settle();
    expect(loader).toHaveBeenCalledTimes(1);
    expect(result.current).toMatchObject({ data: 'fresh', loading: false });
  });
});

describe('reloading', () => {
  const listening = () => host.listening.has(DATA_CHANGED_EVENT);

  it('a kind reloads only the listened entries that name it', async () => {
    const projects = vi.fn(async () => 'p');
    const records = vi.fn(async () => 'r');
    const unlistened = vi.fn(async () => 'u');
    await cache.fetchCachedQuery('cold', unlistened, ['projects']);
    renderHook(() => cache.useCachedQuery('projects', projects, { kinds: ['projects'] }));
    renderHook(() => cache.useCachedQuery('records', records, { kinds: ['time-entries'] }));
    await settle();
    expect(listening()).toBe(true);
    host.fire(DATA_CHANGED_EVENT, { kind: 'projects' });
    await settle();
    expect(projects).toHaveBeenCalledTimes(2);
    expect(records).toHaveBeenCalledTimes(1);
    expect(unlistened).toHaveBeenCalledTimes(1);
    // A broadcast without a kind counts as "time-entries".
    host.fire(DATA_CHANGED_EVENT, {});
    await settle();
    expect(records).toHaveBeenCalledTimes(2);
  });

  it('stopDataChangedRefetch before the first hook leaves the window deaf to changes', async () => {
    cache.stopDataChangedRefetch();
    const loader = vi.fn(async () => 1);
    renderHook(() => cache.useCachedQuery('quiet', loader, { kinds: ['projects'] }));
    await settle();
    expect(listening()).toBe(false);
    expect(loader).toHaveBeenCalledTimes(1);
  });

  it('polls only while its interval is given, and stops at unmount', async () => {
    const loader = vi.fn(async () => 1);
    const { rerender, unmount } = renderHook(({ poll }) => cache.useCachedQuery('poll', loader, { pollMs: poll }), {
      initialProps: { poll: null as number | null },
    });
    await settle();
    await act(async () => void (await vi.advanceTimersByTimeAsync(90_000)));
    expect(loader).toHaveBeenCalledTimes(1);
    rerender({ poll: 30_000 });
    await act(async () => void (await vi.advanceTimersByTimeAsync(60_000)));
    expect(loader).toHaveBeenCalledTimes(3);
    unmount();
    await act(async () => void (await vi.advanceTimersByTimeAsync(60_000)));
    expect(loader).toHaveBeenCalledTimes(3);
  });

  it('refreshCachedQueries reloads listened entries under the prefix only', async () => {
    const a = vi.fn(async () => 1);
    const b = vi.fn(async () => 1);
    const idleUnder = vi.fn(async () => 1);
    renderHook(() => cache.useCachedQuery('records:2026-01-01:2026-01-07', a));
    renderHook(() => cache.useCachedQuery('notes:2026-01-01:2026-01-07', b));
    await cache.fetchCachedQuery('records:2025-01-01:2025-01-07', idleUnder);
    await settle();
    cache.refreshCachedQueries('records:');
    await settle();
    expect([a.mock.calls.length, b.mock.calls.length, idleUnder.mock.calls.length]).toEqual([2, 1, 1]);
  });
});

describe('bursts of changes', () => {
  const at = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
  const fireProjects = () => host.fire(DATA_CHANGED_EVENT, { kind: 'projects' });

  // gaps: the time between the changes; loadMs: how long each load takes (on the fake clock).
  const bursts = [
    { name: 'one change', gaps: [], loadMs: 5, loads: 1 },
    { name: 'five changes during one load', gaps: [1, 1, 1, 1], loadMs: 20, loads: 2 },
    { name: 'five changes one load apart', gaps: [5, 5, 5, 5], loadMs: 5, loads: 2 },
    { name: 'five changes one slow load apart', gaps: [40, 40, 40, 40], loadMs: 40, loads: 2 },
    { name: 'changes further apart than the quiet window', gaps: [200, 200], loadMs: 5, loads: 3 },
    // 100 changes 20 ms apart: a reload at the first and then every half second or so.
    { name: 'a steady stream', gaps: Array<number>(99).fill(20), loadMs: 5, loads: 5 },
  ];

  it.each(bursts)('$name: $loads loads, the last one after the last change', async ({ gaps, loadMs, loads }) => {
    let fired = 0;
    const key = freshKey('burst');
    const loader = vi.fn(() => {
      const seen = fired;
      return new Promise<number>((resolve) => setTimeout(() => resolve(seen), loadMs));
    });
    const { result } = renderHook(() => cache.useCachedQuery(key, loader, { kinds: ['projects'] }));
    await at(loadMs);
    loader.mockClear();
    fired += 1;
    fireProjects();
    for (const gap of gaps) {
      await at(gap);
      fired += 1;
      fireProjects();
    }
    await at(2 * cache.CHANGE_MAX_WAIT_MS);
    expect(loader).toHaveBeenCalledTimes(loads);
    // No change is lost: the data shown was read after every change.
    expect(result.current).toMatchObject({ data: fired, loading: false });
  });

  it('the first change reloads at once; the follow-up waits for the quiet window', async () => {
    const loader = vi.fn(async () => 1);
    const key = freshKey('edge');
    renderHook(() => cache.useCachedQuery(key, loader, { kinds: ['projects'] }));
    await settle();
    fireProjects();
    await settle();
    expect(loader).toHaveBeenCalledTimes(2);
    fireProjects();
    await at(cache.CHANGE_QUIET_MS - 1);
    expect(loader).toHaveBeenCalledTimes(2);
    await at(1);
    expect(loader).toHaveBeenCalledTimes(3);
  });

  it('an entry left without readers during the quiet window is not reloaded', async () => {
    const loader = vi.fn(async () => 1);
    const key = freshKey('gone');
    const { unmount } = renderHook(() => cache.useCachedQuery(key, loader, { kinds: ['projects'] }));
    await settle();
    fireProjects();
    await settle();
    fireProjects();
    unmount();
    await at(2 * cache.CHANGE_MAX_WAIT_MS);
    expect(loader).toHaveBeenCalledTimes(2);
  });
});
