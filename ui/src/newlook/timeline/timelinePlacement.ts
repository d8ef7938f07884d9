// Where the timeline's hover card goes and how much of a slot's label fits: pure, so both can be
// checked without a layout engine.
import type { TimelineSlot } from '../../services/timeline/dayTimeline';

export const CARD_WIDTH = 292;
/** Kept this far inside the enclosing card or the window. */
export const CARD_INSET = 12;
export const CARD_BELOW = 16;
export const CARD_ABOVE = 26;
export const POINTER_INSET = 4;

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface CardPlacementInput {
  /** The hovered slot or gap. */
  anchor: Rect;
  /** The pointer's x, or null when the card was opened by keyboard. */
  pointerX: number | null;
  /** The enclosing page card, when there is one. */
  frame: Rect | null;
  viewport: { width: number; height: number };
  cardHeight: number;
}

export interface CardPlacement {
  left: number;
  top: number;
  width: number;
  above: boolean;
}

const clamp = (value: number, lo: number, hi: number) => Math.min(Math.max(value, lo), Math.max(lo, hi));

export function placeTimelineCard({ anchor, pointerX, frame, viewport, cardHeight }: CardPlacementInput): CardPlacement {
  const width = Math.max(0, Math.min(CARD_WIDTH, viewport.width - 2 * CARD_INSET));
  const centre =
    pointerX === null
      ? (anchor.left + anchor.right) / 2
      : clamp(pointerX, anchor.left + POINTER_INSET, anchor.right - POINTER_INSET);
  const fitsFrame = frame !== null && frame.right - frame.left >= width + 2 * CARD_INSET;
  const lo = fitsFrame ? frame!.left + CARD_INSET : CARD_INSET;
  const hi = fitsFrame ? frame!.right - CARD_INSET - width : viewport.width - CARD_INSET - width;
  const left = clamp(centre - width / 2, lo, hi);
  const below = anchor.bottom + CARD_BELOW;
  const aboveTop = anchor.top - CARD_ABOVE - cardHeight;
  const overflows = below + cardHeight > viewport.height - CARD_INSET;
  if (overflows && aboveTop >= CARD_INSET) return { left, top: aboveTop, width, above: true };
  const top = overflows ? clamp(below, CARD_INSET, viewport.height - CARD_INSET - cardHeight) : below;
  return { left, top, width, above: false };
}

export const LABEL_MIN_PX = 21;
export const APP_TEXT_MIN_PX = 78;
export const STATE_TEXT_MIN_PX = 39;
export const NOTE_PEN_MIN_PX = 109;
export const NOTE_TEXT_MIN_PX = 55;

export interface SlotLabel {
  icon: 'pen' | 'app' | null;
  text: boolean;
}

/** What of a slot's label shows at a width in pixels. */
export function slotLabel(slot: Pick<TimelineSlot, 'description' | 'app'>, widthPx: number): SlotLabel {
  if (widthPx < LABEL_MIN_PX) return { icon: null, text: false };
  if (slot.description) {
    if (widthPx < NOTE_TEXT_MIN_PX) return { icon: 'pen', text: false };
    return { icon: widthPx < NOTE_PEN_MIN_PX ? null : 'pen', text: true };
  }
  if (slot.app) return { icon: 'app', text: widthPx >= APP_TEXT_MIN_PX };
  return { icon: null, text: widthPx >= STATE_TEXT_MIN_PX };
}
