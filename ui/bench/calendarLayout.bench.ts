// @vitest-environment node
// The calendar's planning math as the page runs it on every change of its inputs: a year of
// scheduled tasks (5,000) laid out for one day and for a week, the week's hour window, one
// overlap check against a busy day, and the project tones before and after the cache holds them.
import { bench, describe } from 'vitest';
import { addDaysToKey } from '../src/services/dateKeys';
import {
  layoutPlanItems,
  minuteToIso,
  plannedMinutesOfDay,
  resolvePlanOverlap,
  timeFrame,
  itemRange,
  itemsOfDay,
  type Occupancy,
  type PlanTimes,
} from '../src/newlook/calendar/planGeometry';
import { projectTones } from '../src/newlook/calendar/projectTones';

const OPTIONS = { warmupIterations: 20, warmupTime: 500, time: 1500 };
const FIRST_DAY = '2026-01-01';
const TASKS = 5_000;

// Tasks spread over the year's 365 days, 13 or 14 a day between 07:00 and 20:00, 15 to 90
// minutes long, some overlapping; a few cross midnight.
let seed = 7;
const random = () => ((seed = (seed * 1_103_515_245 + 12_345) % 2 ** 31) / 2 ** 31);
const tasks: PlanTimes[] = Array.from({ length: TASKS }, (_, i) => {
  const day = addDaysToKey(FIRST_DAY, i % 365);
  const start = i % 97 === 0 ? 1410 : 420 + Math.floor(random() * 52) * 15;
  const length = 15 * (1 + Math.floor(random() * 6));
  return { startTime: minuteToIso(day, start), endTime: minuteToIso(day, start + length) };
});

const DAY = '2026-06-10';
const WEEK = Array.from({ length: 7 }, (_, i) => addDaysToKey('2026-06-08', i));
const frame = timeFrame([], []);

// The week view's occupancies: 40 sessions a day and the week's planned items.
const occupancies: Occupancy[] = WEEK.flatMap((day) => [
  ...Array.from({ length: 40 }, (_, i) => ({ startMinute: 450 + i * 17, wallMinutes: 12 })),
  ...itemsOfDay(tasks, day).map((task) => {
    const range = itemRange(task, day);
    const start = Math.max(0, range.startMinute);
    return { startMinute: start, wallMinutes: Math.max(0, Math.min(1440, range.endMinute) - start) };
  }),
]);
const windows = WEEK.map((_, i) => (i < 5 ? { startMinutes: 540, endMinutes: 1020 } : null));

// 40 back-to-back 15-minute items of one day, and a move dropped onto their middle.
const busy = Array.from({ length: 40 }, (_, i) => ({ startMinute: 480 + i * 20, endMinute: 495 + i * 20 }));
const dropped = { startMinute: 870, endMinute: 930 };

let colour = 0;
const nextColour = () => `#${((colour = (colour + 7_919) % 0xffffff)).toString(16).padStart(6, '0')}`;
const projectColours = Array.from({ length: 12 }, nextColour);
projectColours.forEach((c) => projectTones(c));

describe(`a year of scheduled tasks: ${TASKS} tasks, ${occupancies.length} occupancies of a week`, () => {
  bench('layoutPlanItems, one day', () => void layoutPlanItems(tasks, DAY, frame), OPTIONS);
  bench('layoutPlanItems, a week', () => {
    for (const day of WEEK) layoutPlanItems(tasks, day, frame);
  }, OPTIONS);
  // New item objects, as after a reload of the plan: every instant parsed once more.
  bench('layoutPlanItems, a week, reloaded', () => {
    const reloaded = tasks.map((task) => ({ ...task }));
    for (const day of WEEK) layoutPlanItems(reloaded, day, frame);
  }, OPTIONS);
  bench('plannedMinutesOfDay, one day', () => void plannedMinutesOfDay(tasks, DAY), OPTIONS);
  bench('plannedMinutesOfDay, a week', () => {
    for (const day of WEEK) plannedMinutesOfDay(tasks, day);
  }, OPTIONS);
  bench('timeFrame, a week', () => void timeFrame(occupancies, windows), OPTIONS);
  bench('resolvePlanOverlap, 40 items', () => void resolvePlanOverlap('move', dropped, busy), OPTIONS);
  bench('projectTones, cold', () => void projectTones(nextColour()), OPTIONS);
  bench('projectTones, cached x12', () => {
    for (const c of projectColours) projectTones(c);
  }, OPTIONS);
});
