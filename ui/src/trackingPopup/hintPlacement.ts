// Where a dial hint goes: at the pointer, above, below, at the right edge, at the left edge,
// the first place inside the dial that leaves the candle uncovered; else bottom left.

export interface HintBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

const GAP = 10;

const overlaps = (a: HintBox, b: HintBox) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

export function placeHint(pointer: { x: number; y: number }, size: { width: number; height: number }, dial: { width: number; height: number }, candle: HintBox): { x: number; y: number } {
  const clampX = (x: number) => Math.min(dial.width - size.width, Math.max(0, x));
  const candidates = [
    { x: clampX(pointer.x - size.width / 2), y: pointer.y - size.height - GAP },
    { x: clampX(pointer.x - size.width / 2), y: pointer.y + GAP },
    { x: dial.width - size.width, y: pointer.y - size.height / 2 },
    { x: 0, y: pointer.y - size.height / 2 },
  ];
  for (const c of candidates) {
    const box = { ...c, ...size };
    const inside = c.x >= 0 && c.y >= 0 && c.x + size.width <= dial.width && c.y + size.height <= dial.height;
    if (inside && !overlaps(box, candle)) return c;
  }
  return { x: 0, y: dial.height - size.height };
}
