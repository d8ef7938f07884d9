// What the popup, the coach and the live snapshot read off a focus session.

import type { FocusSessionInfo } from '../../debug/DebugProvider';
import type { FocusTemplate } from './focusPresets';
import { isOnBreak, phaseCountdown, type FocusMachine } from './focusSessionMachine';

export interface FocusFigures {
  isActive: boolean;
  totalSessionSeconds: number;
  blockCountdownSeconds: number | null;
  focusProgress: number;
  breakProgress: number;
  progress: number;
  breakEditMinutes: number | null;
}

const clamp01 = (value: number) => (Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 0);

export function focusFigures(m: FocusMachine): FocusFigures {
  const focusProgress = m.plannedWorkDuration === null ? 0 : clamp01(m.workElapsed / m.plannedWorkDuration);
  const breakLength = m.plannedBreakDuration === null ? null : m.plannedBreakDuration + m.breakExtension;
  const breakProgress = breakLength === null ? 0 : clamp01(m.breakElapsed / breakLength);
  return {
    isActive: m.sessionState !== 'idle',
    totalSessionSeconds: m.clockSeconds,
    blockCountdownSeconds: phaseCountdown(m),
    focusProgress,
    breakProgress,
    progress: isOnBreak(m.sessionState) ? breakProgress : focusProgress,
    breakEditMinutes: breakLength === null ? null : breakLength / 60,
  };
}

/** The current template with its minutes as the machine plans them. */
export function templateAsPlanned(template: FocusTemplate, m: FocusMachine): FocusTemplate {
  return {
    ...template,
    workDuration: m.plannedWorkDuration === null ? null : m.plannedWorkDuration / 60,
    breakDuration: m.plannedBreakDuration === null ? null : m.plannedBreakDuration / 60,
  };
}

export function focusSessionInfo(
  m: FocusMachine,
  template: { id: string; name: string },
  templateColor: string,
  dayTotalSeconds: number,
): FocusSessionInfo {
  const figures = focusFigures(m);
  return {
    sessionSeconds: figures.totalSessionSeconds,
    totalSeconds: dayTotalSeconds,
    templateId: template.id,
    workDurationSeconds: m.plannedWorkDuration ?? 0,
    breakDurationSeconds: figures.breakEditMinutes === null ? null : figures.breakEditMinutes * 60,
    focusElapsedSeconds: m.workElapsed,
    breakElapsedSeconds: m.breakElapsed,
    blockCountdownSeconds: figures.blockCountdownSeconds ?? 0,
    progress: figures.progress,
    templateName: template.name,
    templateColor,
    sessionState: m.sessionState,
    isActive: figures.isActive,
  };
}
