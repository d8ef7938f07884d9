import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Monitor } from '../../platform';
import { SideMover, easeOutCubic, type SideMoveDeps } from './sideMove';
import type { Side } from './sideSwipe';

const monitor: Monitor = { name: 'one', x: 0, y: 0, width: 1280, height: 800, workArea: { x: 0, y: 32, width: 1280, height: 768 }, scaleFactor: 1, primary: true };

function setup(over: Partial<SideMoveDeps> = {}) {
  let frameAt = 0;
  let stored: Side = 'left';
  const calls = {
    positions: [] as Array<{ x: number; y: number }>,
    moving: [] as Array<{ moving: boolean; until: number }>,
    offsets: [] as number[],
    sides: [] as Side[],
    stored: [] as Side[],
  };
  const deps: SideMoveDeps = {
    inShell: () => true,
    now: () => 1000,
    frame: async () => (frameAt += 16),
    reducedMotion: () => false,
    geometry: async () => ({ x: 0, y: 324, width: 400, height: 556, scaleFactor: 1 }),
    monitor: async () => monitor,
    setPhysicalPosition: async (p) => void calls.positions.push(p),
    sendMoving: (p) => calls.moving.push(p),
    setOffset: (px) => calls.offsets.push(px),
    setSide: (s) => calls.sides.push(s),
    storedSide: () => stored,
    storeSide: (s) => {
      stored = s;
      calls.stored.push(s);
    },
    travel: () => 60,
    ...over,
  };
  return { deps, calls, setStored: (s: Side) => (stored = s) };
}

afterEach(() => vi.restoreAllMocks());

describe('side move', () => {
  it('glides to the right corner over 320 ms, ends there, flips and stores the side', async () => {
    const { deps, calls } = setup();
    const mover = new SideMover('left', deps);
    await mover.request('right', 20);
    expect(calls.moving).toEqual([{ moving: true, until: 1000 + 320 + 1500 }, { moving: false, until: 0 }]);
    expect(calls.positions.at(-1)).toEqual({ x: 880, y: 324 });
    expect(calls.positions.length).toBeGreaterThan(2);
    // The column goes from the swipe's follow offset to the travel, then back to 0 on the flip.
    expect(calls.offsets[0]).toBeGreaterThanOrEqual(20);
    expect(calls.offsets.slice(-2)).toEqual([60, 0]);
    expect(calls.sides).toEqual(['right']);
    expect(calls.stored).toEqual(['right']);
    expect(mover.current).toBe('right');
    expect(easeOutCubic(0.5)).toBeCloseTo(0.875);
  });

  it('keeps one position call in flight: frames meanwhile are dropped', async () => {
    let pending = 0;
    let most = 0;
    const { deps } = setup({
      setPhysicalPosition: () => {
        pending += 1;
        most = Math.max(most, pending);
        return new Promise((done) => setTimeout(() => {
          pending -= 1;
          done(null);
        }, 5));
      },
      frame: (() => {
        let at = 0;
        return () => new Promise<number>((done) => setTimeout(() => done((at += 16)), 1));
      })(),
    });
    await new SideMover('left', deps).request('right');
    expect(most).toBe(1);
  });

  it('a side stored mid-move is moved to after it; the same side asks nothing', async () => {
    const { deps, calls } = setup();
    const mover = new SideMover('left', deps);
    const first = mover.request('right');
    void mover.request('left');
    await first;
    expect(calls.sides).toEqual(['right', 'left']);
    expect(calls.moving.filter((m) => m.moving)).toHaveLength(2);
    await mover.request('left');
    expect(calls.moving.filter((m) => m.moving)).toHaveLength(2);
  });

  it('outside the shell the side flips at once without moving; with reduced motion the window moves once', async () => {
    const outside = setup({ inShell: () => false });
    await new SideMover('left', outside.deps).request('right');
    expect(outside.calls).toMatchObject({ positions: [], moving: [], sides: ['right'], stored: ['right'] });

    const calm = setup({ reducedMotion: () => true });
    await new SideMover('left', calm.deps).request('right');
    expect(calm.calls.positions).toEqual([{ x: 880, y: 324 }]);
    expect(calm.calls.offsets).toEqual([60, 0]);
  });

  it('no monitor: "[WIDGET] side move failed", the side kept, the offset cleared and the move still ended', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { deps, calls, setStored } = setup({ monitor: async () => null });
    setStored('right');
    const mover = new SideMover('left', deps);
    await mover.request('right');
    expect(warn).toHaveBeenCalledWith('[WIDGET] side move failed', expect.any(Error));
    expect(mover.current).toBe('left');
    expect(calls).toMatchObject({ positions: [], sides: [], offsets: [0], stored: [] });
    expect(calls.moving.at(-1)).toEqual({ moving: false, until: 0 });
  });
});
