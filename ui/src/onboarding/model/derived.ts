// Values the screens, the step effects and the finish read off the answers.
import { BILLABLE_STYLES, DAY_CHOICES, PRIVACY_CHOICES, type TelemetryFlags } from './choices';
import { readClockMinutes, readDay, readNumberText, type JourneyAnswers } from './answers';
import { MAX_FIRST_NAME } from './names';
import { cutText } from './text';

export type BillingMethod = 'none' | 'hourly' | 'fixed';

export function practiceDone(answers: JourneyAnswers): boolean {
  return answers.lesson.lit === true || answers.practiceSeconds > 0;
}

export function defaultBilling(answers: JourneyAnswers): BillingMethod {
  const billable =
    answers.intents.includes('billing') ||
    (BILLABLE_STYLES as readonly string[]).includes(answers.style) ||
    answers.frustrations.includes('billing');
  return billable ? 'hourly' : 'none';
}

export function effectiveBilling(answers: JourneyAnswers): BillingMethod {
  return answers.billing === '' ? defaultBilling(answers) : answers.billing;
}

/** The rate as a number; null when empty or not a finite number. */
export function parseRate(answers: Pick<JourneyAnswers, 'rate'>): number | null {
  return typeof answers.rate === 'string' ? readNumberText(answers.rate) : null;
}

export function defaultWorkspaceName(answers: Pick<JourneyAnswers, 'firstName'>): string {
  const name = cutText(answers.firstName.trim(), MAX_FIRST_NAME);
  return name === '' ? 'My workspace' : `${name}’s workspace`;
}

const DAY_MINUTES = 1440;
const clampDay = (minutes: number) => Math.min(DAY_MINUTES, Math.max(0, minutes));

export function dailyGoalHours(answers: Pick<JourneyAnswers, 'start' | 'end'>): number {
  const start = clampDay(readClockMinutes(answers.start) ?? 540);
  let end = clampDay(readClockMinutes(answers.end) ?? 1020);
  if (end <= start) end = Math.min(start + 60, DAY_MINUTES);
  const hours = Math.round(((end - start) / 60) * 2) / 2;
  return Math.min(24, Math.max(0.5, hours));
}

function workingDays(answers: Pick<JourneyAnswers, 'days'>): Set<string> {
  const days = Array.isArray(answers.days) ? answers.days : [];
  return new Set(days.map(readDay).filter((day): day is NonNullable<typeof day> => day !== null));
}

export function weeklyGoalHours(answers: Pick<JourneyAnswers, 'start' | 'end' | 'days'>): number {
  return Math.max(0, Math.round(dailyGoalHours(answers) * workingDays(answers).size));
}

export function monthlyGoalHours(answers: Pick<JourneyAnswers, 'start' | 'end' | 'days'>): number {
  return Math.max(0, Math.round(weeklyGoalHours(answers) * 4));
}

export interface ScheduleDay {
  enabled: boolean;
  start: string | null;
  end: string | null;
}
export type JourneyWorkSchedule = Record<(typeof DAY_CHOICES)[number]['id'], ScheduleDay>;

export function workScheduleFrom(answers: Pick<JourneyAnswers, 'start' | 'end' | 'days'>): JourneyWorkSchedule {
  const working = workingDays(answers);
  const schedule = {} as JourneyWorkSchedule;
  for (const { id } of DAY_CHOICES) {
    schedule[id] = working.has(id)
      ? { enabled: true, start: answers.start, end: answers.end }
      : { enabled: false, start: null, end: null };
  }
  return schedule;
}

/** The profile's two telemetry flags of a privacy choice; null while none is chosen. */
export function telemetryFlagsFor(privacy: JourneyAnswers['privacy']): TelemetryFlags | null {
  const choice = PRIVACY_CHOICES.find((option) => option.id === privacy);
  return choice ? { ...choice.flags } : null;
}
