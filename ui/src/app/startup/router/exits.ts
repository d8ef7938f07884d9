import { useCallback, useEffect } from 'react';
import { errorText } from '../../../platform';
import { trackEvent } from '../../../services/telemetry';
import { runCompletionWrites } from './completionWrites';
import type { StartupCore } from './core';
import type { StartupRunners } from './runners';

/** Onboarding completion, re-consent, retrying the connection and the sign-outs. */
export function useOnboardingExits(core: StartupCore, runners: StartupRunners) {
  const { screen, setScreenState, setGateResolved, setReconsentShowing, setConnectRequired, setForcedAuthScreen, setPendingEmail, setRetrying, latest } = core;
  const { stopTrackingForAuth } = runners;
  const handleOnboardingComplete = useCallback((summary: { accountType: string; displayName: string | null; answers: Record<string, unknown> }) => {
    const { sessionUser: su, deps: d } = latest.current;
    trackEvent({ account_type: summary.accountType });
    if (su) {
      // In the background, upsert then push (see completionWrites).
      void runCompletionWrites(d, {
        authUserId: su.id,
        email: su.email ?? null,
        displayName: summary.displayName,
        onboardingCompleted: true,
        onboardingData: { ...d.onboardingData.getFullData(), v4: summary.answers },
      });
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

  return { handleOnboardingComplete, toSignIn, signOutFromFlow, signOutEverywhere, handleReconsentAgreed, retryConnection };
}

export type StartupExits = ReturnType<typeof useOnboardingExits>;
