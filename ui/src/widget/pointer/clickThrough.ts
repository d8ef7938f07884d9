// Where the widget's transparent window takes the pointer: the named regions measured in page
// pixels, scaled by the device pixel ratio and grown by a margin, hit-tested against the pointer
// (physical pixels, relative to the window), with a short debounce on leaving.

export const REGION_NAMES = ['candle', 'capsule', 'popover', 'menu', 'note', 'bridge'] as const;
export type RegionName = (typeof REGION_NAMES)[number];

export const POLL_MS = 90;
export const REGION_MARGIN_PX = 8;
export const LEAVE_DEBOUNCE_MS = 150;
export const REASSERT_SOLID_MS = 400;
export const PRESENCE_REPORT_MS = 5000;
export const PRESS_HOLD_MS = 2000;

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface MeasuredRegion {
  name: RegionName;
  rect: Box;
}

export interface ClickThroughState {
  /** null until the first pass. */
  currentlyInside: boolean | null;
  currentRegions: RegionName[];
  outsideSince: number | null;
}

export const INITIAL_CLICK_THROUGH: ClickThroughState = { currentlyInside: null, currentRegions: [], outsideSince: null };

/** The ratio the regions are scaled by: 1 when unknown or not a positive number. */
export function pixelRatio(ratio: unknown): number {
  return typeof ratio === 'number' && Number.isFinite(ratio) && ratio > 0 ? ratio : 1;
}

/** The names of the regions the point falls in, in the fixed order. */
export function hitRegions(regions: readonly MeasuredRegion[], point: { x: number; y: number }, ratio: number): RegionName[] {
  const k = pixelRatio(ratio);
  const margin = REGION_MARGIN_PX * k;
  const hits = new Set<RegionName>();
  for (const { name, rect } of regions) {
    const left = rect.x * k - margin;
    const top = rect.y * k - margin;
    const right = (rect.x + rect.width) * k + margin;
    const bottom = (rect.y + rect.height) * k + margin;
    if (point.x >= left && point.x < right && point.y >= top && point.y < bottom) hits.add(name);
  }
  return REGION_NAMES.filter((name) => hits.has(name));
}

/**
 * The "bridge" between a layer that ends above the pill bar and the bar: the same left and width
 * as the layer, from the layer's bottom to the bar's top. None when the layer reaches the bar.
 */
export function bridgeRegion(layer: Box, bar: Box): Box | null {
  const bottom = layer.y + layer.height;
  if (bottom >= bar.y) return null;
  return { x: layer.x, y: bottom, width: layer.width, height: bar.y - bottom };
}

export interface ClickThroughStep {
  state: ClickThroughState;
  changed: boolean;
  /** The inside flag changed (from unknown too). */
  flipped: boolean;
}

const joined = (names: readonly string[]) => names.join(',');

/**
 * One pass over the hit regions at `now`. `hold`: a side move runs, or a press on the candle or the
 * pill is still down and younger than the hold; it keeps an inside state's regions while nothing is hit.
 */
export function stepClickThrough(state: ClickThroughState, hits: readonly RegionName[], now: number, hold: boolean): ClickThroughStep {
  let regions = [...hits];
  if (regions.length === 0 && state.currentlyInside === true && state.currentRegions.length > 0 && hold) {
    regions = [...state.currentRegions];
  }
  let next: ClickThroughState;
  if (regions.length > 0) {
    next = { currentlyInside: true, currentRegions: regions, outsideSince: null };
  } else if (state.currentlyInside === true) {
    const since = state.outsideSince ?? now;
    next = now - since >= LEAVE_DEBOUNCE_MS
      ? { currentlyInside: false, currentRegions: [], outsideSince: null }
      // Still solid while the debounce runs: the regions it had stay published.
      : { currentlyInside: true, currentRegions: state.currentRegions, outsideSince: since };
  } else {
    next = { currentlyInside: false, currentRegions: [], outsideSince: null };
  }
  const flipped = next.currentlyInside !== state.currentlyInside;
  const changed = flipped || joined(next.currentRegions) !== joined(state.currentRegions);
  return { state: changed || next.outsideSince !== state.outsideSince ? next : state, changed, flipped };
}

export interface PressRecord {
  at: number;
  /** Began on the candle. */
  onCandle: boolean;
  /** Began on the candle or the pill (a hold keeps the window solid while it is down). */
  onWidget: boolean;
  down: boolean;
}

export const PRESS_DRAG_MS = 1500;
export const CLICK_SPACING_MS = 600;

/**
 * Whether a click on the candle counts: a keyboard click (detail 0) always passes the drag rule;
 * a pointer click is a drag that ended on the candle when the last press began elsewhere less
 * than 1500 ms ago; and no click counts within 600 ms of the last one that did.
 */
export function candleClickCounts(input: { now: number; detail: number; lastPress: PressRecord | null; lastHonouredAt: number | null }): boolean {
  const { now, detail, lastPress, lastHonouredAt } = input;
  if (detail !== 0 && lastPress && !lastPress.onCandle && now - lastPress.at < PRESS_DRAG_MS) return false;
  if (lastHonouredAt !== null && now - lastHonouredAt < CLICK_SPACING_MS) return false;
  return true;
}
