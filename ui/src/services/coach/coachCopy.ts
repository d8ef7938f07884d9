// What the candle says, by kind: each kind's lines are used in turn, with the names and durations
// worded the one way every card and notice uses.

export type MomentCopyKind =
  | 'working-glance'
  | 'session-hour'
  | 'break-started'
  | 'break-left'
  | 'break-over'
  | 'idle'
  | 'goal-halfway'
  | 'goal-reached'
  | 'goal-exceeded'
  | 'pacing-behind'
  | 'not-tracking-nudge'
  | 'autostart-lit'
  | 'check-in'
  | 'app-suggest'
  | 'idle-return-offer'
  | 'idle-return-kept'
  | 'idle-return-discarded'
  | 'schedule-not-tracking';

/** The placeholders a line may carry, each already worded. */
export interface CopyValues {
  total?: string;
  project?: string;
  hours?: string | number;
  minutes?: string | number;
  app?: string;
  away?: string;
}

export const coachCopy: Readonly<Record<MomentCopyKind, readonly string[]>> = {
  'working-glance': ['<total> on <project>. Nice pace.', '<total> in on <project>. Keep going.', 'Still on <project> — <total> today.'],
  'session-hour': ['<hours>h deep. Focused.', '<hours> solid hours on <project>.', "<hours>h in. You're in the zone."],
  'break-started': ['Break started. Breathe.', 'On a break — you earned it.', 'Resting. Good call.'],
  'break-left': ['<minutes> min of break left.', '<minutes> min to recharge.'],
  'break-over': ["Break's over. Ready?", 'Back to it — <project> awaits.', "Rested up? Let's go."],
  idle: ['Quiet here — still counting.', 'No input for a while. Still on the clock.', "Idle — the clock's still running."],
  'goal-halfway': ['Halfway to your goal. Strong.', '50% there. Keep the rhythm.'],
  'goal-reached': ['Goal reached — <total> today. Well done.', '<total> in. Goal hit.'],
  'goal-exceeded': ['Past your goal. Machine.', 'Over the line — extra credit today.'],
  'pacing-behind': ['A bit behind today. No rush.', "Slower start — you've got time."],
  'not-tracking-nudge': ['Ready when you are.', 'Light the candle when you start.'],
  'autostart-lit': ['<project> opened — candle lit.', 'Started on <project>.'],
  'check-in': ['Still on <project>?', '<project> — still the one?'],
  'app-suggest': ['<app> usually means <project>. Switch?'],
  'idle-return-offer': ['Away <away>. Keep it or drop it?'],
  'idle-return-kept': ['Kept. Back to it.', 'Kept — carry on.'],
  'idle-return-discarded': ['Dropped <away>.'],
  'schedule-not-tracking': ["Your day started. Light it when you're ready.", "Workday's on — candle's not."],
};

export const NAME_LIMIT = 16;
export const EMPTY_PROJECT_NAME = 'your work';

/** The template a counter picks: index |whole part of counter| mod the count; no counter, the first. */
export function copyTemplate(kind: MomentCopyKind, counter?: number): string {
  const texts = coachCopy[kind];
  const turn = counter === undefined || !Number.isFinite(counter) ? 0 : Math.abs(Math.trunc(counter));
  return texts[turn % texts.length]!;
}

/** One line of a kind, its placeholders filled; a missing value leaves the placeholder's name out. */
export function copyText(kind: MomentCopyKind, values: CopyValues = {}, counter?: number): string {
  return copyTemplate(kind, counter).replace(/<(\w+)>/g, (_, name: string) => {
    const value = (values as Record<string, string | number | undefined>)[name];
    return value === undefined ? '' : String(value);
  });
}

/** Trimmed, and cut to the limit with "…" (at least one character kept). */
export function cutName(name: string | null | undefined, limit = NAME_LIMIT): string {
  const chars = Array.from((name ?? '').trim());
  if (chars.length <= limit) return chars.join('');
  return chars.slice(0, Math.max(1, limit - 1)).join('') + '…';
}

/** A project's name as a line says it: cut, and "your work" when empty. */
export function projectName(name: string | null | undefined, fallback = EMPTY_PROJECT_NAME): string {
  return cutName(name) || fallback;
}

const wholeMinutes = (seconds: number) => (Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds / 60) : 0);

/** Totals in running text: "<h>h <m>m", or "<m>m" when under an hour. */
export function totalText(seconds: number): string {
  const minutes = wholeMinutes(seconds);
  const h = Math.floor(minutes / 60);
  return h > 0 ? `${h}h ${minutes % 60}m` : `${minutes % 60}m`;
}

function hoursMinutes(minutes: number): string {
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  if (h === 0) return `${m}m`;
  return m === 0 ? `${h}h` : `${h}h ${m}m`;
}

/** Goal totals: "<h>h <m>m", "<h>h" or "<m>m", never under "1m". */
export function goalTotalText(seconds: number): string {
  return hoursMinutes(Math.max(1, wholeMinutes(seconds)));
}

/** Away times: "<h>h <m>m", "<h>h" or "<m>m", "0m" allowed. */
export function awayText(seconds: number): string {
  return hoursMinutes(wholeMinutes(seconds));
}
