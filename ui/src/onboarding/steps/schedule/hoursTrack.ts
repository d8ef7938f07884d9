// The working-hours track's arithmetic: where a press lands, which knob it takes, how far each
// knob may go, and the texts around the track. Pure, so the pointer handling stays thin.
import { formatClockMinutes } from '../../../services/dateKeys';
import { formatClock, readClockMinutes } from '../../model/answers';

export const TRACK_INSET_PX = 11;
export const TRACK_STEP_MINUTES = 15;
export const TRACK_MAX_MINUTES = 1425;
export const UNREADABLE_START = 540;
export const UNREADABLE_END = 1020;

export type Knob = 'start' | 'end';

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));
const snap = (minutes: number) => Math.round(minutes / TRACK_STEP_MINUTES) * TRACK_STEP_MINUTES;

/** The minutes under a point `x` pixels from the track's left edge, on a track `width` wide. */
export function minutesAt(x: number, width: number): number {
  const usable = width - 2 * TRACK_INSET_PX;
  if (!(usable > 0)) return 0;
  const share = clamp((x - TRACK_INSET_PX) / usable, 0, 1);
  return clamp(snap(share * TRACK_MAX_MINUTES), 0, TRACK_MAX_MINUTES);
}

/** The start only when the point is strictly nearer to it; a tie takes the finish. */
export function nearestKnob(minutes: number, start: number, end: number): Knob {
  return Math.abs(minutes - start) < Math.abs(minutes - end) ? 'start' : 'end';
}

export function knobBounds(knob: Knob, start: number, end: number): { min: number; max: number } {
  return knob === 'start'
    ? { min: 0, max: end - TRACK_STEP_MINUTES }
    : { min: start + TRACK_STEP_MINUTES, max: TRACK_MAX_MINUTES };
}

/** The knob moved towards `minutes`, stopped by its bounds; answers the new start and end. */
export function moveKnob(knob: Knob, minutes: number, start: number, end: number): { start: number; end: number } {
  const { min, max } = knobBounds(knob, start, end);
  const moved = clamp(snap(minutes), min, max);
  return knob === 'start' ? { start: moved, end } : { start, end: moved };
}

export function readHours(answers: { start: string; end: string }): { start: number; end: number } {
  return { start: readClockMinutes(answers.start) ?? UNREADABLE_START, end: readClockMinutes(answers.end) ?? UNREADABLE_END };
}

/** The answers' patch for new minutes; nothing for a value that did not change. */
export function hoursPatch(answers: { start: string; end: string }, next: { start: number; end: number }): { start?: string; end?: string } {
  const now = readHours(answers);
  const patch: { start?: string; end?: string } = {};
  if (next.start !== now.start) patch.start = formatClock(next.start);
  if (next.end !== now.end) patch.end = formatClock(next.end);
  return patch;
}

export function windowLabel(minutes: number): string {
  const total = Math.max(0, Math.round(minutes));
  const hours = Math.floor(total / 60);
  const rest = total % 60;
  const parts = [hours > 0 ? `${hours}h` : '', rest > 0 ? `${rest}m` : ''].filter(Boolean);
  return `${parts.length > 0 ? parts.join(' ') : '0m'} window`;
}

export const timeText = (minutes: number, format: unknown): string => formatClockMinutes(minutes, format);

function hourLabel(hour: number, format: unknown): string {
  if (format === '24h') return String(hour).padStart(2, '0');
  const shown = hour % 12 === 0 ? 12 : hour % 12;
  return `${shown} ${hour < 12 ? 'AM' : 'PM'}`;
}

/** The five labels under the track: 0, 6, 12 and 18 hours and the last step's clock time. */
export function axisLabels(format: unknown): string[] {
  return [...[0, 6, 12, 18].map((hour) => hourLabel(hour, format === '24h' ? '24h' : '12h')), timeText(TRACK_MAX_MINUTES, format)];
}
