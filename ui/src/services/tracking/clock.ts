// The one source of "now" and of timers for tracking, so tests can drive a whole session by hand.

import { steadyTimers, type SteadyTimers } from './steadyTimers';

export type TimerHandle = unknown;

export interface TrackingClock {
  now(): number;
  setTimeout(run: () => void, ms: number): TimerHandle;
  clearTimeout(handle: TimerHandle): void;
  setInterval(run: () => void, ms: number): TimerHandle;
  clearInterval(handle: TimerHandle): void;
  /** Intervals that keep their period in a hidden page (the session's tick); absent: the ones above. */
  readonly steady?: SteadyTimers;
}

export const systemClock: TrackingClock = {
  now: () => Date.now(),
  setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
  setInterval: (run, ms) => globalThis.setInterval(run, ms),
  clearInterval: (handle) => globalThis.clearInterval(handle as ReturnType<typeof setInterval>),
  get steady() {
    return steadyTimers();
  },
};

/** Waits ms on the given clock. */
export function sleep(clock: TrackingClock, ms: number): Promise<void> {
  return new Promise((resolve) => clock.setTimeout(resolve, ms));
}

/** Rejects with "<label> timed out after <ms>ms" when the work has not settled by then. */
export function withTimeout<T>(clock: TrackingClock, work: Promise<T>, ms: number, label: string): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = clock.setTimeout(() => reject(new Error(`${label} timed out after ${ms}ms`)), ms);
    work.then(
      (value) => {
        clock.clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clock.clearTimeout(timer);
        reject(error);
      },
    );
  });
}
