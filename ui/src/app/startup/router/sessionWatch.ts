import { useEffect, useRef } from 'react';
import { errorText } from '../../../platform';
import type { StartupCore } from './core';
import type { StartupRunners } from './runners';

/** A lost session, tracking while signed out, and a change of account. */
export function useSessionWatch(core: StartupCore, runners: StartupRunners) {
  const { auth, tracking, isMainWindow, screen, setScreenState, gateResolved, setForcedAuthScreen, setPendingEmail, sessionUserId, latest } = core;
  const { stopTrackingForAuth } = runners;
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
}
