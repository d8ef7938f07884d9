import { describe, expect, it } from 'vitest';
import { createSteadyTimers, type SteadyHost, type WorkerLike } from './steadyTimers';

/** A page whose visibility, timers and worker the test works by hand. */
function fakePage({ hidden = false, worker = 'works' as 'works' | 'none' | 'throws' } = {}) {
  const page = new Map<number, () => void>();
  let nextPage = 1;
  let listener: () => void = () => {};
  const sent: unknown[] = [];
  let made = 0;
  const fakeWorker: WorkerLike = { postMessage: (m) => sent.push(m), onmessage: null, onerror: null };
  const state = { hidden };
  const host: SteadyHost = {
    isHidden: () => state.hidden,
    onVisibilityChange: (l) => {
      listener = l;
    },
    setInterval: (run) => {
      page.set(nextPage, run);
      return nextPage++;
    },
    clearInterval: (handle) => {
      page.delete(handle as number);
    },
    createWorker: () => {
      made += 1;
      if (worker === 'throws') throw new Error('workers refused');
      return worker === 'works' ? fakeWorker : null;
    },
  };
  return {
    host,
    page,
    sent,
    made: () => made,
    setHidden(value: boolean) {
      state.hidden = value;
      listener();
    },
    firePage: () => [...page.values()].forEach((run) => run()),
    fireWorker: (id: unknown) => fakeWorker.onmessage?.({ data: id }),
    failWorker: () => fakeWorker.onerror?.({}),
  };
}

describe('steady timers', () => {
  it('use the page\'s own timer while shown and never make a worker', () => {
    const p = fakePage();
    const timers = createSteadyTimers(p.host);
    let runs = 0;
    timers.setInterval(() => (runs += 1), 1000);
    p.firePage();
    expect(runs).toBe(1);
    expect(p.made()).toBe(0);
    expect(p.sent).toEqual([]);
  });

  it('move an interval to the worker while hidden and back to the page when shown, running once per beat', () => {
    const p = fakePage({ hidden: true });
    const timers = createSteadyTimers(p.host);
    let runs = 0;
    const id = timers.setInterval(() => (runs += 1), 1000);
    expect(p.sent).toEqual([{ id, ms: 1000 }]);
    expect(p.page.size).toBe(0);
    p.fireWorker(id);
    expect(runs).toBe(1);

    p.setHidden(false);
    expect(p.sent.at(-1)).toEqual({ id, stop: true });
    p.fireWorker(id); // a beat already on its way when the page came back
    p.firePage();
    expect(runs).toBe(2);

    p.setHidden(true);
    expect(p.page.size).toBe(0);
    expect(p.sent.at(-1)).toEqual({ id, ms: 1000 });
    expect(p.made()).toBe(1);
  });

  it('stop in the worker and on the page when cleared', () => {
    const p = fakePage({ hidden: true });
    const timers = createSteadyTimers(p.host);
    let runs = 0;
    const id = timers.setInterval(() => (runs += 1), 1000);
    timers.clearInterval(id);
    expect(p.sent.at(-1)).toEqual({ id, stop: true });
    p.fireWorker(id);
    p.setHidden(false);
    p.firePage();
    expect(runs).toBe(0);
    expect(p.page.size).toBe(0);
  });

  it.each([
    ['fails after it started', 'works', true],
    ['cannot be made', 'none', false],
    ['is refused', 'throws', false],
  ] as const)('fall back to the page\'s timers when the worker %s', (_name, worker, fails) => {
    const p = fakePage({ hidden: true, worker });
    const timers = createSteadyTimers(p.host);
    let runs = 0;
    timers.setInterval(() => (runs += 1), 1000);
    if (fails) p.failWorker();
    p.firePage();
    expect(runs).toBe(1);
    // Later intervals go to the page at once, and no second worker is tried.
    timers.setInterval(() => (runs += 10), 1000);
    p.firePage();
    expect(runs).toBe(12);
    expect(p.made()).toBe(1);
  });
});
