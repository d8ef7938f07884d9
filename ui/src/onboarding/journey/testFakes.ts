// Recording fakes of the journey adapter's collaborators, for the journey's own tests.
import { vi } from 'vitest';
import { initialLegacyData, type LegacyOnboardingData } from '../legacy/legacyData';
import type { LegacyUpdates } from '../legacy/legacyStore';
import { defaultAnswers, type JourneyAnswers } from '../model/answers';
import type { OnboardingProgressState } from '../../services/onboarding/onboardingPersistence';
import type { JourneyAdapterDeps } from './adapter';

export type Call = [string, ...unknown[]];

/** Answers every step of the journey has, so the finish passes. */
export function answeredJourney(patch: Partial<JourneyAnswers> = {}): JourneyAnswers {
  const base = defaultAnswers('Ana', 'EUR');
  return {
    ...base,
    source: 'friend',
    intents: ['time'],
    role: 'Design',
    style: 'Employee',
    tracker: 'nothing',
    privacy: 'improve',
    consent: true,
    workspaceName: 'Ana’s workspace',
    practiceSeconds: 15,
    lesson: { ...base.lesson, lit: true },
    ...patch,
  };
}

export function recordingDeps(patch: Partial<JourneyAdapterDeps> = {}, progress: OnboardingProgressState | null = null) {
  const calls: Call[] = [];
  const record =
    <A extends unknown[], R>(name: string, answer: (...args: A) => R) =>
    vi.fn((...args: A) => {
      calls.push([name, ...args]);
      return answer(...args);
    });
  const legacyData: LegacyOnboardingData = initialLegacyData();
  const update = (name: string) => record(name, async (_value: unknown) => undefined);
  const legacy: LegacyUpdates = {
    updatePersonalProfile: update('legacy:profile-2-1'),
    updateAccountType: update('legacy:account-type-2-1a'),
    updateTeamSetup: update('legacy:team-setup-2-1b'),
    updateTimeTrackingExperience: update('legacy:tracking-exp-2-2'),
    updateBiggestStruggle: update('legacy:struggle-4-2'),
    updateWorkMotivators: update('legacy:motivators-5-1'),
    updateWorkSchedule: update('legacy:schedule-11-3'),
    updatePermissions: update('legacy:permissions-11-5'),
  };
  const deps: JourneyAdapterDeps = {
    platform: 'linux',
    assertOwner: vi.fn(() => undefined),
    whenProfileReady: vi.fn(async () => undefined),
    account: () => ({ givenName: null, fullName: 'Ana Lima', displayName: null, email: 'ana@x.io' }),
    currency: () => 'EUR',
    legacyData: () => legacyData,
    legacy,
    loadProgress: record('loadProgress', async () => progress),
    saveResponse: record('saveResponse', async (_key: string, _value: unknown) => undefined),
    savePrivacyConsent: record('savePrivacyConsent', async (_version: string, _hash: string) => undefined),
    saveProgress: record('saveProgress', async () => undefined),
    updateProfile: record('updateProfile', async (_updates: Record<string, unknown>) => undefined),
    setDailyGoalHours: record('setDailyGoalHours', (_hours: number) => undefined),
    ensureProject: record('ensureProject', async (_fields: unknown, _preferred: string | null) => 'project-1'),
    activeEntry: record('activeEntry', async () => null),
    finishedEntrySeconds: record('finishedEntrySeconds', async (_id: string) => null),
    stopPractice: record('stopPractice', async () => undefined),
    markProfileComplete: record('markProfileComplete', async () => undefined),
    markProgressComplete: record('markProgressComplete', async () => undefined),
    onComplete: record('onComplete', () => undefined),
    ...patch,
  };
  return { deps, calls, legacyData, names: () => calls.map(([name]) => name) };
}
