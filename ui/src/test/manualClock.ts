// A clock tests move by hand: timers fire in time order as it advances, and jump() moves time
// without firing anything, as a sleeping machine or a frozen page does.
import type { TimerHandle, TrackingClock } from '../services/tracking/clock';

interface Timer {
  id: number;
  due: number;
  every: number | null;
  run: () => void;
}

/** Lets pending promise chains run (a real macrotask; these tests never fake the global timers). */
export const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export class ManualClock implements TrackingClock {
  private timers: Timer[] = [];
  private nextId = 1;

  constructor(private current = Date.UTC(2026, 2, 10, 9, 0, 0)) {}

  now(): number {
    return this.current;
  }

  setTimeout(run: () => void, ms: number): TimerHandle {
    return this.add(run, ms, null);
  }

  setInterval(run: () => void, ms: number): TimerHandle {
    return this.add(run, ms, ms);
  }

  clearTimeout(handle: TimerHandle): void {
    this.timers = this.timers.filter((t) => t.id !== handle);
  }

  clearInterval(handle: TimerHandle): void {
    this.clearTimeout(handle);
  }

  private add(run: () => void, ms: number, every: number | null): number {
    const id = this.nextId++;
    this.timers.push({ id, due: this.current + Math.max(0, ms), every, run });
    return id;
  }

  pendingTimers(): number {
    return this.timers.length;
  }

  /** Moves time without firing timers. */
  jump(ms: number): void {
    this.current += ms;
  }

  /** Moves time forward, firing each due timer at its own instant and settling after each. */
  async advance(ms: number): Promise<void> {
    const target = this.current + ms;
    for (;;) {
      const next = this.timers.filter((t) => t.due <= target).sort((a, b) => a.due - b.due || a.id - b.id)[0];
      if (!next) break;
      this.current = Math.max(this.current, next.due);
      if (next.every === null) this.timers = this.timers.filter((t) => t !== next);
      // Like a browser, an interval that fell behind fires once, not once per missed period.
      else next.due = Math.max(next.due + next.every, this.current + next.every);
      next.run();
      await settle();
    }
    this.current = target;
    await settle();
  }
}
