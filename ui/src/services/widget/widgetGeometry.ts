// Where the 400 × 556 widget window sits: flush with one side of the work area, its lowest 80
// pixels hanging below the work area's bottom; and when it follows the pointer to a new monitor.
import type { Monitor, Point, Rect } from '../../platform';

export const WIDGET_SIZE = { width: 400, height: 556 } as const;
export const WIDGET_SIZE_KEY = '400x556';
const HANG_BELOW = 80;
export const FOLLOW_SETTLE_MS = 2000;

function areaOf(monitor: Monitor): Rect {
  return monitor.workArea ?? { x: monitor.x, y: monitor.y, width: monitor.width, height: monitor.height };
}

export function widgetCornerPosition(monitor: Monitor, side: 'left' | 'right'): { physical: Point; logical: Point } {
  const area = areaOf(monitor);
  const scale = monitor.scaleFactor > 0 ? monitor.scaleFactor : 1;
  const right = side === 'right';
  return {
    physical: {
      x: Math.round(right ? area.x + area.width - WIDGET_SIZE.width * scale : area.x),
      y: Math.round(area.y + area.height - (WIDGET_SIZE.height - HANG_BELOW) * scale),
    },
    logical: {
      x: Math.round(right ? (area.x + area.width) / scale - WIDGET_SIZE.width : area.x / scale),
      y: Math.round(area.y / scale + area.height / scale - WIDGET_SIZE.height + HANG_BELOW),
    },
  };
}

export function monitorKey(monitor: Monitor): string {
  const area = areaOf(monitor);
  return `${monitor.name ?? '?'}:${area.x},${area.y}:${area.width}x${area.height}`;
}

export interface FollowState {
  monitorKey: string | null;
  candidateKey: string | null;
  candidateSince: number;
}

/** A hidden widget moves at once; a shown one only after the new monitor held for 2 s. */
export function followMonitor(state: FollowState, observedKey: string, now: number, visible: boolean): { state: FollowState; move: boolean } {
  if (!visible) return { state: { monitorKey: observedKey, candidateKey: null, candidateSince: 0 }, move: true };
  if (observedKey === state.monitorKey) return { state: { ...state, candidateKey: null, candidateSince: 0 }, move: false };
  if (state.candidateKey !== observedKey) {
    return { state: { ...state, candidateKey: observedKey, candidateSince: now }, move: false };
  }
  if (now - state.candidateSince >= FOLLOW_SETTLE_MS) {
    return { state: { monitorKey: observedKey, candidateKey: null, candidateSince: 0 }, move: true };
  }
  return { state, move: false };
}
