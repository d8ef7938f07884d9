// The journey adapter wired to this window: the local store, the profile, the session and the
// tracking context. Made once per journey screen; it reads the providers through refs so a late
// save sees the account and profile as they are then, and the owner check catches any change.
import { useEffect, useRef, useState } from 'react';
import type { PlatformKind } from '../../platform';
import { useAuth } from '../../services/auth/AuthProvider';
import {
  archiveProject,
  createProject,
  getActiveTimeEntry,
  getProjectEntries,
  getProjects,
  getTimeEntriesRange,
  updateProject,
} from '../../services/localDb';
import { onboardingPersistence } from '../../services/onboarding/onboardingPersistence';
import { useOptionalTimeTracking } from '../../services/tracking/TimeTrackingProvider';
import { useUser } from '../../services/user';
import { JOURNEY_SNAPSHOT_KEY } from '../model/snapshot';
import { currencyForLocale } from '../model/currency';
import { useOnboardingDataStore } from '../legacy/OnboardingDataProvider';
import { createLegacyOnboardingStore, type LegacyOnboardingStore } from '../legacy/legacyStore';
import {
  accountFacts,
  createJourneyAdapter,
  createOwnerCheck,
  createProfileReadiness,
  ensureProject,
  finishedEntrySeconds,
  OnboardingReadyGate,
  profileGateOpen,
  type CompletionSummary,
  type JourneyAdapter,
  type OwnerFacts,
} from '../journey';

export interface JourneyWiring {
  adapter: JourneyAdapter;
  /** Stops the practice session when it runs; the lessons fill it in. */
  stopPractice: { current: () => Promise<void> | void };
  /** The owner check every journey write runs. */
  assertOwner: () => void;
}

export function useJourneyAdapter(platform: PlatformKind, onComplete: (summary: CompletionSummary) => void): JourneyWiring {
  const auth = useAuth();
  const user = useUser();
  // The start-up router's own tests mount the journey without a tracking context.
  const tracking = useOptionalTimeTracking();
  const legacyStore = useOnboardingDataStore();

  const live = useRef({ auth, user, tracking, onComplete });
  live.current = { auth, user, tracking, onComplete };
  const mounted = useRef(false);
  const [recordedAccount] = useState<string | null>(() => auth.user?.id ?? null);
  const bound = useRef<string | null>(null);
  const [gate] = useState(() => new OnboardingReadyGate());

  const facts: Pick<OwnerFacts, 'accountId' | 'sessionUserId' | 'currentProfile'> = {
    accountId: () => recordedAccount,
    sessionUserId: () => live.current.auth.user?.id ?? null,
    currentProfile: () => live.current.user.currentUser,
  };

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // The gate follows the account and the profile as they change.
  useEffect(() => {
    if (profileGateOpen(facts)) gate.open();
    else gate.close();
  });

  const [wiring] = useState<JourneyWiring>(() => {
    const stopPractice: JourneyWiring['stopPractice'] = { current: () => undefined };
    const ownerFacts: OwnerFacts = { ...facts, mounted: () => mounted.current, boundProfileId: () => bound.current };
    const assertOwner = createOwnerCheck(ownerFacts);
    const legacy: LegacyOnboardingStore = legacyStore ?? createLegacyOnboardingStore();
    const profileId = () => {
      assertOwner();
      return bound.current as string;
    };
    const adapter = createJourneyAdapter({
      platform,
      assertOwner,
      whenProfileReady: createProfileReadiness(gate, ownerFacts, (id) => {
        bound.current = id;
      }),
      account: () => accountFacts(live.current.auth.user, live.current.user.currentUser),
      currency: () => currencyForLocale(),
      legacyData: () => legacy.getData(),
      legacy,
      loadProgress: onboardingPersistence.loadOnboardingProgress,
      saveResponse: onboardingPersistence.saveOnboardingResponse,
      savePrivacyConsent: onboardingPersistence.savePrivacyConsent,
      saveProgress: () => onboardingPersistence.saveOnboardingProgress(JOURNEY_SNAPSHOT_KEY),
      updateProfile: (updates) => live.current.user.updateUserData(profileId(), updates),
      setDailyGoalHours: (hours) => live.current.tracking?.setDailyGoalHours(hours),
      ensureProject: (fields, preferred) =>
        ensureProject(fields, preferred, {
          assertOwner,
          getProjects,
          getProjectEntries,
          getActiveTimeEntry,
          createProject,
          updateProject,
          archiveProject,
          refreshProjects: () => live.current.tracking?.refreshProjects() ?? getProjects(),
          setActiveProject: (id) => {
            const tracking = live.current.tracking;
            const project = tracking?.projects.find((item) => item.id === id);
            return project ? tracking?.setActiveProject(project) : undefined;
          },
          isTracking: () => live.current.tracking?.isTracking ?? false,
        }),
      activeEntry: getActiveTimeEntry,
      finishedEntrySeconds: (id) => finishedEntrySeconds(id, { getTimeEntriesRange }),
      stopPractice: () => stopPractice.current(),
      markProfileComplete: () => live.current.user.markOnboardingComplete(profileId(), 'tracking'),
      markProgressComplete: onboardingPersistence.markOnboardingComplete,
      onComplete: (summary) => live.current.onComplete(summary),
    });
    return { adapter, stopPractice, assertOwner };
  });
  return wiring;
}
