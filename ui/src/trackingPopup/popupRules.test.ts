import { describe, expect, it } from 'vitest';
import { project } from '../test/trackingHarness';
import type { TimeEntry } from '../services/localDb';
import { placeHint } from './hintPlacement';
import { formatCountdown, formatDuration } from './popupFormat';
import { projectTotalsFromEntries, projectTotalsKey } from './popupProjectTotals';
import {
  candleStage,
  currentProjectOf,
  dayRingParts,
  discardTooltip,
  focusCycleArcs,
  goalHoursOf,
  popupLooks,
  popupProjectItems,
  sizeChangeSteps,
  statusText,
  type PopupLookInput,
} from './popupRules';
import { startsDrag } from './usePopupWindow';

describe('popup texts', () => {
  it.each([
    [0, false, '0m'],
    [45 * 60 + 59, false, '45m'],
    [3900, false, '1h 5m'],
    [3907, true, '1h 5m 07s'],
    [7, true, '0m 07s'],
    [-5, true, '0m 00s'],
    [Number.NaN, false, '0m'],
  ])('%s s (seconds %s) reads %s', (seconds, withSeconds, text) => {
    expect(formatDuration(seconds, withSeconds)).toBe(text);
  });

  it.each([
    [null, '--:--'],
    [59, '00:59'],
    [50 * 60, '50:00'],
    [3600 + 65, '1:01:05'],
  ])('countdown %s reads %s', (seconds, text) => {
    expect(formatCountdown(seconds)).toBe(text);
  });

  it('the Discard tooltip follows resume_after_idle, true by default', () => {
    expect(discardTooltip(undefined)).toBe('Drops it from today. The timer keeps going.');
    expect(discardTooltip(true)).toBe('Drops it from today. The timer keeps going.');
    expect(discardTooltip(false)).toBe('Drops it from today and stops the timer.');
  });
});

describe('projects in the popup', () => {
  const projects = [project('a'), project('done', 'completed'), project('old', 'archived'), project('b', 'active', 'Beta')];

  it('leaves out archived and completed projects, with today time 0 when absent', () => {
    expect(popupProjectItems(projects, { b: 90 })).toEqual([
      { value: 'a', label: 'a', color: '#C77D4C', timeToday: 0 },
      { value: 'b', label: 'Beta', color: '#C77D4C', timeToday: 90 },
    ]);
  });

  it('the current project is the active one, else the first item, else "Select Project"', () => {
    const items = popupProjectItems(projects, {});
    expect(currentProjectOf(projects[3], items, { b: 5 })).toMatchObject({ id: 'b', name: 'Beta', timeToday: 5 });
    expect(currentProjectOf(null, items, {})).toMatchObject({ id: 'a' });
    expect(currentProjectOf(null, [], {})).toEqual({ id: null, name: 'Select Project', color: '#C77D4C', timeToday: 0 });
  });

  const entry = (id: string, projectId: string | undefined, fields: Partial<TimeEntry>): TimeEntry =>
    ({ id, project_id: projectId, is_active: false, end_time: '2026-12-16T10:00:00Z', productive_time: 0, idle_time: 0, break_time: 0, ...fields }) as TimeEntry;

  it('adds closed entries by duration, else by their parts, and gives the running one the rest of the live day', () => {
    const entries = [
      entry('1', 'a', { duration: 600, productive_time: 1 }),
      entry('2', 'a', { productive_time: 100, idle_time: 20, break_time: 30 }),
      entry('3', undefined, { duration: 250 }),
      entry('4', 'b', { duration: -40 }),
      entry('run', 'b', { is_active: true, end_time: undefined, productive_time: 5 }),
    ];
    expect(projectTotalsFromEntries(entries, { isTracking: false, runningEntryId: null, liveTotalSeconds: 0 })).toEqual({ a: 750, b: 0 });
    // closed sum 1000; the running entry gets 1300 - 1000
    expect(projectTotalsFromEntries(entries, { isTracking: true, runningEntryId: 'run', liveTotalSeconds: 1300 })).toEqual({ a: 750, b: 300 });
    // never negative, and a running entry the read did not see gets nothing
    expect(projectTotalsFromEntries(entries, { isTracking: true, runningEntryId: 'run', liveTotalSeconds: 900 }).b).toBe(0);
    expect(projectTotalsFromEntries(entries, { isTracking: true, runningEntryId: 'gone', liveTotalSeconds: 5000 }).b).toBe(0);
  });

  it('keys the figures by profile and local day', () => {
    const noon = new Date(2026, 11, 16, 12).getTime();
    expect(projectTotalsKey('u1', noon)).toBe('u1:2026-12-16');
    expect(projectTotalsKey('u1', noon + 12 * 3600_000)).toBe('u1:2026-12-17');
  });
});

describe('popup looks', () => {
  const base: PopupLookInput = { isTracking: true, focusActive: true, focusOnBreak: false, activityStatus: 'active', totalSeconds: 0, goalHours: 8 };

  it.each([
    ['not tracking', { isTracking: false, focusActive: false }, { idle: true, candleLit: false, offerAllowed: false }, 'Not tracking'],
    ['live', {}, { idle: false, onBreak: false, away: false, candleLit: true, offerAllowed: true }, 'Live session'],
    ['away', { activityStatus: 'away' as const }, { away: true, candleLit: false, offerAllowed: true }, 'Away'],
    ['idle status', { activityStatus: 'idle' as const }, { away: true, candleLit: false }, 'Away'],
    ['focus break', { focusOnBreak: true, activityStatus: 'away' as const }, { onBreak: true, away: false, candleLit: false, offerAllowed: false }, 'On a break'],
  ])('%s', (_name, change: Partial<PopupLookInput>, looks, status) => {
    const result = popupLooks({ ...base, ...change });
    expect(result).toMatchObject(looks);
    expect(statusText(result, change.isTracking ?? true)).toBe(status);
  });

  it.each([
    [8 * 3600 - 1, 8, false],
    [8 * 3600, 8, true],
    [100, 0, false],
  ])('%s s against %s h: goal reached %s', (totalSeconds, goalHours, reached) => {
    expect(popupLooks({ ...base, totalSeconds, goalHours }).goalReached).toBe(reached);
  });

  it('the goal is the context figure, else 8 hours', () => {
    expect(goalHoursOf(6)).toBe(6);
    expect(goalHoursOf(0)).toBe(0);
    expect(goalHoursOf(undefined)).toBe(8);
    expect(goalHoursOf(Number.NaN)).toBe(8);
  });

  it.each([
    [null, 0, 8, 1],
    [null, 3599, 8, 2],
    [null, 4 * 3600, 8, 7],
    [null, 8 * 3600, 8, 12],
    [null, 20 * 3600, 8, 12],
    [null, 5000, 0, 1],
    [5, 8 * 3600, 8, 5],
  ])('stage with override %s, %s s of %s h: %s', (override, total, goal, stage) => {
    expect(candleStage(override, total, goal)).toBe(stage);
  });
});

describe('the dial', () => {
  it('draws nothing without time or scale', () => {
    expect(dayRingParts({ productive: 0, idle: 0, breakTime: 0 }, 8)).toEqual([]);
    expect(dayRingParts({ productive: -50, idle: 0, breakTime: 0 }, 0)).toEqual([]);
  });

  it('one part runs from the top by its share of the goal, untouched', () => {
    expect(dayRingParts({ productive: 2 * 3600, idle: 0, breakTime: 0 }, 8)).toEqual([{ kind: 'productive', seconds: 7200, start: 0, end: 90 }]);
  });

  it('drops parts under 0.6 degrees and leaves 1.5 degree gaps where parts meet', () => {
    // 8 h scale: 1 degree = 80 s
    const parts = dayRingParts({ productive: 3600 * 2, idle: 40, breakTime: 3600 }, 8);
    expect(parts.map((p) => p.kind)).toEqual(['productive', 'break']);
    expect(parts[0]).toMatchObject({ start: 0, end: 89.25 });
    expect(parts[1].start).toBeCloseTo(90.5 + 0.75);
    expect(parts[1].end).toBeCloseTo(135.5);
  });

  it('a full ring is cut at the top too, a short part by a quarter of its length', () => {
    const parts = dayRingParts({ productive: 3000, idle: 2, breakTime: 0 }, 0);
    // scale = the sum; idle is 0.24 degrees and dropped, so one part remains whole
    expect(parts).toHaveLength(1);
    const two = dayRingParts({ productive: 300, idle: 10, breakTime: 0 }, 0);
    const idleLength = (10 / 310) * 360;
    expect(two[0].start).toBeCloseTo(0.75);
    expect(two[1].start).toBeCloseTo(360 - idleLength + Math.min(0.75, idleLength / 4));
    expect(two[1].end).toBeCloseTo(360 - Math.min(0.75, idleLength / 4));
  });

  it('splits the cycle arcs by the minutes and fills them by progress inside their insets', () => {
    const [focus, rest] = focusCycleArcs(50, 10, 0.5, 0);
    const split = -140 + (280 * 50) / 60;
    expect(focus).toMatchObject({ kind: 'focus', start: -137.6, minutes: 50 });
    expect(focus.end).toBeCloseTo(split - 2.4);
    expect(focus.fillEnd).toBeCloseTo(-137.6 + (split + 140) * 0.5);
    // the break arc is 46.7 degrees long: inset 2.4; nothing filled
    expect(rest.start).toBeCloseTo(split + 2.4);
    expect(rest.fillEnd).toBe(rest.start);
    expect(focusCycleArcs(50, 10, 1, 1)[0].fillEnd).toBeCloseTo(split - 2.4);
    // a tiny arc is inset by a fifth of its length
    const tiny = focusCycleArcs(100, 0.5, 0, 0)[1];
    expect(tiny.end - tiny.start).toBeCloseTo((280 * 0.5) / 100.5 * 0.6);
    // no minutes: the whole span is the break arc
    expect(focusCycleArcs(0, 0, 0, 0)[0].end).toBeCloseTo(-140);
  });

  it('places a hint off the candle, else at the bottom left', () => {
    const dial = { width: 248, height: 258 };
    const candle = { x: 72, y: 74, width: 103, height: 115 };
    const size = { width: 120, height: 30 };
    expect(placeHint({ x: 124, y: 60 }, size, dial, candle)).toEqual({ x: 64, y: 20 });
    // above would cover the candle: below it is
    expect(placeHint({ x: 124, y: 200 }, size, dial, candle)).toEqual({ x: 64, y: 210 });
    expect(placeHint({ x: 124, y: 130 }, { width: 248, height: 250 }, dial, candle)).toEqual({ x: 0, y: 8 });
  });
});

describe('the window', () => {
  it('grows by resizing first, shrinks by zooming first', () => {
    expect(sizeChangeSteps(1, 1.12)).toEqual(['resize', 'zoom']);
    expect(sizeChangeSteps(1, 0.9)).toEqual(['zoom', 'resize']);
    expect(sizeChangeSteps(1, 1)).toEqual([]);
  });

  it('a press on a control never drags the window', () => {
    document.body.innerHTML = `<section><div id="plain"><span id="inner"></span></div><button><span id="in-button"></span></button>
      <span role="slider" id="slider"></span><a href="#" id="link"></a><input id="field"><div data-no-drag><span id="marked"></span></div></section>`;
    const at = (id: string) => document.getElementById(id);
    expect(startsDrag(at('inner'), 0)).toBe(true);
    expect(startsDrag(at('inner'), 2)).toBe(false);
    for (const id of ['in-button', 'slider', 'link', 'field', 'marked']) expect(startsDrag(at(id), 0)).toBe(false);
  });
});
