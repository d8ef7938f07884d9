// The widget's move to the other bottom corner: the window glides there over 320 ms (ease-out
// cubic) while the column crosses the window, with at most one position call in flight; requests
// during a move wait (the last wins).
import type { Monitor, Point, WindowGeometry } from '../../platform';
import { widgetCornerPosition } from '../../services/widget/widgetGeometry';
import type { Side } from './sideSwipe';

export const MOVE_MS = 320;
export const MOVING_GRACE_MS = 1500;

export const easeOutCubic = (t: number) => 1 - (1 - Math.min(1, Math.max(0, t))) ** 3;

export interface SideMoveDeps {
  inShell(): boolean;
  now(): number;
  /** Resolves at the next frame with its time. */
  frame(): Promise<number>;
  reducedMotion(): boolean;
  geometry(): Promise<WindowGeometry>;
  monitor(): Promise<Monitor | null>;
  setPhysicalPosition(point: Point, scale: number): Promise<unknown>;
  sendMoving(payload: { moving: boolean; until: number }): void;
  /** The column's offset towards the other side, in page px. */
  setOffset(px: number): void;
  setSide(side: Side): void;
  storedSide(): Side;
  storeSide(side: Side): void;
  /** Viewport width − column width − 2 × the column's side offset. */
  travel(): number;
}

export class SideMover {
  moving = false;
  private queued: Side | null = null;

  constructor(private side: Side, private readonly deps: SideMoveDeps) {}

  get current(): Side {
    return this.side;
  }

  /** From a gesture (`follow` is where the column was left) or from the prefs. */
  async request(side: Side, follow = 0): Promise<void> {
    if (this.moving) {
      this.queued = side;
      return;
    }
    if (side === this.side) return;
    if (!this.deps.inShell()) {
      this.flip(side);
      this.storeIfNeeded();
      return;
    }
    await this.run(side, follow);
  }

  private flip(side: Side): void {
    this.side = side;
    this.deps.setOffset(0);
    this.deps.setSide(side);
  }

  private storeIfNeeded(): void {
    if (this.deps.storedSide() !== this.side) this.deps.storeSide(this.side);
  }

  private async run(side: Side, follow: number): Promise<void> {
    const d = this.deps;
    this.moving = true;
    let moved = false;
    d.sendMoving({ moving: true, until: d.now() + MOVE_MS + MOVING_GRACE_MS });
    try {
      const monitor = await d.monitor();
      if (!monitor) throw new Error('no monitor');
      const start = await d.geometry();
      const target = widgetCornerPosition(monitor, side).physical;
      const scale = start.scaleFactor;
      const travel = d.travel();
      if (d.reducedMotion()) {
        d.setOffset(travel);
      } else {
        const began = await d.frame();
        let inFlight: Promise<unknown> | null = null;
        let failed: unknown = null;
        for (;;) {
          const t = Math.min(1, ((await d.frame()) - began) / MOVE_MS);
          const e = easeOutCubic(t);
          d.setOffset(follow + (travel - follow) * e);
          if (t >= 1) break;
          if (!inFlight) {
            const at = { x: Math.round(start.x + (target.x - start.x) * e), y: Math.round(start.y + (target.y - start.y) * e) };
            inFlight = d.setPhysicalPosition(at, scale).catch((error: unknown) => (failed = error)).finally(() => (inFlight = null));
          }
          if (failed) throw failed;
        }
        await inFlight;
        if (failed) throw failed;
      }
      await d.setPhysicalPosition(target, scale);
      this.flip(side);
      moved = true;
    } catch (error) {
      console.warn('[WIDGET] side move failed', error);
      d.setOffset(0);
    } finally {
      this.moving = false;
      d.sendMoving({ moving: false, until: 0 });
    }
    const next = this.queued;
    this.queued = null;
    if (next && next !== this.side) {
      await this.run(next, 0);
      return;
    }
    // A failed move stores nothing: a side chosen elsewhere stays chosen.
    if (moved) this.storeIfNeeded();
  }
}
