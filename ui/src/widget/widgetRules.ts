// What the widget's pill and tools say: pure rules over the mirrored tracking state.
import { isOnBreak } from '../app/tracking/requestHandlers';
import type { TimeTrackingValue } from '../services/tracking/TimeTrackingProvider';

export const DEFAULT_PROJECT_COLOR = '#c77d4c';
const HEX_COLOR = /^#[0-9a-f]{6}$/i;

export type BreakInputs = Pick<TimeTrackingValue, 'templateBreakActive' | 'isTracking' | 'currentEntry' | 'focusSessionInfo'>;

/** A running break entry, a focus break the clock knows of, or a focus session the popup shows on break. */
export function widgetOnBreak(context: BreakInputs): boolean {
  const focus = context.focusSessionInfo;
  const focusBreak = Boolean(focus?.isActive) && (focus?.sessionState === 'break' || focus?.sessionState === 'break_complete');
  return isOnBreak(context) || (context.isTracking && focusBreak);
}

export function projectColor(color: unknown): string {
  return typeof color === 'string' && HEX_COLOR.test(color) ? color : DEFAULT_PROJECT_COLOR;
}

/** "1h 5m" or "45m": today's total as the pill shows it. */
export function pillTotal(seconds: number): string {
  const whole = Number.isFinite(seconds) ? Math.max(0, Math.floor(seconds)) : 0;
  const h = Math.floor(whole / 3600);
  const m = Math.floor((whole % 3600) / 60);
  return h > 0 ? `${h}h ${m}m` : `${m}m`;
}

/** "<m>:<ss> left", rounded up to whole seconds. */
export function breakLeft(seconds: number): string {
  const whole = Math.max(0, Math.ceil(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')} left`;
}

export interface PillInputs {
  isTracking: boolean;
  onBreak: boolean;
  /** The activity monitor's reading: the dot takes the project's colour only while "active". */
  activityStatus: string;
  projectName: string | null;
  projectColor: unknown;
  liveTotalSeconds: number;
  /** The focus block's countdown, when a focus session runs. */
  breakCountdownSeconds: number | null;
}

export type PillDot = 'break' | 'project' | 'idle' | 'off';

export interface PillView {
  off: boolean;
  dot: PillDot;
  dotColor: string | null;
  name: string;
  time: string;
  label: string;
}

export function pillView(i: PillInputs): PillView {
  if (!i.isTracking && !i.onBreak) {
    return { off: true, dot: 'off', dotColor: null, name: 'Not tracking', time: '', label: 'Not tracking. Start on a project' };
  }
  const name = i.onBreak ? 'Break' : i.projectName?.trim() || 'your work';
  let time: string;
  if (i.onBreak) {
    time = i.breakCountdownSeconds !== null && Number.isFinite(i.breakCountdownSeconds) ? breakLeft(i.breakCountdownSeconds) : '';
  } else {
    time = pillTotal(i.liveTotalSeconds);
  }
  const dot: PillDot = i.onBreak ? 'break' : i.activityStatus === 'active' ? 'project' : 'idle';
  return {
    off: false,
    dot,
    dotColor: dot === 'project' ? projectColor(i.projectColor) : null,
    name,
    time,
    label: `${name}${time ? `, ${time}` : ''}. Switch project`,
  };
}

export interface ToolView {
  label: string;
  text: string;
  disabled: boolean;
  tip: string | null;
  /** The label with the tip after it, as assistive technology reads it. */
  accessibleLabel: string;
  active: boolean;
}

function tool(label: string, text: string, tip: string | null, active = false): ToolView {
  return { label, text, disabled: tip !== null, tip, accessibleLabel: tip ? `${label}. ${tip}` : label, active };
}

export const END_BREAK_FIRST = 'End the break first';
export const START_TRACKING_FIRST = 'Start tracking first';

export function toolsView({ isTracking, onBreak }: { isTracking: boolean; onBreak: boolean }): { toggle: ToolView; pause: ToolView } {
  const running = isTracking || onBreak;
  return {
    toggle: running ? tool('Stop tracking', 'Stop', onBreak ? END_BREAK_FIRST : null) : tool('Start tracking', 'Start', null),
    pause: onBreak ? tool('Back to work', 'Resume', null, true) : tool('Take a break', 'Break', running ? null : START_TRACKING_FIRST),
  };
}
