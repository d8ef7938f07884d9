// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { minuteToIso, type MinuteRange, type TimeFrame } from '../planGeometry';
import { PLANNED_ALREADY, cancel, createTravelled, move, press, release, type DragKind, type Gesture, type GestureContext, type GestureEffect, type GestureItem } from './planGesture';

process.env.TZ = 'UTC';
const DAY = '2026-05-07';
const FRAME: TimeFrame = { startHour: 9, endHour: 18, span: 540, height: 608 };
const PPM = FRAME.height / FRAME.span;
const m = (hhmm: string) => {
  const [h, mm] = hhmm.split(':').map(Number);
  return h! * 60 + mm!;
};
const yAt = (hhmm: string) => (m(hhmm) - 540) * PPM;
const item = (id: string, from: string, to: string, locked = false): GestureItem => ({
  id,
  range: { startMinute: m(from), endMinute: m(to) },
  startTime: minuteToIso(DAY, m(from)),
  endTime: minuteToIso(DAY, m(to)),
  locked,
});
const range = (from: string, to: string): MinuteRange => ({ startMinute: m(from), endMinute: m(to) });

type Step =
  | ['press', number, 'layer' | [string, DragKind], number?]
  | ['move', number]
  | ['release', number]
  | ['cancel'];

interface Run {
  gesture: Gesture | null;
  effect: GestureEffect | null;
  ranges: MinuteRange[];
}

function run(items: GestureItem[], steps: Step[]): Run {
  const context: GestureContext = { day: DAY, frame: FRAME, items };
  let gesture: Gesture | null = null;
  let effect: GestureEffect | null = null;
  const ranges: MinuteRange[] = [];
  for (const step of steps) {
    if (step[0] === 'press') {
      const [, y, on, button] = step;
      const target = on === 'layer' ? ({ on: 'layer' } as const) : ({ on: 'card', item: items.find((i) => i.id === on[0])!, kind: on[1] } as const);
      gesture = press(gesture, { pointerId: 1, y, button }, target);
    } else if (step[0] === 'move') {
      gesture = move(gesture, { pointerId: 1, y: step[1] }, context);
      if (gesture?.type === 'drag') ranges.push(gesture.range);
    } else if (step[0] === 'release') {
      const ended = release(gesture, { pointerId: 1, y: step[1] }, context);
      gesture = ended.gesture;
      effect = ended.effect;
    } else {
      gesture = cancel(gesture, { pointerId: 1 });
    }
  }
  return { gesture, effect, ranges };
}

const commit = (id: string, from: string, to: string): GestureEffect => ({
  type: 'commit',
  itemId: id,
  range: range(from, to),
  startIso: minuteToIso(DAY, m(from)),
  endIso: minuteToIso(DAY, m(to)),
});

describe('plan gestures on a 09:00-18:00 frame', () => {
  const task = item('t1', '10:00', '11:00');
  const next = item('t2', '11:30', '12:30');
  const feed = item('cal', '14:00', '15:00', true);

  it.each<{ name: string; items: GestureItem[]; steps: Step[]; effect: GestureEffect | null; last?: MinuteRange }>([
    {
      name: 'press and release 3 px apart on an empty 10:05 creates 10:00-11:00',
      items: [],
      steps: [['press', yAt('10:05'), 'layer'], ['move', yAt('10:05') + 3], ['release', yAt('10:05') + 3]],
      effect: { type: 'create', range: range('10:00', '11:00') },
    },
    {
      name: 'a drag down from 10:05 to 11:20 creates 10:00-11:30',
      items: [],
      steps: [['press', yAt('10:05'), 'layer'], ['move', yAt('10:40')], ['release', yAt('11:20')]],
      effect: { type: 'create', range: range('10:00', '11:30') },
    },
    {
      name: 'a create over a planned time is refused',
      items: [task, item('t3', '11:00', '12:00')],
      steps: [['press', yAt('10:20'), 'layer'], ['release', yAt('10:20') + 1]],
      effect: { type: 'say', text: PLANNED_ALREADY },
    },
    {
      name: 'press and release 3 px apart on the task opens its editor',
      items: [task],
      steps: [['press', yAt('10:05'), ['t1', 'move']], ['move', yAt('10:05') + 3], ['release', yAt('10:05') + 3]],
      effect: { type: 'open', itemId: 't1' },
    },
    {
      name: 'a 2 px drag opens the editor',
      items: [task],
      steps: [['press', yAt('10:30'), ['t1', 'move']], ['move', yAt('10:30') + 2], ['release', yAt('10:30') + 2]],
      effect: { type: 'open', itemId: 't1' },
    },
    {
      name: 'a 10 px drag moves a quarter hour',
      items: [task, next],
      steps: [['press', yAt('10:30'), ['t1', 'move']], ['move', yAt('10:30') + 10], ['release', yAt('10:30') + 10]],
      effect: commit('t1', '10:15', '11:15'),
      last: range('10:15', '11:15'),
    },
    {
      name: 'a drag that comes back where it started commits nothing',
      items: [task],
      steps: [['press', yAt('10:30'), ['t1', 'move']], ['move', yAt('10:30') + 40], ['move', yAt('10:30') + 2], ['release', yAt('10:30') + 2]],
      effect: null,
      last: range('10:00', '11:00'),
    },
    {
      name: 'a move held far past the lane stays inside the frame',
      items: [task],
      steps: [['press', yAt('10:30'), ['t1', 'move']], ['move', 5000], ['release', 5000]],
      effect: commit('t1', '17:00', '18:00'),
    },
    {
      name: 'a move onto the next task lands in the nearest gap',
      items: [task, next],
      steps: [['press', yAt('10:30'), ['t1', 'move']], ['release', yAt('11:30')]],
      effect: commit('t1', '10:30', '11:30'),
    },
    {
      name: 'a resize of the bottom edge into the next task stops at its start however far it goes',
      items: [task, next],
      steps: [['press', yAt('10:58'), ['t1', 'resize-end']], ['move', yAt('11:45')], ['move', yAt('16:00')], ['release', 5000]],
      effect: commit('t1', '10:00', '11:30'),
      last: range('10:00', '11:30'),
    },
    {
      name: 'a resize of the top edge stops at the task before it',
      items: [task, next],
      steps: [['press', yAt('11:32'), ['t2', 'resize-start']], ['release', yAt('09:00')]],
      effect: commit('t2', '11:00', '12:30'),
    },
    {
      name: 'a resize that would start inside another task keeps the last valid range',
      items: [task, item('t4', '10:30', '11:30')],
      steps: [['press', yAt('11:28'), ['t4', 'resize-end']], ['move', yAt('12:00')], ['release', yAt('12:30')]],
      effect: null,
      last: range('10:30', '11:30'),
    },
    {
      name: 'a calendar item never moves, even when pressed on its edge',
      items: [task, feed],
      steps: [['press', yAt('14:58'), ['cal', 'resize-end']], ['move', yAt('16:00')], ['release', yAt('16:00')]],
      effect: null,
      last: range('14:00', '15:00'),
    },
    {
      name: 'a click on a calendar item opens its note',
      items: [feed],
      steps: [['press', yAt('14:30'), ['cal', 'move']], ['release', yAt('14:30')]],
      effect: { type: 'open', itemId: 'cal' },
    },
    {
      name: 'a cancelled drag writes nothing',
      items: [task],
      steps: [['press', yAt('10:30'), ['t1', 'move']], ['move', yAt('13:00')], ['cancel'], ['release', yAt('13:00')]],
      effect: null,
    },
    {
      name: 'a cancelled create writes nothing',
      items: [],
      steps: [['press', yAt('10:30'), 'layer'], ['move', yAt('13:00')], ['cancel'], ['release', yAt('13:00')]],
      effect: null,
    },
    {
      name: 'a secondary button starts nothing',
      items: [],
      steps: [['press', yAt('10:30'), 'layer', 2], ['release', yAt('10:30')]],
      effect: null,
    },
  ])('$name', ({ items, steps, effect, last }) => {
    const result = run(items, steps);
    expect(result.gesture).toBeNull();
    expect(result.effect).toEqual(effect);
    if (last) expect(result.ranges.at(-1)).toEqual(last);
  });

  it('sets moved from 4 px and keeps it; the draft shows from 4 px', () => {
    const context: GestureContext = { day: DAY, frame: FRAME, items: [task] };
    let gesture = press(null, { pointerId: 1, y: 100 }, { on: 'card', item: task, kind: 'move' });
    gesture = move(gesture, { pointerId: 1, y: 103 }, context);
    expect(gesture).toMatchObject({ moved: false });
    gesture = move(gesture, { pointerId: 1, y: 104 }, context);
    expect(gesture).toMatchObject({ moved: true });
    gesture = move(gesture, { pointerId: 1, y: 100 }, context);
    expect(gesture).toMatchObject({ moved: true });

    let create = press(null, { pointerId: 1, y: 100 }, { on: 'layer' });
    expect(createTravelled(move(create, { pointerId: 1, y: 103 }, context))).toBe(false);
    create = move(create, { pointerId: 1, y: 104 }, context);
    expect(createTravelled(create)).toBe(true);
  });

  it('ignores a second pointer while one gesture runs', () => {
    const context: GestureContext = { day: DAY, frame: FRAME, items: [task] };
    const first = press(null, { pointerId: 1, y: 100 }, { on: 'layer' });
    expect(press(first, { pointerId: 2, y: 300 }, { on: 'card', item: task, kind: 'move' })).toBe(first);
    expect(move(first, { pointerId: 2, y: 300 }, context)).toBe(first);
    expect(release(first, { pointerId: 2, y: 300 }, context)).toEqual({ gesture: first, effect: null });
  });

  it('ends a drag of an item that has gone with no effect', () => {
    const gesture = press(null, { pointerId: 1, y: 100 }, { on: 'card', item: task, kind: 'move' });
    expect(release(gesture, { pointerId: 1, y: 200 }, { day: DAY, frame: FRAME, items: [] })).toEqual({ gesture: null, effect: null });
  });
});
