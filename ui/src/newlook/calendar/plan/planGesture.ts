// The plan layer's pointer gesture as plain state: a create drawn on the empty day, or a drag of a
// planned task's body or edges, with what a press, a move, a release and a cancel do to it. The
// layer feeds it pointer events and draws the ranges; what to write comes back as an effect.
import {
  CLICK_SLOP_PX,
  minuteToIso,
  moveRange,
  pixelsPerMinute,
  rangeFromDrag,
  resizeRangeEnd,
  resizeRangeStart,
  resolvePlanOverlap,
  type MinuteRange,
  type TimeFrame,
} from '../planGeometry';

export type DragKind = 'move' | 'resize-start' | 'resize-end';
export const PLANNED_ALREADY = 'That time is already planned';

export interface CreateGesture {
  type: 'create';
  pointerId: number;
  fromY: number;
  toY: number;
}

export interface DragGesture {
  type: 'drag';
  kind: DragKind;
  pointerId: number;
  itemId: string;
  fromY: number;
  origin: MinuteRange;
  range: MinuteRange;
  moved: boolean;
}

export type Gesture = CreateGesture | DragGesture;

/** A planned item of the lane's day as the gesture reads it: where it is drawn now. */
export interface GestureItem {
  id: string;
  range: MinuteRange;
  startTime: string;
  endTime: string;
  /** A "calendar" item: never moved or resized. */
  locked: boolean;
}

export interface GestureContext {
  day: string;
  frame: TimeFrame;
  items: readonly GestureItem[];
}

export interface PointerInput {
  pointerId: number;
  /** Pixels from the layer's top. */
  y: number;
  button?: number;
}

export type PressTarget = { on: 'layer' } | { on: 'card'; item: GestureItem; kind: DragKind };

export type GestureEffect =
  | { type: 'create'; range: MinuteRange }
  | { type: 'say'; text: string }
  | { type: 'open'; itemId: string }
  | { type: 'commit'; itemId: string; range: MinuteRange; startIso: string; endIso: string };

export interface Ended {
  gesture: null;
  effect: GestureEffect | null;
}

const rangesOf = (items: readonly GestureItem[], except?: string) => items.filter((item) => item.id !== except).map((item) => item.range);

/** A press starts a gesture; only the primary button, and only one gesture at a time. */
export function press(gesture: Gesture | null, input: PointerInput, target: PressTarget): Gesture | null {
  if (gesture) return gesture;
  if ((input.button ?? 0) !== 0) return null;
  if (target.on === 'layer') return { type: 'create', pointerId: input.pointerId, fromY: input.y, toY: input.y };
  const { item } = target;
  return {
    type: 'drag',
    kind: item.locked ? 'move' : target.kind,
    pointerId: input.pointerId,
    itemId: item.id,
    fromY: input.y,
    origin: item.range,
    range: item.range,
    moved: false,
  };
}

export function move(gesture: Gesture | null, input: PointerInput, context: GestureContext): Gesture | null {
  if (!gesture || gesture.pointerId !== input.pointerId) return gesture;
  if (gesture.type === 'create') return gesture.toY === input.y ? gesture : { ...gesture, toY: input.y };
  const moved = gesture.moved || Math.abs(input.y - gesture.fromY) >= CLICK_SLOP_PX;
  const item = context.items.find((candidate) => candidate.id === gesture.itemId);
  if (!moved || !item || item.locked) return moved === gesture.moved ? gesture : { ...gesture, moved };
  const delta = (input.y - gesture.fromY) / pixelsPerMinute(context.frame);
  const candidate =
    gesture.kind === 'move'
      ? moveRange(gesture.origin, delta, context.frame)
      : gesture.kind === 'resize-end'
        ? resizeRangeEnd(gesture.origin, delta, context.frame)
        : resizeRangeStart(gesture.origin, delta, context.frame);
  // A refused range keeps the last valid one.
  const range = resolvePlanOverlap(gesture.kind, candidate, rangesOf(context.items, item.id)) ?? gesture.range;
  if (moved === gesture.moved && range.startMinute === gesture.range.startMinute && range.endMinute === gesture.range.endMinute) return gesture;
  return { ...gesture, moved, range };
}

/** The range a create gesture draws, resolved against the day's items; null when refused. */
export function createRange(fromY: number, toY: number, context: GestureContext): MinuteRange | null {
  return resolvePlanOverlap('create', rangeFromDrag(fromY, toY, context.frame), rangesOf(context.items));
}

export function release(gesture: Gesture | null, input: PointerInput, context: GestureContext): Ended | { gesture: Gesture; effect: null } {
  if (!gesture) return { gesture: null, effect: null };
  if (gesture.pointerId !== input.pointerId) return { gesture, effect: null };
  const last = move(gesture, input, context)!;
  if (last.type === 'create') {
    const range = createRange(last.fromY, last.toY, context);
    return { gesture: null, effect: range ? { type: 'create', range } : { type: 'say', text: PLANNED_ALREADY } };
  }
  const item = context.items.find((candidate) => candidate.id === last.itemId);
  if (!item) return { gesture: null, effect: null };
  if (!last.moved) return { gesture: null, effect: { type: 'open', itemId: item.id } };
  if (item.locked) return { gesture: null, effect: null };
  const startIso = minuteToIso(context.day, last.range.startMinute);
  const endIso = minuteToIso(context.day, last.range.endMinute);
  if (sameInstant(startIso, item.startTime) && sameInstant(endIso, item.endTime)) return { gesture: null, effect: null };
  return { gesture: null, effect: { type: 'commit', itemId: item.id, range: last.range, startIso, endIso } };
}

/** A cancelled pointer ends the gesture with no effect. */
export function cancel(gesture: Gesture | null, input: { pointerId: number }): Gesture | null {
  if (!gesture || gesture.pointerId !== input.pointerId) return gesture;
  return null;
}

/** Whether a create gesture has gone far enough to draw its draft. */
export function createTravelled(gesture: Gesture | null): gesture is CreateGesture {
  return gesture?.type === 'create' && Math.abs(gesture.toY - gesture.fromY) >= CLICK_SLOP_PX;
}

export function sameInstant(a: string, b: string): boolean {
  return Date.parse(a) === Date.parse(b);
}
