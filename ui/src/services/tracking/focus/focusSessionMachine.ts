// One focus session: blocks of focus and breaks cut out of a running work entry, advanced by the
// session clock's live seconds. Pure: every action answers the next state.

import type { FocusTemplate } from './focusPresets';

export type FocusSessionState = 'idle' | 'work' | 'work_complete' | 'break' | 'break_complete';

export interface FocusMachine {
  templateId: string;
  /** Seconds, or null when the template has none. */
  plannedWorkDuration: number | null;
  plannedBreakDuration: number | null;
  sessionState: FocusSessionState;
  blockNumber: number;
  workElapsed: number;
  breakElapsed: number;
  breakExtension: number;
  clockSeconds: number;
  completedAt: number | null;
  entryId: string | null;
}

export interface FocusClock {
  /** Whole wall-clock seconds since the running entry began. */
  seconds: number;
  entryId: string | null;
  tracking: boolean;
  /** max(1, the developer timer speed). */
  speed: number;
  now: string;
}

/** A finished block turns into its break this long after reaching 0; a finished break into work. */
const WORK_TO_BREAK_DELAY_S = 1;
const BREAK_TO_WORK_DELAY_S = 5;

const planned = (minutes: number | null) => (minutes === null || minutes === 0 || !Number.isFinite(minutes) ? null : minutes * 60);

export const isOnBreak = (state: FocusSessionState) => state === 'break' || state === 'break_complete';

export function freshMachine(template: FocusTemplate, clock?: Pick<FocusClock, 'seconds' | 'entryId'>): FocusMachine {
  return {
    templateId: template.id,
    plannedWorkDuration: planned(template.workDuration),
    plannedBreakDuration: planned(template.breakDuration),
    sessionState: 'idle',
    blockNumber: 1,
    workElapsed: 0,
    breakElapsed: 0,
    breakExtension: 0,
    clockSeconds: clock?.seconds ?? 0,
    completedAt: null,
    entryId: clock?.entryId ?? null,
  };
}

export function phaseCountdown(m: FocusMachine): number | null {
  if (isOnBreak(m.sessionState)) {
    return m.plannedBreakDuration === null ? null : Math.max(0, m.plannedBreakDuration + m.breakExtension - m.breakElapsed);
  }
  return m.plannedWorkDuration === null ? null : Math.max(0, m.plannedWorkDuration - m.workElapsed);
}

function derive(m: FocusMachine): FocusMachine {
  if (m.sessionState === 'idle') return m;
  const countdown = phaseCountdown(m);
  const done = countdown === 0;
  const completedAt = done ? (m.completedAt ?? m.clockSeconds) : null;
  const sessionState: FocusSessionState = isOnBreak(m.sessionState) ? (done ? 'break_complete' : 'break') : done ? 'work_complete' : 'work';
  return { ...m, completedAt, sessionState };
}

function enterBreak(m: FocusMachine): FocusMachine {
  if (m.sessionState === 'idle' || isOnBreak(m.sessionState) || m.plannedBreakDuration === null) return m;
  return { ...m, breakElapsed: 0, breakExtension: 0, completedAt: null, sessionState: 'break' };
}

function backToWork(m: FocusMachine): FocusMachine {
  // A break taken before the block was done resumes the same block.
  const blockDone = m.plannedWorkDuration !== null && m.workElapsed >= m.plannedWorkDuration;
  return {
    ...m,
    workElapsed: blockDone ? 0 : m.workElapsed,
    blockNumber: blockDone ? m.blockNumber + 1 : m.blockNumber,
    breakElapsed: 0,
    breakExtension: 0,
    completedAt: null,
    sessionState: 'work',
  };
}

function advance(m: FocusMachine, clock: FocusClock): FocusMachine {
  if (!clock.tracking || m.sessionState === 'idle' || clock.entryId !== m.entryId || !(clock.seconds > m.clockSeconds)) return m;
  const delta = (clock.seconds - m.clockSeconds) * clock.speed;
  const onBreak = isOnBreak(m.sessionState);
  let next: FocusMachine = {
    ...m,
    breakElapsed: onBreak ? m.breakElapsed + delta : m.breakElapsed,
    workElapsed: onBreak ? m.workElapsed : m.workElapsed + delta,
    clockSeconds: clock.seconds,
  };
  if (m.completedAt !== null) {
    if (onBreak && clock.seconds >= m.completedAt + BREAK_TO_WORK_DELAY_S) next = backToWork(next);
    else if (!onBreak && clock.seconds >= m.completedAt + WORK_TO_BREAK_DELAY_S) next = enterBreak(next);
  }
  return derive(next);
}

const actsOn = (m: FocusMachine, clock: FocusClock) => clock.tracking && clock.entryId === m.entryId && m.sessionState !== 'idle';

export const FocusSessionMachine = {
  fresh: freshMachine,

  start(m: FocusMachine, clock: FocusClock, template: FocusTemplate): FocusMachine {
    if (!clock.tracking) return m;
    return derive({ ...freshMachine(template, clock), sessionState: 'work' });
  },

  stop(m: FocusMachine): FocusMachine {
    return { ...m, sessionState: 'idle', completedAt: null };
  },

  configure(m: FocusMachine, template: FocusTemplate, resetExtension = false): FocusMachine {
    if (m.sessionState === 'idle') return freshMachine(template);
    const plannedBreakDuration = planned(template.breakDuration);
    const breakExtension = resetExtension || plannedBreakDuration !== m.plannedBreakDuration ? 0 : m.breakExtension;
    return derive({ ...m, templateId: template.id, plannedWorkDuration: planned(template.workDuration), plannedBreakDuration, breakExtension });
  },

  tick: advance,

  startBreak(m: FocusMachine, clock: FocusClock): FocusMachine {
    if (!actsOn(m, clock)) return m;
    return derive(enterBreak(advance(m, clock)));
  },

  skipBreak(m: FocusMachine, clock: FocusClock): FocusMachine {
    if (!actsOn(m, clock)) return m;
    const advanced = advance(m, clock);
    return isOnBreak(advanced.sessionState) ? derive(backToWork(advanced)) : advanced;
  },

  extendBreak(m: FocusMachine, clock: FocusClock, minutes: unknown = 10): FocusMachine {
    if (!actsOn(m, clock)) return m;
    const advanced = advance(m, clock);
    if (!isOnBreak(advanced.sessionState) || typeof minutes !== 'number' || !Number.isFinite(minutes) || minutes <= 0) return advanced;
    const over = advanced.breakElapsed - (advanced.plannedBreakDuration ?? 0);
    return derive({
      ...advanced,
      breakExtension: Math.max(over, advanced.breakExtension) + Math.round(minutes * 60),
      completedAt: null,
      sessionState: 'break',
    });
  },
} as const;

/**
 * Would applying this template end the current phase at once? Then the popup asks first.
 * The break's extension counts only while on the same planned break and extensions are not ignored.
 */
export function templateChangeNeedsConfirmation(m: FocusMachine, template: FocusTemplate, ignoreExtensions: boolean): boolean {
  if (m.sessionState === 'idle') return false;
  const onBreak = isOnBreak(m.sessionState);
  const minutes = onBreak ? template.breakDuration : template.workDuration;
  if (minutes === null || minutes === undefined || !Number.isFinite(minutes)) return false;
  const elapsed = onBreak ? m.breakElapsed : m.workElapsed;
  const extension = onBreak && !ignoreExtensions && minutes * 60 === m.plannedBreakDuration ? m.breakExtension : 0;
  return elapsed > 0 && minutes * 60 + extension <= elapsed;
}

export type FocusLifecycleType = 'session-start' | 'work-complete' | 'break-start' | 'break-complete' | 'session-stop';

export function focusLifecycleType(previous: FocusSessionState, next: FocusSessionState): FocusLifecycleType | null {
  if (previous === next) return null;
  if (previous === 'idle' && next === 'work') return 'session-start';
  if (next === 'work_complete') return 'work-complete';
  if (next === 'break') return previous === 'break_complete' ? null : 'break-start';
  if (next === 'break_complete') return 'break-complete';
  if (next === 'idle') return 'session-stop';
  return null;
}
