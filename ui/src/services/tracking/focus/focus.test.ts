// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { customFocusTemplate, defaultFocusTemplate, findFocusTemplate, focusPresets, focusTemplateOrDefault } from './focusPresets';
import { focusFigures, focusSessionInfo } from './focusFigures';
import {
  FocusSessionMachine as F,
  focusLifecycleType,
  templateChangeNeedsConfirmation,
  type FocusClock,
  type FocusMachine,
  type FocusSessionState,
} from './focusSessionMachine';
import { durationsInEffect, selectionForDurations, selectionFromProfile, templateIdInEffect, templateNameInEffect } from './focusSelection';

const deepWork = findFocusTemplate('deep-work')!;
const clock = (seconds: number, patch: Partial<FocusClock> = {}): FocusClock => ({
  seconds,
  entryId: 'e1',
  tracking: true,
  speed: 1,
  now: '2026-12-16T09:00:00.000Z',
  ...patch,
});
const started = (template = deepWork, at = 0) => F.start(F.fresh(template), clock(at), template);

/** Ticks once a second up to `to`, collecting the lifecycle types as the hook would send them. */
function runTo(m: FocusMachine, to: number, sent: string[] = [], patch: Partial<FocusClock> = {}): FocusMachine {
  let state = m;
  for (let s = state.clockSeconds + 1; s <= to; s += 1) {
    const next = F.tick(state, clock(s, patch));
    const type = focusLifecycleType(state.sessionState, next.sessionState);
    if (type) sent.push(type);
    state = next;
  }
  return state;
}

describe('focus templates', () => {
  it('offers the four presets in order with deep-work as the default', () => {
    expect(focusPresets.map((t) => t.id)).toEqual(['pomodoro', 'deep-work', 'sprint', '52-17']);
    expect(defaultFocusTemplate().id).toBe('deep-work');
    expect(focusPresets[3]).toMatchObject({ name: '52/17', workDuration: 52, breakDuration: 17, shortLabel: '52m-17m', color: '#3B82F6' });
  });

  it('finds the further templates by id and falls back to the default', () => {
    expect(findFocusTemplate('custom')).toMatchObject({ type: 'custom', workDuration: null, shortLabel: 'Freeform' });
    expect(findFocusTemplate('testing')).toMatchObject({ workDuration: 0.5, shortLabel: '30s-10s' });
    expect(findFocusTemplate('ultradian')).toMatchObject({ workDuration: 90, breakDuration: 20 });
    expect(findFocusTemplate('nope')).toBeNull();
    expect(focusTemplateOrDefault('nope').id).toBe('deep-work');
    expect(focusTemplateOrDefault(null).id).toBe('deep-work');
  });

  it('the testing template plans 30 s of work and 10 s of break', () => {
    expect(F.fresh(findFocusTemplate('testing')!)).toMatchObject({ plannedWorkDuration: 30, plannedBreakDuration: 10 });
  });
});

describe('FocusSessionMachine', () => {
  it('deep-work: 50 min + 1 s is the break; 10 min + 5 s more is block 2 at work', () => {
    const sent: string[] = [];
    let m = runTo(started(), 3000, sent);
    expect(m.sessionState).toBe('work_complete');
    m = runTo(m, 3001, sent);
    expect(m.sessionState).toBe('break');
    expect(sent).toEqual(['work-complete', 'break-start']);
    m = runTo(m, 3600, sent);
    expect(m.sessionState).toBe('break');
    m = runTo(m, 3601 + 4, sent);
    expect(m.sessionState).toBe('break_complete');
    m = runTo(m, 3606, sent);
    expect(m).toMatchObject({ sessionState: 'work', blockNumber: 2, workElapsed: 0, breakElapsed: 0 });
    expect(sent).toEqual(['work-complete', 'break-start', 'break-complete']);
  });

  it('a break at 20 min, skipped, resumes the same block at 20 min', () => {
    let m = F.startBreak(runTo(started(), 1199), clock(1200));
    expect(m).toMatchObject({ sessionState: 'break', workElapsed: 1200 });
    m = F.skipBreak(runTo(m, 1260), clock(1261));
    expect(m).toMatchObject({ sessionState: 'work', workElapsed: 1200, blockNumber: 1, breakElapsed: 0 });
    expect(F.skipBreak(m, clock(1262)).sessionState).toBe('work');
  });

  it('extending a break 2 min over its 10 by 10 min gives 12 min, ending 10 min from now', () => {
    let m = F.startBreak(runTo(started(), 600), clock(600));
    // the break's countdown hit 0 at 1200; a ticking clock would have gone back to work at 1205,
    // so jump straight to 12 min of break
    m = F.tick(m, clock(1320));
    expect(m).toMatchObject({ sessionState: 'break_complete', breakElapsed: 720 });
    m = F.extendBreak(m, clock(1320), 10);
    expect(m).toMatchObject({ sessionState: 'break', breakExtension: 720, completedAt: null });
    expect(focusFigures(m).blockCountdownSeconds).toBe(600);
    expect(F.extendBreak(m, clock(1321), -1).breakExtension).toBe(720);
    expect(F.extendBreak(m, clock(1321), 'x').breakExtension).toBe(720);
    expect(F.extendBreak(m, clock(1321)).breakExtension).toBe(1320);
  });

  it('the timer speed multiplies the seconds counted', () => {
    const m = F.tick(started(), clock(10, { speed: 60 }));
    expect(m.workElapsed).toBe(600);
  });

  it.each<[string, Partial<FocusClock>]>([
    ['not tracking', { tracking: false }],
    ['another entry', { entryId: 'e2' }],
  ])('ignores a clock %s', (_label, patch) => {
    const m = runTo(started(), 100);
    expect(F.tick(m, clock(200, patch))).toBe(m);
    expect(F.startBreak(m, clock(200, patch))).toBe(m);
    expect(F.tick(m, clock(100))).toBe(m);
  });

  it('a freeform session never completes a block', () => {
    const m = runTo(started(findFocusTemplate('custom')!), 20_000);
    expect(m).toMatchObject({ sessionState: 'work', blockNumber: 1, completedAt: null });
    expect(F.startBreak(m, clock(20_001)).sessionState).toBe('work');
  });

  it('a new entry restarts at block 1', () => {
    const sent: string[] = [];
    const m = runTo(started(), 3700, sent);
    expect(m.blockNumber).toBe(2);
    const stopped = F.stop(m);
    const restarted = F.start(stopped, clock(0, { entryId: 'e2' }), deepWork);
    expect(restarted).toMatchObject({ entryId: 'e2', blockNumber: 1, workElapsed: 0, sessionState: 'work' });
    expect([focusLifecycleType(m.sessionState, stopped.sessionState), focusLifecycleType('idle', restarted.sessionState)]).toEqual([
      'session-stop',
      'session-start',
    ]);
  });

  it('starts only while the clock is tracking', () => {
    expect(F.start(F.fresh(deepWork), clock(5, { tracking: false }), deepWork).sessionState).toBe('idle');
  });

  it('shortening focus to 20 min after 30 asks first; applied, the phase completes and the break begins 1 s later', () => {
    const m = runTo(started(), 1800);
    const short = customFocusTemplate(20, 10);
    expect(templateChangeNeedsConfirmation(m, short, true)).toBe(true);
    expect(templateChangeNeedsConfirmation(m, customFocusTemplate(31, 10), true)).toBe(false);
    const applied = F.configure(m, short, true);
    expect(applied).toMatchObject({ sessionState: 'work_complete', completedAt: 1800 });
    expect(F.tick(applied, clock(1801)).sessionState).toBe('break');
  });

  it('counts the break extension in the confirmation only on the same break and when not ignored', () => {
    let m = F.startBreak(runTo(started(), 600), clock(600));
    m = F.extendBreak(m, clock(601), 5);
    m = F.tick(m, clock(600 + 700));
    // 11 min 40 s of a 10 min break extended by 5 min
    expect(m).toMatchObject({ sessionState: 'break', breakElapsed: 700, breakExtension: 300 });
    expect(templateChangeNeedsConfirmation(m, deepWork, false)).toBe(false);
    expect(templateChangeNeedsConfirmation(m, deepWork, true)).toBe(true);
    // another planned break drops the extension, so it does not count
    expect(templateChangeNeedsConfirmation(m, customFocusTemplate(50, 11), false)).toBe(true);
    expect(templateChangeNeedsConfirmation(m, customFocusTemplate(50, 12), false)).toBe(false);
    expect(templateChangeNeedsConfirmation(F.fresh(deepWork), customFocusTemplate(1, 1), false)).toBe(false);
  });

  it('configure keeps the extension unless asked or the planned break changes', () => {
    let m = F.extendBreak(F.startBreak(runTo(started(), 60), clock(60)), clock(61), 5);
    expect(m.breakExtension).toBe(300);
    expect(F.configure(m, customFocusTemplate(40, 10)).breakExtension).toBe(300);
    expect(F.configure(m, customFocusTemplate(40, 10), true).breakExtension).toBe(0);
    m = F.configure(m, customFocusTemplate(40, 15));
    expect(m).toMatchObject({ breakExtension: 0, plannedWorkDuration: 2400, plannedBreakDuration: 900, templateId: 'custom' });
    expect(F.configure(F.stop(m), deepWork)).toMatchObject({ sessionState: 'idle', plannedWorkDuration: 3000, templateId: 'deep-work' });
  });
});

describe('lifecycle types', () => {
  it.each<[FocusSessionState, FocusSessionState, string | null]>([
    ['idle', 'work', 'session-start'],
    ['work', 'work_complete', 'work-complete'],
    ['idle', 'work_complete', 'work-complete'],
    ['work', 'break', 'break-start'],
    ['work_complete', 'break', 'break-start'],
    ['break_complete', 'break', null],
    ['break', 'break_complete', 'break-complete'],
    ['break', 'work', null],
    ['break_complete', 'idle', 'session-stop'],
    ['work', 'work', null],
  ])('%s → %s: %s', (from, to, type) => {
    expect(focusLifecycleType(from, to)).toBe(type);
  });
});

describe('figures and published info', () => {
  it('reads progress of the current phase and the break as edited', () => {
    let m = runTo(started(), 1500);
    expect(focusFigures(m)).toMatchObject({ isActive: true, focusProgress: 0.5, progress: 0.5, blockCountdownSeconds: 1500, breakEditMinutes: 10 });
    m = F.extendBreak(runTo(F.startBreak(m, clock(1500)), 1800), clock(1800), 10);
    expect(focusFigures(m)).toMatchObject({ breakProgress: 300 / 1200, progress: 300 / 1200, breakEditMinutes: 20, totalSessionSeconds: 1800 });
    const info = focusSessionInfo(m, deepWork, deepWork.color, 9000);
    expect(info).toMatchObject({ templateId: 'deep-work', workDurationSeconds: 3000, breakDurationSeconds: 1200, totalSeconds: 9000, sessionState: 'break', isActive: true });
    expect(focusFigures(runTo(started(findFocusTemplate('custom')!), 100))).toMatchObject({ focusProgress: 0, blockCountdownSeconds: null, breakEditMinutes: null });
  });
});

describe('template choice', () => {
  it('durations, id and name in effect', () => {
    expect(durationsInEffect({ presetIndex: 2, custom: null })).toEqual({ workMinutes: 15, breakMinutes: 3 });
    expect(templateIdInEffect({ presetIndex: 2, custom: null })).toBe('sprint');
    expect(templateIdInEffect({ presetIndex: 2, custom: { workMinutes: 25, breakMinutes: 5 } })).toBe('custom');
    expect(templateNameInEffect({ presetIndex: 2, custom: { workMinutes: 25, breakMinutes: 5 } })).toBe('Pomodoro');
    expect(templateNameInEffect({ presetIndex: 2, custom: { workMinutes: 40, breakMinutes: 5 } })).toBe('Custom focus');
  });

  it.each([
    [{ default_template_id: 'sprint' }, { presetIndex: 2, custom: null }],
    [{ default_template_id: 'custom', focus_duration_minutes: 0, break_interval_minutes: null }, { presetIndex: 0, custom: { workMinutes: 50, breakMinutes: 10 } }],
    [{ default_template_id: 'custom', focus_duration_minutes: 300, break_interval_minutes: 0.5 }, { presetIndex: 0, custom: { workMinutes: 120, breakMinutes: 1 } }],
    [{ default_template_id: 'custom', focus_duration_minutes: 2, break_interval_minutes: 90 }, { presetIndex: 0, custom: { workMinutes: 5, breakMinutes: 60 } }],
    [{ default_template_id: 'ultradian' }, null],
    [{}, null],
  ])('profile %o selects %o', (profile, selection) => {
    expect(selectionFromProfile(profile)).toEqual(selection);
  });

  it('a preset\'s minutes select that preset; others stay custom', () => {
    expect(selectionForDurations({ presetIndex: 1, custom: null }, { workMinutes: 52, breakMinutes: 17 })).toEqual({ presetIndex: 3, custom: null });
    expect(selectionForDurations({ presetIndex: 1, custom: null }, { workMinutes: 45, breakMinutes: 15 })).toEqual({
      presetIndex: 1,
      custom: { workMinutes: 45, breakMinutes: 15 },
    });
  });
});
