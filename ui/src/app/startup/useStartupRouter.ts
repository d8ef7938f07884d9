// The main window's start-up routing: which screen it shows first, the restore that must come
// before the popup, the routing after a sign-in, after onboarding and after a lost session, and the
// recovery from a local profile that belongs to another account.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { User } from '@supabase/supabase-js';
import { errorText, invoke, isDesktopHost } from '../../platform';
import { useAuth } from '../../services/auth/AuthProvider';
import { shortId } from '../../services/authMessages';
import { broadcastDataChanged } from '../../services/dataChanged';
import { hasCurrentConsent } from '../../services/onboarding/consent';
import { readHostedOnboarding, upsertHostedOnboarding, type HostedOnboarding, type HostedOnboardingInput } from '../../services/onboarding/hostedOnboarding';
import {
  hasSavedResponses,
  isOnboardingComplete,
  loadOnboardingProgress,
  markOnboardingComplete,
  resetOnboardingProgress,
  saveOnboardingProgress,
  saveOnboardingResponse,
  type OnboardingProgressState,
} from '../../services/onboarding/onboardingPersistence';
import { loadSupabase } from '../../services/supabaseClient';
import { trackEvent } from '../../services/telemetry';
import { useUser } from '../../services/user';
import { accountGreeting, type AccountGreeting } from '../../pages/account/accountGreeting';
import type { AccountMethod } from '../../pages/account/accountFlow';
import * as cloudSync from './interim/cloudSync';
import { createLegacyOnboardingStore, type LegacyOnboardingStore } from '../../onboarding/legacy/legacyStore';
import { onboardingResumeScreen } from './interim/onboardingResume';
import type { StartupTracking } from './startupTracking';
import { launchAtLogin, type LaunchAtLogin } from './launchAtLogin';
import type { RestoreCard } from './LaunchCard';
import { RESTORE_LIMITS, runRestoreStep } from './restoreStep';
import { decideIdentityGate, decideRestoreGate, decideStartupRoute, type IdentityGate } from './startupDecisions';
import { countSyncedChanges, type CloudPullSummary, type SyncChipState } from './syncChip';
import { windowTimers, type StartupTimers } from './timers';
import { runWithMinimumTime } from '../../onboarding/kit/minimumTime';

export const SIGN_IN_SCREENS = new Set(['hook-0-0', 'authentication-0-0', 'cloud-account-0-1']);
/** The screen behind the offline notice until "Try again" routes. */
export const CONNECT_REQUIRED_SCREEN = 'connect-required';
export const STARTUP_TIMES = {
  identityRecoveryMs: 1800,
  openingCardAfterMs: 1200,
  syncLoopAfterMs: 3000,
} as const;

type Responses = OnboardingProgressState['responses'];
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
  startSyncLoop: () => void;
  stopSyncLoop: () => void;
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
    restoreFromCloud: cloudSync.restoreFromCloud,
    pushNow: cloudSync.pushNow,
    startSyncLoop: cloudSync.startSyncLoop,
    stopSyncLoop: cloudSync.stopSyncLoop,
    initializeAppServices: cloudSync.initializeAppServices,
    onboardingData,
    launchAtLogin,
    readSessionUser: hostedSessionUser,
    resumeScreen: onboardingResumeScreen,
  };
}

function accountTypeOf(responses: Responses): unknown {
  const answer = responses.find((response) => response.question_key === 'profile-2-1')?.response_value;
  return answer && typeof answer === 'object' ? (answer as { accountType?: unknown }).accountType : undefined;
}

function anyProgress(progress: OnboardingProgressState | null): boolean {
  return Boolean(progress && (progress.current_screen || progress.completed || hasSavedResponses(progress)));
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

export function useStartupRouter(
  collaborators: StartupCollaborators,
  tracking: StartupTracking,
  isMainWindow: boolean,
): { state: StartupRouterState; actions: StartupRouterActions } {
  const auth = useAuth();
  const user = useUser();
  const deps = collaborators;
  const { timers } = deps;

  const [screen, setScreenState] = useState('tracking');
  const [gateResolved, setGateResolved] = useState(false);
  const [reconsentShowing, setReconsentShowing] = useState(false);
  const [connectRequired, setConnectRequired] = useState(false);
  const [forcedAuthScreen, setForcedAuthScreen] = useState(false);
  const [pendingEmail, setPendingEmail] = useState<string | null>(null);
  const [restoreCard, setRestoreCard] = useState<RestoreCard | null>(null);
  const [setupView, setSetupView] = useState<AccountGreeting | null>(null);
  const [pendingBackground, setPendingBackground] = useState<{ authUserId: string; reason: string } | null>(null);
  const [chip, setChip] = useState<SyncChipState>({ phase: 'idle' });
  const [authTeardown, setAuthTeardown] = useState(false);
  const [retrying, setRetrying] = useState(false);
  const [openingCardShowing, setOpeningCardShowing] = useState(false);

  const sessionUser = auth.session?.user ?? auth.user ?? null;
  const sessionUserId = sessionUser?.id ?? null;
  const identityGate = decideIdentityGate({
    hasAuthSession: sessionUserId !== null,
    userLoading: user.loading,
    hasCurrentUser: user.currentUser !== null,
    localProfileMatchesAuth: sessionUserId === null || user.currentUser?.auth_user_id === sessionUserId,
    userError: user.error,
  });

  // Runners read the latest values through refs: they outlive the render that started them.
  const latest = useRef({ auth, user, tracking, deps, sessionUser, reconsentShowing });
  latest.current = { auth, user, tracking, deps, sessionUser, reconsentShowing };

  const setScreen = useCallback((next: string) => setScreenState(next), []);

  // ---- shared runners -------------------------------------------------------------------------

  const stopping = useRef<Promise<void> | null>(null);
  const stopTrackingForAuth = useCallback(async (reason: string) => {
    if (stopping.current) return stopping.current;
    const { tracking: current } = latest.current;
    if (!current.isTracking) return;
    console.warn(`[AUTH] ${reason}: stopping active tracking session before auth teardown`);
    setAuthTeardown(true);
    const stop = current.stopTracking().finally(() => {
      stopping.current = null;
      setAuthTeardown(false);
    });
    stopping.current = stop;
    return stop;
  }, []);

  const refreshLocalData = useCallback(async () => {
    const { tracking: current, deps: d } = latest.current;
    await Promise.all([
      runRestoreStep('local tracking data', () => current.refreshLocalTrackingData(), RESTORE_LIMITS.localRefreshMs, d.timers),
      runRestoreStep('local project totals', () => current.refreshProjectTotals(), RESTORE_LIMITS.localRefreshMs, d.timers),
    ]);
  }, []);

  const runBlockingRestore = useCallback(async (authUserId: string, reason: string) => {
    const { tracking: current, deps: d } = latest.current;
    const title = 'Restoring your data';
    setRestoreCard({ title, detail: 'Bringing your projects and history from the cloud.', progress: 18 });
    try {
      const summary = await runRestoreStep('cloud restore', () => d.restoreFromCloud(reason), RESTORE_LIMITS.cloudRestoreMs, d.timers);
      setRestoreCard({ title, detail: summary ? 'Almost ready.' : 'Opening what is already on this device.', progress: 84 });
      await runRestoreStep('post-restore sync flush', () => d.pushNow('startup-post-restore'), RESTORE_LIMITS.syncFlushMs, d.timers);
      await runRestoreStep('tracking data refresh', () => current.refreshLocalTrackingData(), RESTORE_LIMITS.localRefreshMs, d.timers);
      await runRestoreStep('project totals refresh', () => current.refreshProjectTotals(), RESTORE_LIMITS.localRefreshMs, d.timers);
      setRestoreCard({ title, detail: 'Almost ready.', progress: 100 });
    } catch (error) {
      console.warn('[APP] Startup cloud restore failed; continuing from local SQLite:', errorText(error));
      setRestoreCard({ title, detail: 'Opening what is already on this device.', progress: 100 });
    } finally {
      setRestoreCard(null);
    }
    void authUserId;
  }, []);

  const loadProgressOrEmpty = useCallback(async (): Promise<OnboardingProgressState | null> => {
    try {
      return await latest.current.deps.loadProgress();
    } catch (error) {
      console.warn('[APP] Failed to load onboarding progress:', errorText(error));
      return null;
    }
  }, []);

  /** A completion without answers is no completion: reset it and treat the progress as empty. */
  const repairProgress = useCallback(async (progress: OnboardingProgressState | null, warning: string) => {
    if (!progress?.completed || hasSavedResponses(progress)) return progress;
    console.warn(warning);
    try {
      await latest.current.deps.resetProgress();
    } catch (error) {
      console.warn('[APP] Failed to reset onboarding progress:', errorText(error));
    }
    return null;
  }, []);

  const resumeFrom = useCallback((progress: OnboardingProgressState | null, local: boolean) => {
    const responses = progress?.responses ?? [];
    return latest.current.deps.resumeScreen(progress?.current_screen ?? null, responses, accountTypeOf(responses), { local });
  }, []);

  // ---- the start-up sequence ------------------------------------------------------------------

  const runs = useRef(0);
  const startupInputs = `${auth.sessionStatus}|${sessionUserId ?? ''}|${Boolean(sessionUser?.email_confirmed_at)}`;
  // A retried restore reports "restored" before it has adopted the session: route once it has.
  const authSettled = !auth.loading && !retrying && !(auth.sessionStatus === 'restored' && !sessionUserId);
  const sequenceWanted = isMainWindow && deps.gatesEnabled && authSettled && (!gateResolved || connectRequired);
  useEffect(() => {
    if (!sequenceWanted) return;
    const run = ++runs.current;
    const cancelled = () => run !== runs.current;
    void (async () => {
      const { auth: a, user: u, deps: d, sessionUser: su } = latest.current;
      const authUserId = su?.id ?? null;
      const emailVerified = Boolean(su?.email_confirmed_at);
      if (authUserId) {
        await u.refreshUser(authUserId);
        if (cancelled()) return;
      }
      let progress = await loadProgressOrEmpty();
      if (cancelled()) return;
      const gate = decideRestoreGate({
        gatesEnabled: d.gatesEnabled,
        hasAuthSession: authUserId !== null,
        emailVerified,
        localOnboardingComplete: isOnboardingComplete(progress),
      });
      if (authUserId && gate === 'blocking') {
        await runBlockingRestore(authUserId, 'startup-restore');
        if (cancelled()) return;
        await latest.current.user.refreshUser(authUserId);
        if (cancelled()) return;
        progress = await loadProgressOrEmpty();
        if (cancelled()) return;
      }
      progress = await repairProgress(progress, '[APP] Ignoring invalid local onboarding completion without saved responses.');
      if (cancelled()) return;
      const firstLaunch = !anyProgress(progress);
      if (progress && hasSavedResponses(progress)) d.onboardingData.hydrateFromResponses(progress.responses);
      else d.onboardingData.clearData();
      const linked = await d.deviceHasLinkedAccount().catch(() => false);
      if (cancelled()) return;
      const consent = await d.hasCurrentConsent();
      if (cancelled()) return;
      const route = decideStartupRoute({
        sessionStatus: a.sessionStatus,
        emailVerified,
        onboardingCompleted: isOnboardingComplete(progress),
        firstLaunch,
        deviceHasLinkedAccount: linked,
        consentCurrent: consent,
      });
      if ((route === 'tracking' || route === 'reconsent') && gate !== 'blocking') {
        await refreshLocalData();
        if (cancelled()) return;
      }
      if (authUserId && gate === 'background') setPendingBackground({ authUserId, reason: 'startup-restore' });
      setConnectRequired(route === 'connect-required');
      switch (route) {
        case 'hook':
          try {
            await d.saveProgress('hook-0-0');
          } catch (error) {
            console.warn('[APP] Failed to save hook onboarding progress:', errorText(error));
          }
          if (cancelled()) return;
          setScreenState('hook-0-0');
          break;
        case 'login':
          setScreenState('authentication-0-0');
          break;
        case 'verify':
          setPendingEmail(su?.email ?? '');
          setScreenState('cloud-account-0-1');
          break;
        case 'onboarding':
          setScreenState(resumeFrom(progress, authUserId === null));
          break;
        case 'tracking':
        case 'reconsent':
          setReconsentShowing(route === 'reconsent');
          setScreenState('tracking');
          break;
        case 'connect-required':
          // Nothing behind the notice: a first screen of "tracking" would open the widget and
          // start the services for a person who never finished setting up.
          setScreenState((current) => (current === 'tracking' ? CONNECT_REQUIRED_SCREEN : current));
          break;
      }
      setGateResolved(true);
    })();
    return () => {
      // A newer run (or unmount) cancels this one at its next await.
      if (runs.current === run) runs.current += 1;
    };
  }, [sequenceWanted, startupInputs, loadProgressOrEmpty, runBlockingRestore, repairProgress, refreshLocalData, resumeFrom]);

  // A plain browser or another window never routes: it shows sign-in or the popup at once.
  useEffect(() => {
    if (auth.loading || gateResolved || (isMainWindow && deps.gatesEnabled)) return;
    setScreenState(sessionUserId ? 'tracking' : 'authentication-0-0');
    setGateResolved(true);
  }, [auth.loading, gateResolved, isMainWindow, deps.gatesEnabled, sessionUserId]);

  useEffect(() => {
    if (gateResolved) {
      setOpeningCardShowing(false);
      return;
    }
    const id = timers.setTimeout(() => setOpeningCardShowing(true), STARTUP_TIMES.openingCardAfterMs);
    return () => timers.clearTimeout(id);
  }, [gateResolved, timers]);

  // ---- background restore ---------------------------------------------------------------------

  const runBackgroundRestore = useCallback(async (authUserId: string, reason: string) => {
    const { tracking: current, deps: d } = latest.current;
    const startedAt = d.timers.now();
    setChip({ phase: 'syncing', startedAt });
    console.info('[APP] Background cloud restore started', { reason, authUserId: shortId(authUserId) });
    const summary = await runRestoreStep('background cloud restore', () => d.restoreFromCloud(`${reason}-background`), RESTORE_LIMITS.cloudRestoreMs, d.timers);
    await runRestoreStep('post-restore sync flush', () => d.pushNow('startup-post-restore'), RESTORE_LIMITS.syncFlushMs, d.timers);
    const changes = countSyncedChanges(summary);
    if (summary) {
      await runRestoreStep('tracking data refresh', () => current.refreshLocalTrackingData(), RESTORE_LIMITS.localRefreshMs, d.timers);
      await runRestoreStep('project totals refresh', () => current.refreshProjectTotals(), RESTORE_LIMITS.localRefreshMs, d.timers);
      broadcastDataChanged('profile');
      if (changes > 0) {
        broadcastDataChanged('time-entries');
        broadcastDataChanged('projects');
      }
    }
    setChip({ phase: 'done', startedAt, finishedAt: d.timers.now(), changes, reachedCloud: summary !== null });
    // The consent may have come down with the restored profile.
    if (latest.current.reconsentShowing && (await latest.current.deps.hasCurrentConsent())) setReconsentShowing(false);
  }, []);

  useEffect(() => {
    if (!pendingBackground) return;
    if (!sessionUserId || sessionUserId !== pendingBackground.authUserId) {
      setPendingBackground(null);
      return;
    }
    if (!isMainWindow || !gateResolved || screen !== 'tracking' || identityGate !== 'ready') return;
    setPendingBackground(null);
    void runBackgroundRestore(pendingBackground.authUserId, pendingBackground.reason);
  }, [pendingBackground, sessionUserId, isMainWindow, gateResolved, screen, identityGate, runBackgroundRestore]);

  // ---- after a sign-in ------------------------------------------------------------------------

  const authRun = useRef({ active: false, seq: 0 });
  const routeAfterAuth = useCallback(async (seq: number) => {
    const stale = () => seq !== authRun.current.seq;
    console.info('[AUTH] handleAuthenticated: post-login routing started');
    setForcedAuthScreen(false);
    setPendingEmail(null);
    const { deps: d, tracking: current } = latest.current;
    try {
      const session = await d.readSessionUser();
      const authUserId = session?.id ?? null;
      await latest.current.user.refreshUser(authUserId);
      if (stale()) return;
      if (authUserId) {
        const fresh = await d.loadProgress();
        const gate = decideRestoreGate({
          gatesEnabled: d.gatesEnabled,
          hasAuthSession: true,
          emailVerified: Boolean(session?.email_confirmed_at),
          localOnboardingComplete: isOnboardingComplete(fresh),
        });
        if (gate === 'background') {
          setPendingBackground({ authUserId, reason: 'post-auth-restore' });
          await refreshLocalData();
        } else {
          await runBlockingRestore(authUserId, 'post-auth-restore');
          await latest.current.user.refreshUser(authUserId);
          await current.refreshLocalTrackingData();
          await current.refreshProjectTotals();
        }
        if (stale()) return;
      }
      const progress = await repairProgress(await d.loadProgress(), '[AUTH] Ignoring invalid local onboarding completion without saved responses.');
      if (stale()) return;
      d.onboardingData.clearData();
      if (progress && hasSavedResponses(progress)) d.onboardingData.hydrateFromResponses(progress.responses);
      if (isOnboardingComplete(progress)) {
        console.info('[AUTH] handleAuthenticated → tracking (local onboarding complete)');
        const consent = await d.hasCurrentConsent();
        if (stale()) return;
        setReconsentShowing(consent === false);
        setScreenState('tracking');
        return;
      }
      console.info('[AUTH] handleAuthenticated: session user', authUserId ? 'present' : 'MISSING');
      if (authUserId) {
        const hosted = await d.readHostedOnboarding(authUserId);
        if (stale()) return;
        if (hosted?.completed) {
          await Promise.all(Object.entries(hosted.onboardingData).map(([key, value]) => d.saveResponse(key, value)));
          await d.markComplete();
          console.info('[AUTH] handleAuthenticated → tracking (cloud onboarding complete)');
          const consent = await d.hasCurrentConsent();
          if (stale()) return;
          setReconsentShowing(consent === false);
          setScreenState('tracking');
          return;
        }
      }
      console.info('[AUTH] handleAuthenticated → onboarding');
      const resume = resumeFrom(progress, authUserId === null);
      setScreenState(resume);
      try {
        await d.saveProgress(resume);
      } catch (error) {
        console.warn('[APP] Failed to save onboarding progress:', resume, errorText(error));
      }
    } catch (error) {
      console.error('[APP] Post-auth routing failed — resuming from saved progress:', errorText(error));
      try {
        const saved = await d.loadProgress();
        if (!stale()) setScreenState(resumeFrom(saved, false));
      } catch (lookup) {
        console.error('[APP] Resume lookup also failed — starting at the hook:', errorText(lookup));
        if (!stale()) setScreenState('hook-0-0');
      }
    }
  }, [refreshLocalData, runBlockingRestore, repairProgress, resumeFrom]);

  const handleAuthenticated = useCallback((method: AccountMethod) => {
    if (authRun.current.active) return;
    const seq = ++authRun.current.seq;
    authRun.current.active = true;
    const { sessionUser: su, deps: d } = latest.current;
    setSetupView(accountGreeting(method, su ?? {}, d.timers.now()));
    // The set-up screen stands for the routing, and shows for its minimum time however fast that is.
    void runWithMinimumTime(
      () => routeAfterAuth(seq),
      undefined,
      (error) => console.error('[APP] Post-auth setup view: routing threw:', errorText(error)),
      d.timers,
    ).then(() => {
      if (seq !== authRun.current.seq) return;
      authRun.current.active = false;
      setSetupView(null);
    });
  }, [routeAfterAuth]);

  const retrySetup = useCallback(() => {
    authRun.current.seq += 1;
    authRun.current.active = false;
    setSetupView(null);
  }, []);

  // A returning greeting without a name takes it from the profile once that belongs to the account.
  useEffect(() => {
    if (!setupView || setupView.kind !== 'returning' || setupView.name || !sessionUser) return;
    const profile = user.currentUser;
    if (!profile || profile.auth_user_id !== sessionUser.id) return;
    const named = accountGreeting('signin', { email: profile.email ?? sessionUser.email, user_metadata: { display_name: profile.display_name } });
    if (named.name) setSetupView({ kind: 'returning', name: named.name });
  }, [setupView, sessionUser, user.currentUser]);

  // ---- onboarding, re-consent and sign-out ----------------------------------------------------

  const handleOnboardingComplete = useCallback((summary: { accountType: string; displayName: string | null; answers: Record<string, unknown> }) => {
    const { sessionUser: su, deps: d } = latest.current;
    trackEvent({ account_type: summary.accountType });
    if (su) {
      d.upsertHostedOnboarding({
        authUserId: su.id,
        email: su.email ?? null,
        displayName: summary.displayName,
        onboardingCompleted: true,
        onboardingData: { ...d.onboardingData.getFullData(), v4: summary.answers },
      }).catch((error: unknown) => console.warn('[APP] Onboarding completion: cloud profile failed (continuing locally):', errorText(error)));
      d.pushNow('onboarding-complete').catch((error: unknown) => console.warn('[APP] Onboarding completion: sync deferred:', errorText(error)));
    }
    void latest.current.user.refreshUser(su?.id ?? null).finally(() => setScreenState('tracking'));
  }, []);

  const toSignIn = useCallback(() => {
    latest.current.deps.onboardingData.clearData();
    setConnectRequired(false);
    setReconsentShowing(false);
    setPendingEmail(null);
    setGateResolved(true);
    setForcedAuthScreen(true);
    setScreenState('authentication-0-0');
  }, []);

  const signOutFromFlow = useCallback(async () => {
    await stopTrackingForAuth('onboarding: use another account');
    try {
      await latest.current.auth.signOut();
    } catch (error) {
      console.error('[AUTH] Sign out from onboarding failed:', errorText(error));
      return;
    }
    toSignIn();
  }, [stopTrackingForAuth, toSignIn]);

  const signOutEverywhere = useCallback(async () => {
    await stopTrackingForAuth('cross-window logout');
    await latest.current.auth.signOut();
    toSignIn();
  }, [stopTrackingForAuth, toSignIn]);

  const handleReconsentAgreed = useCallback(() => {
    setReconsentShowing(false);
    if (latest.current.sessionUser) {
      latest.current.deps.pushNow('reconsent').catch((error: unknown) => console.warn('[APP] Re-consent: sync deferred:', errorText(error)));
    }
  }, []);

  const retryConnection = useCallback(() => {
    setRetrying(true);
    latest.current.auth
      .retryRestore()
      .catch(() => undefined)
      .finally(() => setRetrying(false));
  }, []);

  useEffect(() => {
    if (screen !== 'tracking') setReconsentShowing(false);
  }, [screen]);

  // ---- identity recovery ----------------------------------------------------------------------

  // The wait runs from the first "auth-recovery" of a session user; only "ready" or another
  // session user ends it. The profile reload on a mismatch flips the gate back to "waiting" every
  // few hundred milliseconds, so ending it on every change would keep it from ever firing.
  const recovery = useRef<{ authUserId: string; timer: number } | null>(null);
  const recovering = useRef(false);
  const gateFacts = useRef({ hasCurrentUser: false, localProfileMatchesAuth: false, userError: null as string | null });
  gateFacts.current = {
    hasCurrentUser: user.currentUser !== null,
    localProfileMatchesAuth: sessionUserId === null || user.currentUser?.auth_user_id === sessionUserId,
    userError: user.error,
  };
  useEffect(() => {
    if (!isMainWindow) return;
    const waiting = recovery.current;
    if (waiting && (identityGate === 'ready' || waiting.authUserId !== sessionUserId)) {
      timers.clearTimeout(waiting.timer);
      recovery.current = null;
    }
    if (identityGate !== 'auth-recovery' || !sessionUserId || recovery.current) return;
    const fields = () => ({ authUserId: shortId(sessionUserId), ...gateFacts.current, delayMs: STARTUP_TIMES.identityRecoveryMs });
    console.warn('[APP] Product identity mismatch detected; waiting before recovery', fields());
    if (gateFacts.current.userError) console.warn('[APP] Waiting for product identity readiness:', gateFacts.current.userError);
    const timer = timers.setTimeout(() => {
      recovery.current = null;
      if (recovering.current) return;
      recovering.current = true;
      console.error('[APP] Product identity recovery required; clearing bad auth/local state', fields());
      void (async () => {
        try {
          await stopTrackingForAuth('product identity recovery');
          await latest.current.auth.signOut();
        } catch (error) {
          console.error('[APP] Product identity recovery sign-out failed:', errorText(error));
        }
        setRestoreCard(null);
        toSignIn();
        recovering.current = false;
      })();
    }, STARTUP_TIMES.identityRecoveryMs);
    recovery.current = { authUserId: sessionUserId, timer };
  }, [identityGate, sessionUserId, isMainWindow, timers, stopTrackingForAuth, toSignIn]);

  useEffect(
    () => () => {
      if (recovery.current) timers.clearTimeout(recovery.current.timer);
    },
    [timers],
  );

  // ---- lost session, signed-out tracking, account change --------------------------------------

  const signedOut = !auth.loading && auth.sessionStatus === 'none' && !auth.session && !auth.user;
  useEffect(() => {
    if (!isMainWindow || !gateResolved || screen !== 'tracking' || !signedOut) return;
    stopTrackingForAuth('session lost while tracking').catch((error: unknown) =>
      console.error('[AUTH] Failed to stop tracking after session loss:', errorText(error)),
    );
    latest.current.deps.onboardingData.clearData();
    setPendingEmail(null);
    setForcedAuthScreen(true);
    setScreenState('authentication-0-0');
  }, [isMainWindow, gateResolved, screen, signedOut, stopTrackingForAuth]);

  useEffect(() => {
    if (!isMainWindow || !signedOut || !tracking.isTracking) return;
    stopTrackingForAuth('signed-out auth gate').catch((error: unknown) =>
      console.error('[AUTH] Failed to stop tracking while signed out:', errorText(error)),
    );
  }, [isMainWindow, signedOut, tracking.isTracking, stopTrackingForAuth]);

  const previousUserId = useRef<string | null>(sessionUserId);
  useEffect(() => {
    const before = previousUserId.current;
    previousUserId.current = sessionUserId;
    if (before !== null && before !== sessionUserId) {
      console.info('[APP] Auth scope changed; clearing volatile onboarding form state');
      latest.current.deps.onboardingData.clearData();
    }
  }, [sessionUserId]);

  // ---- once ready: app services and the sync loop ---------------------------------------------

  const ready = isMainWindow && gateResolved && screen === 'tracking' && identityGate === 'ready';
  const servicesStarted = useRef(false);
  useEffect(() => {
    if (!ready || servicesStarted.current) return;
    servicesStarted.current = true;
    console.info('[SERVICES] Initializing app services...');
    latest.current.deps
      .initializeAppServices()
      .then(() => console.info('[SERVICES] ✅ All services initialized'))
      .catch((error: unknown) => console.error('[SERVICES] App services failed to start:', errorText(error)));
  }, [ready]);

  useEffect(() => {
    if (!ready || !sessionUserId) return;
    let started = false;
    const id = timers.setTimeout(() => {
      started = true;
      latest.current.deps.startSyncLoop();
    }, STARTUP_TIMES.syncLoopAfterMs);
    return () => {
      timers.clearTimeout(id);
      if (started) latest.current.deps.stopSyncLoop();
    };
  }, [ready, sessionUserId, timers]);

  // ---- launch at login follows the profile ----------------------------------------------------

  const profileId = user.currentUser?.id ?? null;
  const wantedAtLogin = user.currentUser ? Boolean(user.currentUser.launch_on_startup) : null;
  useEffect(() => {
    if (!isMainWindow || !deps.gatesEnabled || wantedAtLogin === null) return;
    let live = true;
    const plugin = latest.current.deps.launchAtLogin;
    void (async () => {
      try {
        const enabled = await plugin.isEnabled();
        if (!live || enabled === wantedAtLogin) return;
        await (wantedAtLogin ? plugin.enable() : plugin.disable());
        console.info('[APP] Autostart reconciled:', { wanted: wantedAtLogin });
      } catch (error) {
        console.warn('[APP] Autostart reconcile failed:', errorText(error));
      }
    })();
    return () => {
      live = false;
    };
  }, [isMainWindow, deps.gatesEnabled, profileId, wantedAtLogin]);

  const systemScreen =
    forcedAuthScreen ||
    setupView !== null ||
    screen !== 'tracking' ||
    connectRequired ||
    (screen === 'tracking' && identityGate === 'auth-recovery') ||
    reconsentShowing;

  const state = useMemo<StartupRouterState>(
    () => ({
      screen, gateResolved, reconsentShowing, connectRequired, forcedAuthScreen, pendingEmail, restoreCard, setupView, chip,
      authTeardown, retrying, openingCardShowing, identityGate, sessionUserId, systemScreen,
    }),
    [screen, gateResolved, reconsentShowing, connectRequired, forcedAuthScreen, pendingEmail, restoreCard, setupView, chip,
      authTeardown, retrying, openingCardShowing, identityGate, sessionUserId, systemScreen],
  );
  const actions = useMemo<StartupRouterActions>(
    () => ({ setScreen, handleAuthenticated, retrySetup, handleOnboardingComplete, signOutFromFlow, handleReconsentAgreed, retryConnection, signOutEverywhere }),
    [setScreen, handleAuthenticated, retrySetup, handleOnboardingComplete, signOutFromFlow, handleReconsentAgreed, retryConnection, signOutEverywhere],
  );
  return { state, actions };
}
