import { describe, expect, it } from 'vitest';
import {
  clickPasses,
  foldOffset,
  goalText,
  hiddenParts,
  lightingSchedule,
  partOf,
  pointerPlacement,
  popupScale,
  stageAfterClick,
  stageAfterGotIt,
  tagGoal,
  tagPlacement,
  type PopupPart,
  type Stage,
} from './timerRules';

const PARTS: PopupPart[] = ['tp-project', 'tp-picker', 'tp-picker-list', 'tp-home', 'tp-total', 'tp-template', 'tp-presets', 'tp-capsule-view', 'tp-inline-duration', 'tp-confirm', 'tp-core', 'tp-session', 'tp-dial', 'tp-control-slot'];

// The first stage at which each part takes clicks; never for the session, the dial and the bare slot.
const OPENS_AT: Record<PopupPart, Stage | null> = {
  'tp-project': 0,
  'tp-picker': 0,
  'tp-picker-list': 0,
  'tp-home': 0,
  'tp-total': 1,
  'tp-template': 2,
  'tp-presets': 2,
  'tp-capsule-view': 3,
  'tp-inline-duration': 3,
  'tp-confirm': 3,
  'tp-core': 4,
  'tp-session': null,
  'tp-dial': null,
  'tp-control-slot': null,
};

const quiet = { lighting: false, otherRunning: false, practiceRunning: false };

describe('the timer lesson’s click filter', () => {
  const cases = ([0, 1, 2, 3, 4] as Stage[]).flatMap((stage) => PARTS.map((part) => [stage, part] as const));
  it.each(cases)('stage %s × %s', (stage, part) => {
    const opens = OPENS_AT[part];
    expect(clickPasses({ stage, ...quiet }, part)).toBe(opens !== null && stage >= opens);
  });

  it('stops a click outside every marked part', () => {
    expect(clickPasses({ stage: 4, ...quiet }, null)).toBe(false);
  });

  it.each([
    ['lighting', { lighting: true }, 'tp-core', false],
    ['another session running', { otherRunning: true }, 'tp-project', false],
    ['the practice running: the project is fixed', { practiceRunning: true }, 'tp-picker-list', false],
    ['the practice running: the candle stops it', { practiceRunning: true }, 'tp-core', true],
    ['the practice running: the session takes clicks', { practiceRunning: true }, 'tp-session', true],
  ] as const)('while %s', (_name, state, part, passes) => {
    expect(clickPasses({ stage: 4, ...quiet, ...state }, part)).toBe(passes);
  });

  it('takes the innermost marked part of a click', () => {
    expect(partOf(['tp-picker-list', 'tp-picker'])).toBe('tp-picker-list');
    expect(partOf(['tp-inline-duration', 'tp-control-slot', 'tp-capsule-view', 'tp-focus-controls'])).toBe('tp-inline-duration');
    expect(partOf(['tp-control-slot', 'tp-presets', 'tp-focus-controls'])).toBe('tp-presets');
    expect(partOf(['tp-focus-controls'])).toBeNull();
  });

  it.each([
    [0, ['tp-total', 'tp-template', 'tp-control-slot', 'tp-session', 'tp-dial'], false],
    [1, ['tp-template', 'tp-control-slot', 'tp-session', 'tp-dial'], false],
    [2, ['tp-session', 'tp-dial', 'tp-control-slot'], false],
    [2, ['tp-session', 'tp-dial'], true],
    [3, ['tp-session', 'tp-dial'], false],
    [4, [], false],
  ] as const)('stage %s fades %j (presets open: %s)', (stage, parts, presetsOpen) => {
    expect(hiddenParts(stage, presetsOpen).sort()).toEqual([...parts].sort());
  });
});

describe('the timer lesson’s forward moves', () => {
  const preset = 'Pomodoro, 25 minutes focus, 5 minutes break';
  it.each([
    ['a project picked', 0, { part: 'tp-picker-list', onButton: true, label: null }, 1],
    ['a project picked later', 3, { part: 'tp-picker-list', onButton: true, label: null }, 3],
    ['the picker opened', 0, { part: 'tp-project', onButton: true, label: null }, 0],
    ['the total at stage 1', 1, { part: 'tp-total', onButton: false, label: null }, 2],
    ['the total at stage 3', 3, { part: 'tp-total', onButton: false, label: null }, 3],
    ['a preset', 2, { part: 'tp-presets', onButton: true, label: preset }, 3],
    ['a preset at stage 4', 4, { part: 'tp-presets', onButton: true, label: preset }, 4],
    ['a button without a preset’s label', 2, { part: 'tp-presets', onButton: true, label: 'Presets' }, 2],
    ['a duration editor button', 3, { part: 'tp-inline-duration', onButton: true, label: 'Increase focus' }, 4],
    ['the confirm button', 3, { part: 'tp-confirm', onButton: true, label: null }, 4],
    ['a capsule opened', 3, { part: 'tp-capsule-view', onButton: true, label: 'Adjust focus duration' }, 3],
  ] as const)('%s', (_name, stage, click, after) => {
    expect(stageAfterClick(stage, click)).toBe(after);
  });

  it.each([
    [0, 0],
    [1, 2],
    [2, 2],
    [3, 4],
    [4, 4],
  ] as const)('"Got it" at stage %s leads to %s', (stage, after) => {
    expect(stageAfterGotIt(stage)).toBe(after);
  });
});

describe('the timer lesson’s placement and timings', () => {
  it.each([
    [{ width: 900, height: 700 }, 1],
    [{ width: 300, height: 700 }, 0.824],
    [{ width: 900, height: 400 }, 0.647],
    [{ width: 100, height: 100 }, 0.6],
    [{ width: 0, height: 0 }, 0.6],
  ])('scales the popup in a %j stage to %s', (stage, scale) => {
    expect(popupScale(stage)).toBe(scale);
  });

  it('flips the pointer’s label when less than 240 px remain to its right', () => {
    expect(pointerPlacement({ left: 100, top: 40, width: 200, height: 40 }, 800)).toEqual({ x: 200, y: 60, flipped: false });
    expect(pointerPlacement({ left: 500, top: 40, width: 200, height: 40 }, 800)).toMatchObject({ x: 600, flipped: true });
  });

  it('sets the tag right of the popup when a card fits, else left, never within 62 px of its foot', () => {
    const popup = { left: 100, top: 0, width: 364, height: 606 };
    const anchor = { left: 120, top: 100, width: 200, height: 40 };
    expect(tagPlacement(anchor, popup, 100 + 364 + 18 + 236 + 16)).toMatchObject({ side: 'right', left: 482, top: 120 });
    expect(tagPlacement(anchor, popup, 100 + 364 + 18 + 236 + 15)).toMatchObject({ side: 'left', left: 100 - 18 - 236 });
    expect(tagPlacement({ ...anchor, top: 590 }, popup, 2000).top).toBe(606 - 62);
  });

  it('folds to the widget’s candle, or to the corner point without one', () => {
    const popup = { left: 200, top: 0, width: 364, height: 606 };
    expect(foldOffset(popup, { left: 40, top: 500, width: 52, height: 60 }, { left: 0, top: 0, width: 800, height: 660 })).toEqual({ x: 66 - 382, y: 530 - 303 });
    expect(foldOffset(popup, null, { left: 0, top: 0, width: 800, height: 660 })).toEqual({ x: 104 - 382, y: 574 - 303 });
  });

  it('lights in 2.7 s, or 1.6 s under reduced motion, and clears 1.5 s after moving on', () => {
    expect(lightingSchedule(false)).toEqual([
      { at: 800, event: 'fold' },
      { at: 1350, event: 'land' },
      { at: 1400, event: 'burst-end' },
      { at: 2700, event: 'next' },
      { at: 4200, event: 'clear' },
    ]);
    expect(lightingSchedule(true)).toEqual([
      { at: 0, event: 'land' },
      { at: 1600, event: 'next' },
      { at: 3100, event: 'clear' },
    ]);
  });

  it('names the goal whole, or with one decimal', () => {
    expect(goalText(8)).toBe('Your total today, against your 8-hour goal. Every minute you track adds up here.');
    expect(goalText(7.5)).toBe('Your total today, against your 7.5-hour goal. Every minute you track adds up here.');
    expect(tagGoal(null, 6)).toBe(6);
    expect(tagGoal(Number.NaN, undefined)).toBe(8);
  });
});
