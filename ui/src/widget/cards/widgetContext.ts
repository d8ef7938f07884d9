// What the cards word and draw from: the active project, today's figures, the goal and, once a
// minute, the time expected by now from the day's working window.
import { useEffect, useState } from 'react';
import { scheduleWindowFor } from '../../services/reminders/reminderRules';
import { scheduleOf } from '../../newlook/settings/rules/workWindow';
import { idleModeOf, type IdleMode } from '../../services/tracking/automations/idleReturnTracker';
import { cutName } from '../panels/panelRules';

export const DEFAULT_PROJECT_COLOR = '#c77d4c';
export const CONTEXT_PROJECT_LIMIT = 28;
export const DEFAULT_GOAL_HOURS = 8;
export const EXPECTED_EVERY_MS = 60_000;

export interface WidgetContext {
  project: string;
  /** True when `project` names a real project, not the "your work" stand-in. */
  projectKnown: boolean;
  projectColor: string;
  sessionSeconds: number;
  totalSeconds: number;
  goalSeconds: number;
  activePct: number;
  breakSeconds: number;
  nowMs: number;
  timeFormat: unknown;
  expectedSeconds: number | null;
  colorOf(name: string): string | null;
  /** Preview-only moments draw their sample visuals. */
  sample: boolean;
  idleMode: IdleMode;
}

export interface ContextProject {
  name?: unknown;
  color?: unknown;
}

export interface ContextProfile {
  daily_goal_hours?: unknown;
  time_format?: unknown;
  work_schedule?: unknown;
  prompt_discard_idle?: unknown;
  auto_pause_on_idle?: unknown;
}

export interface ContextInputs {
  activeProject: ContextProject | null;
  projects: readonly ContextProject[];
  sessionSeconds: number;
  totalSeconds: number;
  idleSeconds: number;
  breakSeconds: number;
  dailyGoalHours: number | null | undefined;
  /** The profile record; read by field, it may lack any. */
  profile: object | null;
  nowMs: number;
  expectedSeconds: number | null;
}

const finite = (value: unknown, fallback = 0) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);
const text = (value: unknown) => (typeof value === 'string' ? value : '');

export function goalSecondsOf(hours: unknown): number {
  const h = finite(hours);
  return (h > 0 ? h : DEFAULT_GOAL_HOURS) * 3600;
}

/** The goal times the elapsed share of today's working window; none without a window or before it starts. */
export function expectedSecondsAt(schedule: unknown, goalSeconds: number, nowMs: number): number | null {
  const now = new Date(nowMs);
  const window = scheduleWindowFor(scheduleOf(schedule), now);
  if (!window || window.endMinutes <= window.startMinutes) return null;
  const minutes = now.getHours() * 60 + now.getMinutes() + now.getSeconds() / 60;
  if (minutes < window.startMinutes) return null;
  const share = Math.min(1, (minutes - window.startMinutes) / (window.endMinutes - window.startMinutes));
  return goalSeconds * share;
}

/** A project's colour by its name, or by a cut name's text before "…". */
export function colorLookup(projects: readonly ContextProject[]): (name: string) => string | null {
  return (name) => {
    const wanted = name.trim();
    if (!wanted) return null;
    const colour = (p: ContextProject) => (typeof p.color === 'string' && p.color ? p.color : null);
    const exact = projects.find((p) => text(p.name) === wanted);
    if (exact) return colour(exact);
    if (!wanted.endsWith('…')) return null;
    const head = wanted.slice(0, -1);
    const started = head ? projects.find((p) => text(p.name).startsWith(head)) : undefined;
    return started ? colour(started) : null;
  };
}

export function widgetContext(inputs: ContextInputs): WidgetContext {
  const name = text(inputs.activeProject?.name).trim();
  const total = Math.max(0, finite(inputs.totalSeconds));
  const idle = Math.max(0, finite(inputs.idleSeconds));
  const pause = Math.max(0, finite(inputs.breakSeconds));
  const profile = inputs.profile as ContextProfile | null;
  return {
    project: name ? cutName(name, CONTEXT_PROJECT_LIMIT) : 'your work',
    projectKnown: name !== '',
    projectColor: text(inputs.activeProject?.color) || DEFAULT_PROJECT_COLOR,
    sessionSeconds: Math.max(0, finite(inputs.sessionSeconds)),
    totalSeconds: total,
    goalSeconds: goalSecondsOf(inputs.dailyGoalHours ?? profile?.daily_goal_hours),
    activePct: total > 0 ? Math.round(((total - idle - pause) / total) * 100) : 0,
    breakSeconds: pause,
    nowMs: inputs.nowMs,
    timeFormat: profile?.time_format,
    expectedSeconds: inputs.expectedSeconds,
    colorOf: colorLookup(inputs.projects),
    sample: true,
    idleMode: idleModeOf({
      prompt_discard_idle: profile?.prompt_discard_idle === true,
      auto_pause_on_idle: profile?.auto_pause_on_idle === true,
    }),
  };
}

/** The expected value, worked out again once a minute (and when the goal or schedule change). */
export function useExpectedSeconds(schedule: unknown, goalSeconds: number): number | null {
  const key = JSON.stringify(schedule ?? null);
  const [expected, setExpected] = useState<number | null>(() => expectedSecondsAt(schedule, goalSeconds, Date.now()));
  useEffect(() => {
    const work = () => setExpected(expectedSecondsAt(JSON.parse(key), goalSeconds, Date.now()));
    work();
    const timer = window.setInterval(work, EXPECTED_EVERY_MS);
    return () => window.clearInterval(timer);
  }, [key, goalSeconds]);
  return expected;
}
