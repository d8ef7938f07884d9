// Between the journey and the legacy answers: what continuing from a step writes, and the journey's
// answers built from the legacy record when it has no snapshot of its own.
import type { PlatformKind } from '../../platform/platformKind';
import { normalizeAnswers, readDay, type JourneyAnswers } from '../model/answers';
import { DAY_CHOICES, FRUSTRATION_CHOICES, INTENT_CHOICES, ROLES, SOURCE_CHOICES, TRACKER_IDS, WORK_STYLES } from '../model/choices';
import { dailyGoalHours } from '../model/derived';
import { mapV3Friction, mapV3Role, mapV3Style, mapV3Tool } from '../model/legacySnapshot';
import type { StepId } from '../model/steps';
import { cutText } from '../model/text';
import { LEGACY_QUESTION_KEYS, type LegacyOnboardingData, type LegacyPersonalProfile } from './legacyData';
import type { LegacyUpdates } from './legacyStore';

export interface LegacyAnswer {
  key: string;
  value: unknown;
}

const ALL_PERMISSIONS = { monitorApplications: true, detectIdleTime: true, readWindowTitles: true, launchAtStartup: true };

export function legacyAnswersFor(step: StepId, answers: JourneyAnswers, profile: LegacyPersonalProfile | null): LegacyAnswer[] {
  switch (step) {
    case 'name':
    case 'source':
    case 'work':
      return [
        {
          key: LEGACY_QUESTION_KEYS.personalProfile,
          value: {
            name: answers.firstName.trim(),
            dateOfBirth: typeof profile?.dateOfBirth === 'string' ? profile.dateOfBirth : '',
            occupation: answers.role,
            experience: answers.style,
            location: typeof profile?.location === 'string' ? profile.location : '',
            referral: answers.source,
          },
        },
      ];
    case 'help':
      return [{ key: LEGACY_QUESTION_KEYS.workMotivators, value: [...answers.intents] }];
    case 'tracker':
      return [{ key: LEGACY_QUESTION_KEYS.timeTrackingExperience, value: answers.tracker }];
    case 'frustrations':
      return [{ key: LEGACY_QUESTION_KEYS.biggestStruggle, value: [...answers.frustrations] }];
    case 'privacy':
      return [{ key: LEGACY_QUESTION_KEYS.permissions, value: { ...ALL_PERMISSIONS } }];
    case 'schedule': {
      const chosen = new Set(answers.days.map(readDay));
      return [
        {
          key: LEGACY_QUESTION_KEYS.workSchedule,
          value: {
            selectedDays: DAY_CHOICES.filter((day) => chosen.has(day.id)).map((day) => day.id),
            startTime: answers.start,
            endTime: answers.end,
            dailyGoal: dailyGoalHours(answers),
          },
        },
      ];
    }
    case 'workspace':
      return [
        { key: LEGACY_QUESTION_KEYS.accountType, value: 'solo' },
        { key: LEGACY_QUESTION_KEYS.teamSetup, value: { teamName: answers.workspaceName.trim() } },
      ];
    default:
      return [];
  }
}

const UPDATE_OF_KEY: Readonly<Record<string, keyof LegacyUpdates>> = {
  [LEGACY_QUESTION_KEYS.personalProfile]: 'updatePersonalProfile',
  [LEGACY_QUESTION_KEYS.accountType]: 'updateAccountType',
  [LEGACY_QUESTION_KEYS.teamSetup]: 'updateTeamSetup',
  [LEGACY_QUESTION_KEYS.timeTrackingExperience]: 'updateTimeTrackingExperience',
  [LEGACY_QUESTION_KEYS.biggestStruggle]: 'updateBiggestStruggle',
  [LEGACY_QUESTION_KEYS.workMotivators]: 'updateWorkMotivators',
  [LEGACY_QUESTION_KEYS.workSchedule]: 'updateWorkSchedule',
  [LEGACY_QUESTION_KEYS.permissions]: 'updatePermissions',
};

/** Writes the answers in order, checking the owner before each and once more at the end. */
export async function applyLegacyAnswers(
  list: readonly LegacyAnswer[],
  updates: LegacyUpdates,
  assertOwner: () => unknown,
): Promise<void> {
  for (const { key, value } of list) {
    await assertOwner();
    const member = Object.prototype.hasOwnProperty.call(UPDATE_OF_KEY, key) ? UPDATE_OF_KEY[key] : null;
    if (member) await (updates[member] as (value: unknown) => Promise<void>)(value);
  }
  await assertOwner();
}

export interface AnswersContext {
  firstName?: string;
  currency?: string;
  platform?: PlatformKind;
  email?: string | null;
}

function sourceOf(referral: string): { source: string; channel: string } {
  const text = referral.trim();
  const lowered = text.toLowerCase();
  if (text === '') return { source: '', channel: '' };
  const byId = SOURCE_CHOICES.find((choice) => choice.id === lowered);
  if (byId) return { source: byId.id, channel: '' };
  const byLabel = SOURCE_CHOICES.find((choice) => choice.label.toLowerCase() === lowered);
  if (byLabel) return { source: byLabel.id, channel: '' };
  if (lowered === 'search') return { source: 'google', channel: '' };
  if (lowered === 'social') return { source: 'other', channel: 'Social media' };
  if (lowered === 'community') return { source: 'other', channel: 'A community' };
  return { source: 'other', channel: cutText(text, 120) };
}

const sameText = (a: string, b: unknown) => typeof b === 'string' && a.toLowerCase() === b.trim().toLowerCase();

function trackerOf(experience: string | null): { tracker: string; reason: string } {
  const text = (experience ?? '').trim().toLowerCase();
  if (text === '') return { tracker: '', reason: '' };
  if (TRACKER_IDS.has(text)) {
    return { tracker: text, reason: '' };
  }
  const mapped = mapV3Tool(text);
  if (mapped) return { tracker: mapped, reason: '' };
  if (text === 'never-tried') return { tracker: 'nothing', reason: '' };
  if (text === 'messy') return { tracker: 'other', reason: 'Too messy' };
  if (text === 'not-helpful') return { tracker: 'other', reason: 'Didn’t help me improve' };
  return { tracker: '', reason: '' };
}

/** "9:30 PM" → "21:30", "7:05" → "07:05"; anything else is passed on as it is. */
export function legacyClock(value: unknown): unknown {
  if (typeof value !== 'string') return value;
  const match = /^(\d{1,2}):([0-5]\d)(?:\s*([AaPp][Mm]))?$/.exec(value.trim());
  if (!match) return value;
  let hour = Number(match[1]);
  if (match[3]) {
    if (hour < 1 || hour > 12) return value;
    hour = (hour % 12) + (match[3].toLowerCase() === 'pm' ? 12 : 0);
  } else if (hour > 23) {
    return value;
  }
  return `${String(hour).padStart(2, '0')}:${match[2]}`;
}

export function legacyToJourneyAnswers(legacy: LegacyOnboardingData, context: AnswersContext = {}): JourneyAnswers {
  const { firstName = '', currency = 'USD' } = context;
  const profile = legacy.personalProfile;
  const occupation = profile?.occupation ?? '';
  const experience = profile?.experience ?? '';
  const { source, channel } = sourceOf(profile?.referral ?? '');
  const { tracker, reason } = trackerOf(legacy.timeTrackingExperience);
  const motivators = Array.isArray(legacy.workMotivators)
    ? legacy.workMotivators.map((item) => (item === 'balance' ? 'focus' : item))
    : [];
  const struggles = Array.isArray(legacy.biggestStruggle)
    ? legacy.biggestStruggle.map((item) => mapV3Friction(item) ?? item)
    : [];
  const raw: Record<string, unknown> = {
    firstName,
    source,
    channel,
    role: ROLES.find((role) => sameText(role, occupation)) ?? mapV3Role(occupation) ?? '',
    style: WORK_STYLES.find((style) => sameText(style, experience)) ?? mapV3Style(experience) ?? mapV3Style(occupation) ?? '',
    tracker,
    reason,
    intents: INTENT_CHOICES.filter((choice) => motivators.includes(choice.id)).map((choice) => choice.id),
    frustrations: FRUSTRATION_CHOICES.filter((choice) => struggles.includes(choice.id)).map((choice) => choice.id),
  };
  const teamName = legacy.teamSetup?.teamName;
  if (typeof teamName === 'string') raw.workspaceName = teamName.trim() === 'My workspace' ? '' : teamName;
  raw.workspaceType = legacy.accountType === 'team' || legacy.accountType === 'organization' ? 'team' : '';
  const schedule = legacy.workSchedule;
  if (schedule && Array.isArray(schedule.selectedDays) && schedule.selectedDays.length > 0) {
    raw.days = schedule.selectedDays;
    raw.start = legacyClock(schedule.startTime);
    raw.end = legacyClock(schedule.endTime);
  }
  const project = (Array.isArray(legacy.projects) ? legacy.projects : []).find(
    (item) => typeof item?.name === 'string' && item.name.trim() !== '',
  );
  if (project) {
    raw.project = project.name;
    raw.color = project.color;
    raw.billing = project.billingMethod;
    raw.rate = typeof project.rate === 'number' ? String(project.rate) : '';
  }
  return normalizeAnswers(raw, firstName, currency);
}
