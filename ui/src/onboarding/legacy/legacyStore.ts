// The legacy answers record of the main window: rebuilt from the saved answers, written through the
// store as the journey continues, read whole at completion. Plain TS so the router and the journey
// reach the same record; the provider only lends it to React.
import { saveOnboardingResponse, type OnboardingResponse } from '../../services/onboarding/onboardingPersistence';
import {
  filledNames,
  initialLegacyData,
  LEGACY_QUESTION_KEYS,
  rebuildLegacyData,
  type LegacyAccountType,
  type LegacyOnboardingData,
  type LegacyPermissions,
  type LegacyPersonalProfile,
  type LegacyTeamSetup,
  type LegacyWorkSchedule,
} from './legacyData';

/** The eight fields the journey writes. */
export interface LegacyUpdates {
  updatePersonalProfile: (value: LegacyPersonalProfile) => Promise<void>;
  updateAccountType: (value: LegacyAccountType) => Promise<void>;
  updateTeamSetup: (value: LegacyTeamSetup) => Promise<void>;
  updateTimeTrackingExperience: (value: string) => Promise<void>;
  updateBiggestStruggle: (value: string[]) => Promise<void>;
  updateWorkMotivators: (value: string[]) => Promise<void>;
  updateWorkSchedule: (value: LegacyWorkSchedule) => Promise<void>;
  updatePermissions: (value: LegacyPermissions) => Promise<void>;
}

export interface LegacyOnboardingStore extends LegacyUpdates {
  getData: () => LegacyOnboardingData;
  subscribe: (listener: () => void) => () => void;
  hydrateFromResponses: (responses: readonly Pick<OnboardingResponse, 'question_key' | 'response_value'>[]) => void;
  clearData: () => void;
  getFullData: () => LegacyOnboardingData;
}

const TAG = '[ONBOARDING_DATA]';

export function createLegacyOnboardingStore({
  saveResponse = saveOnboardingResponse,
}: { saveResponse?: (key: string, value: unknown) => Promise<void> } = {}): LegacyOnboardingStore {
  let data = initialLegacyData();
  const listeners = new Set<() => void>();
  const replace = (next: LegacyOnboardingData) => {
    data = next;
    for (const listener of [...listeners]) listener();
  };

  const updater =
    <F extends keyof LegacyUpdatesFields>(field: F, label: string, after?: (next: LegacyOnboardingData) => LegacyOnboardingData) =>
    async (value: NonNullable<LegacyOnboardingData[F]>) => {
      console.info(`${TAG} ${label} updated:`, filledNames(value, field));
      // Only a stored answer changes the record; a failed save leaves it and goes to the caller.
      await saveResponse(LEGACY_QUESTION_KEYS[field], value);
      const next = { ...data, [field]: value };
      replace(after ? after(next) : next);
    };

  return {
    getData: () => data,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    updatePersonalProfile: updater('personalProfile', 'Personal profile'),
    // A solo account has no team; the saved team answer stays for whoever reads the answers.
    updateAccountType: updater('accountType', 'Account type', (next) =>
      next.accountType === 'solo' ? { ...next, teamSetup: null } : next,
    ),
    updateTeamSetup: updater('teamSetup', 'Team setup'),
    updateTimeTrackingExperience: updater('timeTrackingExperience', 'Time tracking experience'),
    updateBiggestStruggle: updater('biggestStruggle', 'Biggest struggle'),
    updateWorkMotivators: updater('workMotivators', 'Work motivators'),
    updateWorkSchedule: updater('workSchedule', 'Work schedule'),
    updatePermissions: updater('permissions', 'Permissions'),
    hydrateFromResponses(responses) {
      const next = rebuildLegacyData(responses);
      console.info(`${TAG} Hydrated saved responses:`, filledNames(next));
      replace(next);
    },
    clearData() {
      console.info(`${TAG} Clearing all data`);
      replace(initialLegacyData());
    },
    getFullData() {
      console.info(`${TAG} Getting full data:`, filledNames(data));
      return data;
    },
  };
}

type LegacyUpdatesFields = Pick<
  LegacyOnboardingData,
  | 'personalProfile'
  | 'accountType'
  | 'teamSetup'
  | 'timeTrackingExperience'
  | 'biggestStruggle'
  | 'workMotivators'
  | 'workSchedule'
  | 'permissions'
>;
