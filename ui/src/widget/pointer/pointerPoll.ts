// The widget's click-through poll: every 90 ms while the pointer is within reach of the window
// (the native side says when it comes and goes), one pass that reads the window and the pointer,
// hit-tests the regions and makes the window solid or click-through. A shell that sends the
// pointer with its word on the reach spares the passes the question: they take the pointer it
// sent and the window as read within the last second.
import type { Point, WindowPointer } from '../../platform';
import {
  INITIAL_CLICK_THROUGH,
  POLL_MS,
  PRESENCE_REPORT_MS,
  REASSERT_SOLID_MS,
  hitRegions,
  stepClickThrough,
  type ClickThroughState,
  type MeasuredRegion,
  type RegionName,
} from './clickThrough';

export interface CursorReport {
  inside: boolean;
  movedAt: number;
}

export interface PointerPollDeps {
  now(): number;
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
  readWindow(): Promise<WindowPointer>;
  measure(): MeasuredRegion[];
  ratio(): number;
  /** true: click-through. */
  setIgnore(ignore: boolean): Promise<unknown>;
  publish(regions: RegionName[]): void;
  sendCursor(report: CursorReport): void;
  /** A side move runs, or a press on the candle or pill is held and young. */
  hold(): boolean;
}

// Each pass is measured under this name in the page's performance timeline (the benchmark reads
// it); the entries are dropped every few hundred passes so a pointer that stays near keeps none.
export const PASS_MEASURE = 'widget-poll-pass';
const MEASURES_KEPT = 300;
/** How long a pass may take the window's place and size as read before, when the pointer is sent. */
export const WINDOW_READ_MS = 1000;

function measurePass(start: number, count: number): void {
  if (typeof performance === 'undefined' || typeof performance.measure !== 'function') return;
  try {
    if (count % MEASURES_KEPT === 0) performance.clearMeasures(PASS_MEASURE);
    performance.measure(PASS_MEASURE, { start });
  } catch {
    // A timeline that refuses changes nothing.
  }
}

export class PointerPoll {
  state: ClickThroughState = INITIAL_CLICK_THROUGH;
  private running = false;
  private timer: unknown = null;
  private near = true;
  private stopped = false;
  private lastPointer: { x: number; y: number } | null = null;
  private movedAt = 0;
  private reportedMovedAt = 0;
  private lastReportAt = 0;
  private lastSolidAt = 0;
  private passes = 0;
  /** The pointer the native side sent last; undefined while it sends none. */
  private sent: Point | null | undefined = undefined;
  private read: { win: WindowPointer; at: number } | null = null;
  private heldBefore = false;

  constructor(private readonly deps: PointerPollDeps) {}

  /** The first pass now; then passes while the pointer is within reach or the window is solid. */
  start(near = true): void {
    this.near = near;
    this.stopped = false;
    void this.pass();
    this.schedule();
  }

  stop(): void {
    this.stopped = true;
    if (this.timer !== null) this.deps.clearInterval(this.timer);
    this.timer = null;
  }

  /** The native side's word on the pointer's reach, with the pointer when it sends it. */
  setNear(near: boolean, pointer?: Point | null): void {
    const came = near !== this.near;
    this.near = near;
    if (pointer !== undefined) this.sent = pointer;
    // The window may have shown, hidden or moved meanwhile.
    if (came) this.read = null;
    if (near && (came || pointer === undefined)) void this.pass();
    this.schedule();
  }

  private async windowNow(now: number): Promise<WindowPointer> {
    const held = this.deps.hold();
    const fresh = this.read && now - this.read.at < WINDOW_READ_MS && !held && !this.heldBefore;
    this.heldBefore = held;
    if (fresh && this.sent !== undefined) return { ...this.read!.win, pointer: this.sent };
    const win = await this.deps.readWindow();
    this.read = { win, at: now };
    if (this.sent !== undefined) this.sent = win.pointer;
    return win;
  }

  private wanted(): boolean {
    return !this.stopped && (this.near || this.state.currentlyInside !== false || this.state.currentRegions.length > 0);
  }

  private schedule(): void {
    const want = this.wanted();
    if (want && this.timer === null) {
      this.timer = this.deps.setInterval(() => void this.pass(), POLL_MS);
    } else if (!want && this.timer !== null) {
      this.deps.clearInterval(this.timer);
      this.timer = null;
    }
  }

  private report(inside: boolean, now: number): void {
    this.lastReportAt = now;
    this.reportedMovedAt = this.movedAt;
    this.deps.sendCursor({ inside, movedAt: this.movedAt });
  }

  async pass(): Promise<void> {
    if (this.running || this.stopped) return;
    this.running = true;
    const started = typeof performance !== 'undefined' ? performance.now() : 0;
    try {
      const win = await this.windowNow(this.deps.now());
      const now = this.deps.now();
      if (!win.visible) {
        if (this.state.currentlyInside === true || this.state.currentRegions.length > 0) {
          this.deps.publish([]);
          this.report(false, now);
        }
        this.state = INITIAL_CLICK_THROUGH;
        return;
      }
      // No pointer known (no pointing device) counts as a pointer away from every region.
      const pointer = win.pointer;
      if (pointer && (!this.lastPointer || this.lastPointer.x !== pointer.x || this.lastPointer.y !== pointer.y)) {
        if (this.lastPointer) this.movedAt = now;
        this.lastPointer = { x: pointer.x, y: pointer.y };
      }
      const hits = pointer ? hitRegions(this.deps.measure(), { x: pointer.x - win.x, y: pointer.y - win.y }, this.deps.ratio()) : [];
      const step = stepClickThrough(this.state, hits, now, this.deps.hold());
      this.state = step.state;
      const inside = step.state.currentlyInside === true;
      if (step.changed) {
        if (step.flipped) {
          await this.deps.setIgnore(!inside);
          if (inside) this.lastSolidAt = now;
        }
        this.deps.publish(step.state.currentRegions);
        if (step.flipped) this.report(inside, now);
      } else if (inside && now - this.lastSolidAt >= REASSERT_SOLID_MS) {
        // Main may have set click-through meanwhile (its upkeep, a close and show).
        this.lastSolidAt = now;
        await this.deps.setIgnore(false);
      }
      if (this.movedAt > this.reportedMovedAt && now - this.lastReportAt >= PRESENCE_REPORT_MS) this.report(inside, now);
    } catch {
      // The next pass tries again.
    } finally {
      this.running = false;
      this.passes += 1;
      measurePass(started, this.passes);
      this.schedule();
    }
  }
}
