// What start-up routing needs from the rest of the app, and what it answers.
import type { User } from '@supabase/supabase-js';
import { invoke, isDesktopHost } from '../../../platform';
import { hasCurrentConsent } from '../../../services/onboarding/consent';
import { readHostedOnboarding, upsertHostedOnboarding, type HostedOnboarding, type HostedOnboardingInput } from '../../../services/onboarding/hostedOnboarding';
import { loadOnboardingProgress, markOnboardingComplete, resetOnboardingProgress, saveOnboardingProgress, saveOnboardingResponse, type OnboardingProgressState } from '../../../services/onboarding/onboardingPersistence';
import { loadSupabase } from '../../../services/supabaseClient';
import type { AccountGreeting } from '../../../pages/account/accountGreeting';
import type { AccountMethod } from '../../../pages/account/accountFlow';
import { initializeAppServices, pushNow, restoreFromCloud, startCloudSync, stopCloudSync } from '../../../services/cloudSync';
import { createLegacyOnboardingStore, type LegacyOnboardingStore } from '../../../onboarding/legacy/legacyStore';
import { onboardingResumeScreen } from '../interim/onboardingResume';
import { launchAtLogin, type LaunchAtLogin } from '../launchAtLogin';
import type { RestoreCard } from '../LaunchCard';
import type { IdentityGate } from '../startupDecisions';
import type { CloudPullSummary, SyncChipState } from '../syncChip';
import { windowTimers, type StartupTimers } from '../timers';

export const SIGN_IN_SCREENS = new Set(['hook-0-0', 'authentication-0-0', 'cloud-account-0-1']);
/** The screen behind the offline notice until "Try again" routes. */
export const CONNECT_REQUIRED_SCREEN = 'connect-required';
export const STARTUP_TIMES = {
  identityRecoveryMs: 1800,
  openingCardAfterMs: 1200,
  syncLoopAfterMs: 3000,
} as const;

/** The legacy answers record the routing rebuilds, clears and hands on at completion. */
export type OnboardingData = Pick<LegacyOnboardingStore, 'hydrateFromResponses' | 'clearData' | 'getFullData'>;

/** What start-up routing needs from the rest of the app; tests hand in their own. */
export interface StartupCollaborators {
  timers: StartupTimers;
  gatesEnabled: boolean;
  loadProgress: () => Promise<OnboardingProgressState | null>;
  resetProgress: () => Promise<void>;
  saveProgress: (screen: string) => Promise<void>;
  saveResponse: (key: string, value: unknown) => Promise<void>;
  markComplete: () => Promise<void>;
  deviceHasLinkedAccount: () => Promise<boolean>;
  hasCurrentConsent: () => Promise<boolean>;
  readHostedOnboarding: (authUserId: string) => Promise<HostedOnboarding | null>;
  upsertHostedOnboarding: (input: HostedOnboardingInput) => Promise<void>;
  restoreFromCloud: (reason: string) => Promise<CloudPullSummary | null>;
  pushNow: (reason: string) => Promise<void>;
  startCloudSync: () => void;
  stopCloudSync: () => void;
  initializeAppServices: () => Promise<void>;
  onboardingData: OnboardingData;
  launchAtLogin: LaunchAtLogin;
  /** The hosted client's current session user. */
  readSessionUser: () => Promise<User | null>;
  resumeScreen: typeof onboardingResumeScreen;
}

async function hostedSessionUser(): Promise<User | null> {
  const { data } = await (await loadSupabase()).auth.getSession();
  return data.session?.user ?? null;
}

export function defaultCollaborators(onboardingData: OnboardingData = createLegacyOnboardingStore()): StartupCollaborators {
  return {
    timers: windowTimers,
    gatesEnabled: isDesktopHost(),
    loadProgress: loadOnboardingProgress,
    resetProgress: resetOnboardingProgress,
    saveProgress: saveOnboardingProgress,
    saveResponse: saveOnboardingResponse,
    markComplete: markOnboardingComplete,
    deviceHasLinkedAccount: () => invoke<boolean>('device_has_linked_account').then((linked) => linked === true),
    hasCurrentConsent: () => hasCurrentConsent(),
    readHostedOnboarding: (id) => readHostedOnboarding(id),
    upsertHostedOnboarding: (input) => upsertHostedOnboarding(input),
    restoreFromCloud: (reason) => restoreFromCloud(reason),
    pushNow,
    startCloudSync,
    stopCloudSync,
    initializeAppServices,
    onboardingData,
    launchAtLogin,
    readSessionUser: hostedSessionUser,
    resumeScreen: onboardingResumeScreen,
  };
}

export interface StartupRouterState {
  screen: string;
  gateResolved: boolean;
  reconsentShowing: boolean;
  connectRequired: boolean;
  forcedAuthScreen: boolean;
  pendingEmail: string | null;
  restoreCard: RestoreCard | null;
  setupView: AccountGreeting | null;
  chip: SyncChipState;
  authTeardown: boolean;
  retrying: boolean;
  openingCardShowing: boolean;
  identityGate: IdentityGate;
  sessionUserId: string | null;
  systemScreen: boolean;
}

export interface StartupRouterActions {
  setScreen: (screen: string) => void;
  handleAuthenticated: (method: AccountMethod) => void;
  retrySetup: () => void;
  handleOnboardingComplete: (summary: { accountType: string; displayName: string | null; answers: Record<string, unknown> }) => void;
  signOutFromFlow: () => Promise<void>;
  handleReconsentAgreed: () => void;
  retryConnection: () => void;
  /** The cross-window sign-out: stops tracking, signs out and puts the window on sign-in. */
  signOutEverywhere: () => Promise<void>;
}
