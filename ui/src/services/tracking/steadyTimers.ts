// Intervals that keep their period while the page is hidden. WebKit holds a hidden page's timers
// to ever longer alignments (a 1 s interval soon fires every 2 s, and a checkpoint slips a tick),
// but leaves a worker's timers alone: while hidden, a small worker drives the interval; while shown,
// the page's own timer does, so a visible page (and a test's page clock) sees ordinary timers.

import type { TimerHandle } from './clock';
import { pageIsHidden } from '../pageVisibility';

export interface SteadyTimers {
  setInterval(run: () => void, ms: number): TimerHandle;
  clearInterval(handle: TimerHandle): void;
}

/** What the timers need of the page; tests hand in their own. */
export interface SteadyHost {
  isHidden(): boolean;
  onVisibilityChange(listener: () => void): void;
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
  /** A worker that answers {id, ms} with `id` every `ms`, and {id, stop: true} by stopping; null when none can run. */
  createWorker(): WorkerLike | null;
}

export interface WorkerLike {
  postMessage(message: unknown): void;
  onmessage: ((event: { data: unknown }) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

const WORKER_SOURCE = `const timers = new Map();
onmessage = (event) => {
  const { id, ms, stop } = event.data;
  clearInterval(timers.get(id));
  timers.delete(id);
  if (!stop) timers.set(id, setInterval(() => postMessage(id), ms));
};`;

interface Entry {
  run: () => void;
  ms: number;
  page: unknown;
  inWorker: boolean;
}

export function createSteadyTimers(host: SteadyHost): SteadyTimers {
  const entries = new Map<number, Entry>();
  let nextId = 1;
  let worker: WorkerLike | null | undefined;
  let broken = false;

  const workerOrNull = (): WorkerLike | null => {
    if (broken) return null;
    if (worker === undefined) {
      try {
        worker = host.createWorker();
      } catch {
        worker = null;
      }
      if (worker) {
        worker.onmessage = (event) => {
          const entry = entries.get(event.data as number);
          if (entry?.inWorker) entry.run();
        };
        // A worker that fails leaves its intervals to the page's timers: a late tick beats none.
        worker.onerror = () => {
          broken = true;
          worker = null;
          for (const entry of entries.values()) {
            if (entry.inWorker) toPage(entry);
          }
        };
      }
    }
    return worker ?? null;
  };

  const toPage = (entry: Entry) => {
    entry.inWorker = false;
    if (entry.page === null) entry.page = host.setInterval(entry.run, entry.ms);
  };

  const place = (id: number, entry: Entry) => {
    const w = host.isHidden() ? workerOrNull() : null;
    if (w) {
      if (entry.page !== null) host.clearInterval(entry.page);
      entry.page = null;
      if (!entry.inWorker) w.postMessage({ id, ms: entry.ms });
      entry.inWorker = true;
      return;
    }
    if (entry.inWorker) worker?.postMessage({ id, stop: true });
    toPage(entry);
  };

  host.onVisibilityChange(() => {
    for (const [id, entry] of entries) place(id, entry);
  });

  return {
    setInterval(run, ms) {
      const id = nextId++;
      const entry: Entry = { run, ms, page: null, inWorker: false };
      entries.set(id, entry);
      place(id, entry);
      return id;
    },
    clearInterval(handle) {
      const id = handle as number;
      const entry = entries.get(id);
      if (!entry) return;
      entries.delete(id);
      if (entry.page !== null) host.clearInterval(entry.page);
      if (entry.inWorker) worker?.postMessage({ id, stop: true });
    },
  };
}

/** Whether the page is hidden (a window closed to the tray); false outside a document. */
export { pageIsHidden };

function browserHost(): SteadyHost {
  return {
    isHidden: pageIsHidden,
    onVisibilityChange: (listener) => {
      if (typeof document !== 'undefined') document.addEventListener('visibilitychange', listener);
    },
    setInterval: (run, ms) => globalThis.setInterval(run, ms),
    clearInterval: (handle) => globalThis.clearInterval(handle as ReturnType<typeof setInterval>),
    createWorker: () => {
      if (typeof Worker === 'undefined' || typeof Blob === 'undefined' || typeof URL.createObjectURL !== 'function') return null;
      // The URL stays: the worker may still be loading it.
      return new Worker(URL.createObjectURL(new Blob([WORKER_SOURCE], { type: 'text/javascript' }))) as unknown as WorkerLike;
    },
  };
}

let shared: SteadyTimers | null = null;

/** The page's steady timers, made on first use. */
export function steadyTimers(): SteadyTimers {
  shared ??= createSteadyTimers(browserHost());
  return shared;
}
