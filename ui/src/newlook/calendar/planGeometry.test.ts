// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  CARD_GAP_PX,
  MIN_CARD_PX,
  ceilMinute,
  findFreeSlot,
  floorMinute,
  isoToMinute,
  itemRange,
  itemsOfDay,
  layoutPlanItems,
  minuteAtY,
  minuteToIso,
  moveRange,
  plannedMinutesOfDay,
  rangeBox,
  rangeFromDrag,
  resizeRangeEnd,
  resizeRangeStart,
  resolvePlanOverlap,
  roundMinute,
  timeBarRange,
  timeBarWindow,
  timeFrame,
  type MinuteRange,
  type OverlapKind,
  type TimeFrame,
} from './planGeometry';

// The frame with nothing tracked, planned or scheduled: 09:00-18:00 at 608 px.
const FRAME: TimeFrame = { startHour: 9, endHour: 18, span: 540, height: 608 };
const PPM = 608 / 540;
const hm = (text: string): number => {
  const [h, m] = text.split(':').map(Number);
  return h! * 60 + m!;
};
const yAt = (text: string): number => (hm(text) - 540) * PPM;
const r = (start: string, end: string): MinuteRange => ({ startMinute: hm(start), endMinute: hm(end) });
const clock = (m: number): string => `${String(Math.floor(m / 60)).padStart(2, '0')}:${String(((m % 60) + 60) % 60).padStart(2, '0')}`;
const text = (range: MinuteRange | null): string | null => (range ? `${clock(range.startMinute)}-${clock(range.endMinute)}` : null);
// A plan item at local wall-clock times of a day.
const local = (day: string, time: string): string => new Date(`${day}T${time}:00`).toISOString();
const item = (day: string, start: string, end: string, endDay = day) => ({ startTime: local(day, start), endTime: local(endDay, end) });

describe('snapping to the quarter hour', () => {
  it.each([
    [7.5, 15, 0, 15],
    [7.4, 0, 0, 15],
    [-7.5, 0, -15, 0],
    [-8, -15, -15, 0],
    [615, 615, 615, 615],
    // A pointer offset read back into minutes lands a hair off the boundary.
    [614.9999999999, 615, 615, 615],
    [615.0000000001, 615, 615, 615],
  ])('%d: round %d, floor %d, ceil %d', (m, round, floor, ceil) => {
    expect([roundMinute(m), floorMinute(m), ceilMinute(m)]).toEqual([round, floor, ceil]);
    expect(Object.is(roundMinute(m), -0)).toBe(false);
  });
});

describe('minuteAtY', () => {
  it.each([
    [0, 540],
    [-20, 540],
    [608, 1080],
    [900, 1080],
    [304, 810],
    [Number.NaN, 540],
  ])('y %d is minute %d', (y, minute) => {
    expect(minuteAtY(y, FRAME)).toBeCloseTo(minute, 9);
  });

  it('reads a frame without height as its first minute, never NaN', () => {
    expect(minuteAtY(50, { ...FRAME, height: 0 })).toBe(540);
  });
});

describe('rangeFromDrag', () => {
  it.each([
    ['a press and release 3 px apart is a click: the default hour', yAt('10:05'), yAt('10:05') + 3, '10:00-11:00'],
    ['4 px apart is a drag of at least 15 minutes', yAt('10:05'), yAt('10:05') + 4, '10:00-10:15'],
    ['a click at 16:50', yAt('16:50'), yAt('16:50'), '16:45-17:45'],
    ['a click at 17:40 is cut to the last hour', yAt('17:40'), yAt('17:40'), '17:00-18:00'],
    ['a click on the last pixel row', 607.5, 607.5, '17:00-18:00'],
    ['a click on the field edge', 608, 608, '17:00-18:00'],
    ['a drag from 10:05 to 10:20', yAt('10:05'), yAt('10:20'), '10:00-10:30'],
    ['an upward drag reads the same', yAt('10:20'), yAt('10:05'), '10:00-10:30'],
    ['a drag on exact quarter rows keeps them', yAt('10:15'), yAt('11:45'), '10:15-11:45'],
    ['a drag past the frame ends at 18:00', yAt('16:10'), 700, '16:00-18:00'],
    ['a short drag in the last quarter keeps 15 minutes', yAt('17:50'), yAt('17:50') + 5, '17:45-18:00'],
    ['a drag from above the field starts at 09:00', -40, yAt('09:40'), '09:00-09:45'],
  ])('%s', (_name, y0, y1, expected) => {
    expect(text(rangeFromDrag(y0, y1, FRAME))).toBe(expected);
  });
});

describe('dragging an existing range', () => {
  it.each([
    ['move snaps the start and keeps the length', moveRange, '10:00-11:00', 22, '10:15-11:15'],
    ['move is held inside the frame at the top', moveRange, '09:30-10:30', -120, '09:00-10:00'],
    ['move is held inside the frame at the bottom', moveRange, '16:00-17:30', 200, '16:30-18:00'],
    ['move keeps an odd length', moveRange, '10:00-10:50', 30, '10:30-11:20'],
    ['resize-end snaps', resizeRangeEnd, '10:00-11:00', 37, '10:00-11:30'],
    ['resize-end keeps 15 minutes', resizeRangeEnd, '10:00-11:00', -200, '10:00-10:15'],
    ['resize-end stops at the frame end', resizeRangeEnd, '16:00-17:00', 300, '16:00-18:00'],
    ['resize-start snaps', resizeRangeStart, '10:00-11:00', -22, '09:45-11:00'],
    ['resize-start keeps 15 minutes', resizeRangeStart, '10:00-11:00', 200, '10:45-11:00'],
    ['resize-start stops at the frame start', resizeRangeStart, '10:00-11:00', -300, '09:00-11:00'],
  ] as const)('%s', (_name, fn, from, delta, expected) => {
    const [start, end] = from.split('-');
    expect(text(fn(r(start!, end!), delta, FRAME))).toBe(expected);
  });
});

describe('resolvePlanOverlap', () => {
  const cases: Array<[string, OverlapKind, MinuteRange, MinuteRange[], string | null]> = [
    ['a free candidate comes back as it is, even shorter than 15 minutes', 'create', r('13:00', '13:05'), [r('10:00', '11:00')], '13:00-13:05'],
    ['touching ranges do not overlap', 'create', r('11:00', '12:00'), [r('10:00', '11:00'), r('12:00', '13:00')], '11:00-12:00'],
    ['create at 10:20 inside 10:00-11:00 before 11:30-12:00', 'create', r('10:15', '11:15'), [r('11:30', '12:00'), r('10:00', '11:00')], '11:00-11:15'],
    ['create inside an item followed at once by another is refused', 'create', r('10:15', '11:15'), [r('10:00', '11:00'), r('11:00', '12:00')], null],
    ['create ending inside the next item is cut at its start', 'create', r('09:30', '10:30'), [r('10:00', '11:00')], '09:30-10:00'],
    ['create cut below 15 minutes is refused', 'create', r('09:50', '10:50'), [r('10:00', '11:00')], null],
    ['resize-end of 09:00-10:00 to 11:30 over 10:30-11:00 stops at 10:30', 'resize-end', r('09:00', '11:30'), [r('10:30', '11:00')], '09:00-10:30'],
    ['resize-end over an item that starts before it is refused', 'resize-end', r('09:00', '10:30'), [r('08:30', '09:30')], null],
    ['resize-end stopped under 15 minutes is refused', 'resize-end', r('09:00', '10:00'), [r('09:10', '09:40')], null],
    ['resize-start of 11:00-12:00 over 10:00-10:50 stops at 10:50', 'resize-start', r('10:15', '12:00'), [r('10:00', '10:50')], '10:50-12:00'],
    ['resize-start over an item that ends after it is refused', 'resize-start', r('10:00', '12:00'), [r('11:30', '12:30')], null],
    ['resize-start stopped under 15 minutes is refused', 'resize-start', r('10:00', '11:00'), [r('10:00', '10:50')], null],
    ['move onto the middle of another: the nearest gap, before on equal distance', 'move', r('10:30', '11:30'), [r('10:00', '12:00')], '09:00-10:00'],
    ['move nearer the end of another lands after it', 'move', r('11:15', '12:15'), [r('10:00', '12:00')], '12:00-13:00'],
    ['move skips a gap too short for it', 'move', r('12:00', '13:00'), [r('10:00', '12:00'), r('12:30', '14:00')], '14:00-15:00'],
    ['move counts gaps from the furthest end so far', 'move', r('11:00', '12:00'), [r('09:00', '13:00'), r('10:00', '11:00'), r('13:30', '15:00')], '08:00-09:00'],
    ['move into a gap before the frame and midnight gives a negative start', 'move', r('00:20', '01:20'), [r('00:30', '23:59')], '-00:30-00:30'],
  ];
  it.each(cases)('%s', (_name, kind, candidate, others, expected) => {
    const result = resolvePlanOverlap(kind, candidate, others);
    expect(result && result.startMinute < 0 ? `-${clock(-result.startMinute)}-${clock(result.endMinute)}` : text(result)).toBe(expected);
  });

  it('keeps a move\'s length, even a short one', () => {
    expect(resolvePlanOverlap('move', r('10:05', '10:10'), [r('10:00', '10:30')])).toEqual(r('09:55', '10:00'));
  });
});

const DAY = '2026-06-10';

describe('findFreeSlot', () => {
  it.each([
    ['today at 16:52 with nothing planned', [], hm('16:52'), '17:00-18:00'],
    ['today at 17:30 is cut to the last hour', [], hm('17:30'), '17:00-18:00'],
    ['another day starts at the frame', [], null, '09:00-10:00'],
    ['early today starts at the frame', [], hm('06:00'), '09:00-10:00'],
    ['steps past planned items in quarters', [item(DAY, '09:00', '10:20')], null, '10:30-11:30'],
    ['a full day gives the last hour, overlapping', [item(DAY, '08:00', '19:00')], hm('10:00'), '17:00-18:00'],
    ['items of other days and unreadable ones are ignored', [item('2026-06-11', '09:00', '12:00'), { startTime: 'soon', endTime: 'later' }], null, '09:00-10:00'],
  ])('%s', (_name, items, now, expected) => {
    expect(text(findFreeSlot(items, DAY, FRAME, now))).toBe(expected);
  });
});

describe('stored times', () => {
  // Clocks go forward an hour at 01:00 on 2026-03-29 in Europe/London, the zone the tests run in.
  it('writes wall-clock minutes and reads elapsed ones, 60 apart on the day the clocks change', () => {
    const iso = minuteToIso('2026-03-29', 600);
    expect(iso).toBe('2026-03-29T09:00:00.000Z');
    expect(isoToMinute(iso, '2026-03-29')).toBe(540);
  });

  it.each([
    ['2026-06-10', 600, '2026-06-10T09:00:00.000Z'],
    ['2026-01-10', 600, '2026-01-10T10:00:00.000Z'],
    ['2026-06-10', 1500, '2026-06-11T00:00:00.000Z'],
    ['2026-06-10', -30, '2026-06-09T22:30:00.000Z'],
    ['2026-06-10', 607, '2026-06-10T09:00:00.000Z'],
    ['2026-06-10', 608, '2026-06-10T09:15:00.000Z'],
  ])('%s minute %d is %s', (day, minute, iso) => {
    expect(minuteToIso(day, minute)).toBe(iso);
  });

  it.each([
    ['nonsense', 600],
    ['2026-06-10', Number.NaN],
  ])('writes nothing for an unreadable day %s or minute %d', (day, minute) => {
    expect(minuteToIso(day, minute)).toBe('');
  });

  it('reads a range through the item\'s times, past midnight beyond 1440', () => {
    expect(itemRange(item(DAY, '23:00', '01:30', '2026-06-11'), DAY)).toEqual({ startMinute: 1380, endMinute: 1530 });
  });
});

describe('itemsOfDay and plannedMinutesOfDay', () => {
  const across = item(DAY, '23:00', '01:00', '2026-06-11');
  const items = [item(DAY, '14:00', '15:30'), across, item(DAY, '09:00', '09:45'), item('2026-06-11', '10:00', '11:00'), { startTime: '', endTime: 'x' }];

  it('keeps the items touching the day, by the text of their start', () => {
    expect(itemsOfDay(items, DAY)).toEqual([items[2], items[0], across]);
    expect(itemsOfDay(items, '2026-06-11')).toEqual([across, items[3]]);
    expect(itemsOfDay([item(DAY, '10:00', '11:00')], '2026-06-11')).toEqual([]);
  });

  it.each([
    [DAY, 45 + 90 + 60],
    ['2026-06-11', 60 + 60],
    ['2026-06-12', 0],
  ])('plans %s for %d minutes, a slot across midnight counted on both days', (day, minutes) => {
    expect(plannedMinutesOfDay(items, day)).toBe(minutes);
  });
});

describe('layoutPlanItems and rangeBox', () => {
  it('draws each item from its minutes, keeps the 28-px minimum and the 4-px gap', () => {
    const laid = layoutPlanItems([item(DAY, '10:00', '11:00'), item(DAY, '12:00', '12:05')], DAY, FRAME);
    expect(laid.map(({ lane, lanes, top, height }) => ({ lane, lanes, top: Math.round(top * 100) / 100, height: Math.round(height * 100) / 100 }))).toEqual([
      { lane: 0, lanes: 1, top: 67.56, height: 63.56 },
      { lane: 0, lanes: 1, top: 202.67, height: MIN_CARD_PX },
    ]);
    expect(laid[0]!.range).toEqual({ startMinute: 600, endMinute: 660 });
    expect(laid[0]!.startMs).toBe(Date.parse(local(DAY, '10:00')));
  });

  it('shares lanes between overlapping items and between items too short to draw apart', () => {
    const lanes = (items: ReturnType<typeof item>[]) => layoutPlanItems(items, DAY, FRAME).map(({ lane, lanes }) => [lane, lanes]);
    expect(lanes([item(DAY, '10:00', '11:00'), item(DAY, '10:30', '11:30'), item(DAY, '13:00', '14:00')])).toEqual([[0, 2], [1, 2], [0, 1]]);
    // 32 px of this frame is about 28.4 minutes: a 15-minute item and one 20 minutes later collide.
    const shortGap = (CARD_GAP_PX + MIN_CARD_PX) / PPM;
    expect(shortGap).toBeCloseTo(28.42, 2);
    expect(lanes([item(DAY, '10:00', '10:15'), item(DAY, '10:20', '10:35')])).toEqual([[0, 2], [1, 2]]);
    expect(lanes([item(DAY, '10:00', '10:15'), item(DAY, '10:30', '10:45')])).toEqual([[0, 1], [0, 1]]);
  });

  it.each([
    ['an item before the frame is held at its top', item(DAY, '07:00', '08:00'), 0, MIN_CARD_PX],
    ['an item past the frame is pushed up to fit', item(DAY, '17:55', '19:00'), 608 - MIN_CARD_PX, MIN_CARD_PX],
    ['an item longer than the frame is capped at its height', item(DAY, '06:00', '23:00'), 0, 604],
    ['an item from the day before starts at the top', item('2026-06-09', '22:00', '10:00', DAY), 0, 63.56],
  ])('%s', (_name, planned, top, height) => {
    const [laid] = layoutPlanItems([planned], DAY, FRAME);
    expect(laid!.top).toBeCloseTo(top, 2);
    expect(laid!.height).toBeCloseTo(height, 2);
  });

  it('follows an item whose times were changed in place', () => {
    const planned = item(DAY, '10:00', '11:00');
    expect(layoutPlanItems([planned], DAY, FRAME)[0]!.range).toEqual({ startMinute: 600, endMinute: 660 });
    planned.startTime = local(DAY, '12:00');
    planned.endTime = local(DAY, '12:30');
    expect(layoutPlanItems([planned], DAY, FRAME)[0]!.range).toEqual({ startMinute: 720, endMinute: 750 });
    expect(itemRange(planned, DAY)).toEqual({ startMinute: isoToMinute(planned.startTime, DAY), endMinute: isoToMinute(planned.endTime, DAY) });
    planned.endTime = 'never';
    expect(layoutPlanItems([planned], DAY, FRAME)).toEqual([]);
  });

  it('lays out nothing for an empty list or unreadable times, and no NaN in a frame without height', () => {
    expect(layoutPlanItems([], DAY, FRAME)).toEqual([]);
    expect(layoutPlanItems([{ startTime: 'x', endTime: 'y' }], DAY, FRAME)).toEqual([]);
    const [flat] = layoutPlanItems([item(DAY, '10:00', '11:00')], DAY, { ...FRAME, height: 0 });
    expect([flat!.top, flat!.height].every(Number.isFinite)).toBe(true);
  });

  it.each([
    ['a draft inside the frame', r('10:00', '11:00'), 67.56, 63.56],
    ['a short draft keeps 28 px', r('10:00', '10:05'), 67.56, MIN_CARD_PX],
    ['a draft at the bottom is not pushed up', r('17:45', '18:00'), 591.11, MIN_CARD_PX],
    ['an unreadable draft sits at the top', { startMinute: Number.NaN, endMinute: Number.NaN }, 0, MIN_CARD_PX],
  ])('rangeBox: %s', (_name, range, top, height) => {
    const box = rangeBox(range, FRAME);
    expect(box.top).toBeCloseTo(top, 2);
    expect(box.height).toBeCloseTo(height, 2);
  });
});

describe('timeFrame', () => {
  const shown = (frame: TimeFrame) => `${frame.startHour}-${frame.endHour} ${frame.span} ${frame.height}`;
  it.each([
    ['nothing at all', [], [], '9-18 540 608'],
    ['a session from 07:10 to 07:40', [{ startMinute: 430, wallMinutes: 30 }], [], '7-17 600 676'],
    ['a 20:00-23:00 schedule alone', [], [{ startMinutes: 1200, endMinutes: 1380 }], '15-24 540 608'],
    ['a session ending at 23:30', [{ startMinute: 1350, wallMinutes: 60 }], [], '9-24 900 1013'],
    ['the widest of several schedule windows, days without one ignored', [], [{ startMinutes: 480, endMinutes: 960 }, null, { startMinutes: 600, endMinutes: 1140 }], '8-19 660 743'],
    ['a schedule of 10:00-12:00 still shows nine hours', [], [{ startMinutes: 600, endMinutes: 720 }], '10-19 540 608'],
    ['a session after midnight of the day before never starts before 00:00', [{ startMinute: -90, wallMinutes: 120 }], [], '0-17 1020 1148'],
    ['a late session never starts after 23:00', [{ startMinute: 1435, wallMinutes: 30 }], [{ startMinutes: 1410, endMinutes: 1440 }], '15-24 540 608'],
    ['unreadable occupancies and windows count as absent', [{ startMinute: Number.NaN, wallMinutes: 30 }, { startMinute: 600, wallMinutes: Number.NaN }], [{ startMinutes: Number.NaN, endMinutes: 600 }], '9-18 540 608'],
  ])('%s', (_name, occupancies, windows, expected) => {
    expect(shown(timeFrame(occupancies, windows))).toBe(expected);
  });
});

describe('time bar', () => {
  it.each([
    ['two hours either side in whole hours', r('10:15', '12:00'), '08:00-14:00', 360],
    ['a short range grows to six hours, earlier first', r('10:00', '10:15'), '07:00-13:00', 360],
    ['a long range keeps its margins', r('08:00', '16:00'), '06:00-18:00', 720],
    ['at midnight the end grows instead', r('00:30', '01:00'), '00:00-06:00', 360],
    ['near the day end the start grows', r('23:00', '23:30'), '18:00-24:00', 360],
  ])('timeBarWindow: %s', (_name, range, expected, length) => {
    const window = timeBarWindow(range);
    expect(text(window)).toBe(expected);
    expect(window.endMinute - window.startMinute).toBe(length);
  });

  const window = r('07:00', '13:00');
  it.each([
    ['start snaps', 'start', r('10:00', '11:00'), hm('09:38'), '09:45-11:00'],
    ['start keeps 15 minutes', 'start', r('10:00', '11:00'), hm('11:30'), '10:45-11:00'],
    ['start stays in the window', 'start', r('10:00', '11:00'), hm('05:00'), '07:00-11:00'],
    ['end snaps', 'end', r('10:00', '11:00'), hm('11:55'), '10:00-12:00'],
    ['end keeps 15 minutes', 'end', r('10:00', '11:00'), hm('09:00'), '10:00-10:15'],
    ['end stays in the window', 'end', r('10:00', '11:00'), hm('15:00'), '10:00-13:00'],
    ['move keeps the length', 'move', r('10:00', '11:30'), hm('08:20'), '08:15-09:45'],
    ['move stays in the window at the end', 'move', r('10:00', '11:30'), hm('12:40'), '11:30-13:00'],
    ['move stays in the window at the start', 'move', r('10:00', '11:30'), hm('06:00'), '07:00-08:30'],
    ['an unreadable minute changes nothing', 'move', r('10:00', '11:30'), Number.NaN, '10:00-11:30'],
  ] as const)('timeBarRange: %s', (_name, edge, range, minute, expected) => {
    expect(text(timeBarRange(range, edge, minute, window))).toBe(expected);
  });
});
