// The working day the person described during onboarding, read once from the saved answers.
import { loadOnboardingProgress } from '../../services/onboarding/onboardingPersistence';
import { useCachedQuery } from '../data/queryCache';

export const ONBOARDING_GUESS_KEY = 'nl-analytics:onboarding-guess';
export const JOURNEY_RESPONSE_KEY = 'onboarding-v3';
const DAY_MINUTES = 1440;
const CLOCK = /^(\d{1,2}):(\d{2})$/;

export interface OnboardingGuess {
  /** Minutes of the day. */
  start: number;
  end: number;
  /** 0 = Monday .. 6 = Sunday, ascending, once each. */
  days: number[];
}

const WEEKDAYS = ['monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday', 'sunday'];

function clockMinutes(value: unknown): number | null {
  if (typeof value !== 'string') return null;
  const match = CLOCK.exec(value.trim());
  if (!match) return null;
  const minute = Number(match[2]);
  if (minute > 59) return null;
  const total = Number(match[1]) * 60 + minute;
  return total <= DAY_MINUTES ? total : null;
}

function weekdayOf(value: unknown): number | null {
  if (typeof value !== 'string') return null;
  const name = value.trim().toLowerCase();
  const index = WEEKDAYS.findIndex((day) => day === name || day.slice(0, 3) === name);
  return index >= 0 ? index : null;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

export function parseOnboardingGuess(responses: unknown): OnboardingGuess | null {
  if (!Array.isArray(responses)) return null;
  const response = responses.find((item) => isRecord(item) && item.question_key === JOURNEY_RESPONSE_KEY);
  if (!response) return null;
  let value: unknown = response.response_value;
  if (typeof value === 'string') {
    try {
      value = JSON.parse(value) as unknown;
    } catch {
      return null;
    }
  }
  const answers = isRecord(value) ? value.answers : null;
  if (!isRecord(answers)) return null;
  const start = clockMinutes(answers.start);
  const end = clockMinutes(answers.end);
  if (start === null || end === null || end <= start) return null;
  const named = Array.isArray(answers.days) ? answers.days.map(weekdayOf) : [];
  const days = [...new Set(named.filter((day): day is number => day !== null))].sort((a, b) => a - b);
  return days.length ? { start, end, days } : null;
}

async function loadGuess(): Promise<OnboardingGuess | null> {
  const progress = await loadOnboardingProgress();
  return parseOnboardingGuess(progress?.responses);
}

/** Null while loading, after a failure, or when the answers give no usable plan. */
export function useOnboardingGuess(): OnboardingGuess | null {
  return useCachedQuery(ONBOARDING_GUESS_KEY, loadGuess).data ?? null;
}
