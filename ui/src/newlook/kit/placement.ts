// Where a floating element goes next to its anchor, inside the viewport.
export type Side = 'right' | 'left' | 'bottom' | 'top';

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface PlaceOptions {
  sides?: readonly Side[];
  margin?: number;
  gap?: number;
  align?: 'start' | 'center';
}

export interface Placement {
  side: Side;
  x: number;
  y: number;
}

const clampTo = (value: number, margin: number, room: number, size: number) =>
  Math.min(Math.max(value, margin), Math.max(margin, room - margin - size));

export function placeFloating(
  anchor: Box,
  size: { width: number; height: number },
  viewport: { width: number; height: number },
  { sides = ['right', 'left', 'bottom', 'top'], margin = 8, gap = 10, align = 'start' }: PlaceOptions = {},
): Placement {
  const { width: w, height: h } = size;
  const room: Record<Side, number> = {
    right: viewport.width - margin - (anchor.right + gap),
    left: anchor.left - gap - margin,
    bottom: viewport.height - margin - (anchor.bottom + gap),
    top: anchor.top - gap - margin,
  };
  const need = (side: Side) => (side === 'left' || side === 'right' ? w : h);
  const position = (side: Side, clampBoth: boolean): Placement => {
    const horizontal = side === 'left' || side === 'right';
    const cross = horizontal
      ? align === 'center' ? (anchor.top + anchor.bottom) / 2 - h / 2 : anchor.top
      : align === 'center' ? (anchor.left + anchor.right) / 2 - w / 2 : anchor.left;
    let main: number;
    if (side === 'right') main = anchor.right + gap;
    else if (side === 'left') main = anchor.left - gap - w;
    else if (side === 'bottom') main = anchor.bottom + gap;
    else main = anchor.top - gap - h;
    let x = horizontal ? main : clampTo(cross, margin, viewport.width, w);
    let y = horizontal ? clampTo(cross, margin, viewport.height, h) : main;
    if (clampBoth) {
      x = clampTo(x, margin, viewport.width, w);
      y = clampTo(y, margin, viewport.height, h);
    }
    return { side, x, y };
  };
  const fitting = sides.find((side) => room[side] >= need(side));
  if (fitting) return position(fitting, false);
  let best = sides[0];
  for (const side of sides) if (room[side] - need(side) > room[best] - need(best)) best = side;
  return position(best, true);
}

/** The anchor's box cut by every clipping ancestor and the viewport; the whole box when nothing is left. */
export function visibleAnchorRect(element: Element): Box {
  const full = element.getBoundingClientRect();
  let box: Box = { left: full.left, top: full.top, right: full.right, bottom: full.bottom };
  for (let parent = element.parentElement; parent; parent = parent.parentElement) {
    const style = getComputedStyle(parent);
    if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
    const clip = parent.getBoundingClientRect();
    box = { left: Math.max(box.left, clip.left), top: Math.max(box.top, clip.top), right: Math.min(box.right, clip.right), bottom: Math.min(box.bottom, clip.bottom) };
  }
  box = {
    left: Math.max(box.left, 0),
    top: Math.max(box.top, 0),
    right: Math.min(box.right, window.innerWidth),
    bottom: Math.min(box.bottom, window.innerHeight),
  };
  if (box.right <= box.left || box.bottom <= box.top) return { left: full.left, top: full.top, right: full.right, bottom: full.bottom };
  return box;
}
