// The scenes' two clocks: elapsed time while playing (every 50 ms) and a plain counter.
import { useEffect, useRef, useState } from 'react';

export const ELAPSED_TICK_MS = 50;

export interface ElapsedOptions {
  enabled: boolean;
  playing: boolean;
  maxMs?: number;
  /** A new key starts again from 0. */
  resetKey?: unknown;
}

/** Milliseconds played since it started, resuming where it paused, capped at `maxMs`. */
export function useElapsed({ enabled, playing, maxMs = Number.POSITIVE_INFINITY, resetKey }: ElapsedOptions): number {
  const [elapsed, setElapsed] = useState(0);
  const banked = useRef(0);
  useEffect(() => {
    banked.current = 0;
    setElapsed(0);
  }, [enabled, resetKey]);
  useEffect(() => {
    if (!enabled || !playing) return;
    const began = performance.now();
    const from = banked.current;
    const read = () => Math.min(maxMs, from + (performance.now() - began));
    const id = window.setInterval(() => {
      const value = read();
      setElapsed(value);
      if (value >= maxMs) window.clearInterval(id);
    }, ELAPSED_TICK_MS);
    return () => {
      window.clearInterval(id);
      banked.current = read();
    };
  }, [enabled, playing, maxMs, resetKey]);
  return elapsed;
}

/** Adds one every `intervalMs` while enabled; a new key starts again from 0. */
export function useTicker(intervalMs: number, enabled: boolean, resetKey?: unknown): number {
  const [count, setCount] = useState(0);
  useEffect(() => setCount(0), [resetKey]);
  useEffect(() => {
    if (!enabled || !(intervalMs > 0)) return;
    const id = window.setInterval(() => setCount((value) => value + 1), intervalMs);
    return () => window.clearInterval(id);
  }, [intervalMs, enabled, resetKey]);
  return count;
}

/** "1h 05m 07s" */
export function clockText(totalSeconds: number): string {
  const seconds = Math.max(0, Math.floor(totalSeconds));
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  const s = seconds % 60;
  return `${h}h ${String(m).padStart(2, '0')}m ${String(s).padStart(2, '0')}s`;
}

/** "3h 20m", or "45m" below an hour. */
export function hoursText(totalMinutes: number): string {
  const minutes = Math.max(0, Math.round(totalMinutes));
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  return h > 0 ? `${h}h ${String(m).padStart(2, '0')}m` : `${m}m`;
}
