// @vitest-environment node
// The plan layer's work for one pointer move while a card is dragged over a busy day of 40 items:
// the geometry it runs (moveRange, resolvePlanOverlap), the whole gesture step that wraps them, and
// the cover and card texts the layer works out again for every card when it draws the new range.
import { bench, describe } from 'vitest';
import { minuteToIso, moveRange, resizeRangeEnd, resolvePlanOverlap, timeFrame, type MinuteRange } from '../src/newlook/calendar/planGeometry';
import { cardText, coverOf, rangeTimeText, type Cover } from '../src/newlook/calendar/plan/planCover';
import { move, press, type GestureContext, type GestureItem } from '../src/newlook/calendar/plan/planGesture';

const OPTIONS = { warmupIterations: 20, warmupTime: 500, time: 1500 };
const DAY = '2026-06-10';
const frame = timeFrame([], []);
const ppm = frame.height / frame.span;

// 40 items of 15 minutes, 5 minutes apart, from 06:00: no gap holds the dragged hour until the end.
const items: GestureItem[] = Array.from({ length: 40 }, (_, i) => {
  const range = { startMinute: 360 + i * 20, endMinute: 375 + i * 20 };
  return { id: `t${i}`, range, startTime: minuteToIso(DAY, range.startMinute), endTime: minuteToIso(DAY, range.endMinute), locked: i % 10 === 9 };
});
const dragged: GestureItem = { id: 'drag', range: { startMinute: 1200, endMinute: 1260 }, startTime: minuteToIso(DAY, 1200), endTime: minuteToIso(DAY, 1260), locked: false };
const context: GestureContext = { day: DAY, frame, items: [...items, dragged] };
const others: MinuteRange[] = items.map((item) => item.range);
const covers: Cover[] = Array.from({ length: 40 }, (_, i) => {
  const start = Date.parse(minuteToIso(DAY, 350 + i * 19));
  return { startMs: start, endMs: start + 14 * 60_000, projectId: i % 3 === 0 ? null : `p${i % 4}` };
});

let y = 0;
const nextY = () => (y = (y + 7) % 400) + 4;

describe('one pointer move against 40 items of a day', () => {
  bench('moveRange + resolvePlanOverlap', () => {
    const delta = -nextY() / ppm;
    void resolvePlanOverlap('move', moveRange(dragged.range, delta, frame), others);
  }, OPTIONS);

  bench('resizeRangeEnd + resolvePlanOverlap', () => {
    void resolvePlanOverlap('resize-end', resizeRangeEnd(items[0]!.range, nextY() / ppm, frame), others.slice(1));
  }, OPTIONS);

  const start = press(null, { pointerId: 1, y: 900 }, { on: 'card', item: dragged, kind: 'move' });
  bench('gesture move step', () => void move(start, { pointerId: 1, y: 900 - nextY() }, context), OPTIONS);

  bench('covers and texts of 40 cards', () => {
    const now = Date.parse(minuteToIso(DAY, 720));
    for (const item of items) {
      const facts = coverOf({ startMs: Date.parse(item.startTime), endMs: Date.parse(item.endTime), projectId: 'p1' }, covers, now);
      void cardText({ title: item.id, projectName: 'Brand', timeText: rangeTimeText(DAY, item.range, '12h'), plannedMinutes: 15, facts, checklist: [] });
    }
  }, OPTIONS);
});
