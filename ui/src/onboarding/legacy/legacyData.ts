// The questionnaire answers from before the journey, one field per question key, and how each is
// read back from a saved answer: a value that does not fit its row is not taken.
import type { OnboardingResponse } from '../../services/onboarding/onboardingPersistence';
import { isRecord } from '../model/text';

export interface LegacyPersonalProfile {
  name: string;
  dateOfBirth: string;
  occupation: string;
  experience: string;
  location: string;
  referral: string;
}
export type LegacyAccountType = 'solo' | 'team' | 'organization';
export interface LegacyTeamSetup {
  teamName: string;
}
export interface LegacySalaryInfo {
  type: string;
  amount?: string;
}
export interface LegacyProject {
  name: string;
  color: string;
  billingMethod: 'none' | 'hourly' | 'fixed';
  rate?: number;
}
export interface LegacyWorkSchedule {
  selectedDays: string[];
  startTime: string;
  endTime: string;
  dailyGoal: number;
}
export interface LegacyPermissions {
  monitorApplications: boolean;
  detectIdleTime: boolean;
  readWindowTitles: boolean;
  launchAtStartup: boolean;
}

export interface LegacyOnboardingData {
  personalProfile: LegacyPersonalProfile | null;
  accountType: LegacyAccountType | null;
  teamSetup: LegacyTeamSetup | null;
  timeTrackingExperience: string | null;
  dailyWorkHours: number | null;
  meetingTime: number | null;
  energyPeaks: string[] | null;
  workDescription: string | null;
  biggestStruggle: string[] | null;
  distractionFrequency: string | null;
  workLocation: string | null;
  workMotivators: string[] | null;
  taskCompletionRate: string | null;
  salaryInfo: LegacySalaryInfo | null;
  projects: LegacyProject[];
  workSchedule: LegacyWorkSchedule | null;
  permissions: LegacyPermissions | null;
}

export type LegacyField = keyof LegacyOnboardingData;

export const LEGACY_QUESTION_KEYS = {
  personalProfile: 'profile-2-1',
  accountType: 'account-type-2-1a',
  teamSetup: 'team-setup-2-1b',
  timeTrackingExperience: 'tracking-exp-2-2',
  dailyWorkHours: 'work-hours-3-1',
  meetingTime: 'meeting-time-3-2',
  energyPeaks: 'energy-peaks-3-3',
  workDescription: 'work-desc-4-1',
  biggestStruggle: 'struggle-4-2',
  distractionFrequency: 'distraction-4-3',
  workLocation: 'work-location-4-4',
  workMotivators: 'motivators-5-1',
  taskCompletionRate: 'completion-5-2',
  salaryInfo: 'salary-6-1',
  projects: 'project-11-2',
  workSchedule: 'schedule-11-3',
  permissions: 'permissions-11-5',
} as const satisfies Record<LegacyField, string>;

export function initialLegacyData(): LegacyOnboardingData {
  return {
    personalProfile: null,
    accountType: null,
    teamSetup: null,
    timeTrackingExperience: null,
    dailyWorkHours: null,
    meetingTime: null,
    energyPeaks: null,
    workDescription: null,
    biggestStruggle: null,
    distractionFrequency: null,
    workLocation: null,
    workMotivators: null,
    taskCompletionRate: null,
    salaryInfo: null,
    projects: [],
    workSchedule: null,
    permissions: null,
  };
}

/** Answers the field's value, or undefined when the saved answer does not fit. */
type Reader<T> = (value: unknown) => T | undefined;

const text: Reader<string> = (value) => (typeof value === 'string' ? value : undefined);
const number: Reader<number> = (value) => (typeof value === 'number' && Number.isFinite(value) ? value : undefined);
const isTextList = (value: unknown): value is string[] => Array.isArray(value) && value.every((item) => typeof item === 'string');
const textList: Reader<string[]> = (value) => (isTextList(value) ? [...value] : undefined);
const textOrEmpty = (value: unknown) => (typeof value === 'string' ? value : '');

export const LEGACY_READERS: { [F in LegacyField]: Reader<NonNullable<LegacyOnboardingData[F]>> } = {
  personalProfile: (value) =>
    isRecord(value)
      ? {
          name: textOrEmpty(value.name),
          dateOfBirth: textOrEmpty(value.dateOfBirth),
          occupation: textOrEmpty(value.occupation),
          experience: textOrEmpty(value.experience),
          location: textOrEmpty(value.location),
          referral: textOrEmpty(value.referral),
        }
      : undefined,
  accountType: (value) => (value === 'solo' || value === 'team' || value === 'organization' ? value : undefined),
  teamSetup: (value) => (isRecord(value) && typeof value.teamName === 'string' ? { teamName: value.teamName } : undefined),
  timeTrackingExperience: text,
  dailyWorkHours: number,
  meetingTime: number,
  energyPeaks: textList,
  workDescription: text,
  biggestStruggle: (value) => (typeof value === 'string' ? [value] : textList(value)),
  distractionFrequency: text,
  workLocation: text,
  workMotivators: textList,
  taskCompletionRate: text,
  salaryInfo: (value) => {
    if (!isRecord(value) || typeof value.type !== 'string') return undefined;
    return typeof value.amount === 'string' ? { type: value.type, amount: value.amount } : { type: value.type };
  },
  projects: (value) => {
    if (!Array.isArray(value)) return undefined;
    return value.filter(isRecord).flatMap((item): LegacyProject[] => {
      const name = textOrEmpty(item.name);
      if (name.trim() === '') return [];
      const billingMethod = item.billingMethod === 'hourly' || item.billingMethod === 'fixed' ? item.billingMethod : 'none';
      const color = typeof item.color === 'string' ? item.color : '#D9A566';
      const project: LegacyProject = { name, color, billingMethod };
      const rate = number(item.rate);
      if (rate !== undefined) project.rate = rate;
      return [project];
    });
  },
  workSchedule: (value) => {
    if (!isRecord(value) || !isTextList(value.selectedDays)) return undefined;
    return {
      selectedDays: [...value.selectedDays],
      startTime: textOrEmpty(value.startTime),
      endTime: textOrEmpty(value.endTime),
      dailyGoal: number(value.dailyGoal) ?? 8,
    };
  },
  permissions: (value) =>
    isRecord(value)
      ? {
          monitorApplications: Boolean(value.monitorApplications),
          detectIdleTime: Boolean(value.detectIdleTime),
          readWindowTitles: Boolean(value.readWindowTitles),
          launchAtStartup: Boolean(value.launchAtStartup),
        }
      : undefined,
};

const FIELD_OF_KEY: ReadonlyMap<string, LegacyField> = new Map(
  (Object.entries(LEGACY_QUESTION_KEYS) as Array<[LegacyField, string]>).map(([field, key]) => [key, field]),
);

/** The record rebuilt from saved answers, oldest first: a later fitting answer replaces an earlier one. */
export function rebuildLegacyData(responses: readonly Pick<OnboardingResponse, 'question_key' | 'response_value'>[]): LegacyOnboardingData {
  const data = initialLegacyData() as unknown as Record<LegacyField, unknown>;
  for (const response of Array.isArray(responses) ? responses : []) {
    const field = FIELD_OF_KEY.get(response?.question_key);
    if (!field) continue;
    const value = (LEGACY_READERS[field] as Reader<unknown>)(response.response_value);
    if (value !== undefined) data[field] = value;
  }
  return data as unknown as LegacyOnboardingData;
}

const holdsValue = (value: unknown) =>
  value !== null && value !== undefined && value !== '' && !(Array.isArray(value) && value.length === 0);

/**
 * The names of what holds a value, for the log: an object's members, or else the field itself.
 * Never the values: the record holds names, a date of birth and an occupation.
 */
export function filledNames(value: unknown, field?: string): string {
  const names = isRecord(value)
    ? Object.keys(value).filter((key) => holdsValue(value[key]))
    : field && holdsValue(value)
      ? [field]
      : [];
  return names.length > 0 ? names.join(', ') : '(none)';
}
