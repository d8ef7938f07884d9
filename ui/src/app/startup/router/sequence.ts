import { useEffect, useRef } from 'react';
import { errorText } from '../../../platform';
import { hasSavedResponses, isOnboardingComplete, type OnboardingProgressState } from '../../../services/onboarding/onboardingPersistence';
import { decideRestoreGate, decideStartupRoute } from '../startupDecisions';
import type { StartupCore } from './core';
import type { StartupRunners } from './runners';
import { CONNECT_REQUIRED_SCREEN, STARTUP_TIMES } from './collaborators';

function anyProgress(progress: OnboardingProgressState | null): boolean {
  return Boolean(progress && (progress.current_screen || progress.completed || hasSavedResponses(progress)));
}

/** The start-up sequence: the first screen once auth has settled, and the opening card while it runs. */
export function useStartupSequence(core: StartupCore, runners: StartupRunners) {
  const { auth, deps, timers, isMainWindow, setScreenState, gateResolved, setGateResolved, setReconsentShowing, connectRequired, setConnectRequired, setPendingEmail, setPendingBackground, retrying, setOpeningCardShowing, sessionUser, sessionUserId, latest } = core;
  const { refreshLocalData, runBlockingRestore, loadProgressOrEmpty, repairProgress, resumeFrom } = runners;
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
}
