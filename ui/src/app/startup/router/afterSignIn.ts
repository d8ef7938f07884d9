import { useCallback, useEffect, useRef } from 'react';
import { errorText } from '../../../platform';
import { hasSavedResponses, isOnboardingComplete } from '../../../services/onboarding/onboardingPersistence';
import { accountGreeting } from '../../../pages/account/accountGreeting';
import type { AccountMethod } from '../../../pages/account/accountFlow';
import { decideRestoreGate } from '../startupDecisions';
import { runWithMinimumTime } from '../../../onboarding/kit/minimumTime';
import type { StartupCore } from './core';
import type { StartupRunners } from './runners';

/** The routing after a sign-in, behind the set-up screen. */
export function useAfterSignIn(core: StartupCore, runners: StartupRunners) {
  const { user, setScreenState, setReconsentShowing, setForcedAuthScreen, setPendingEmail, setupView, setSetupView, setPendingBackground, sessionUser, latest } = core;
  const { refreshLocalData, runBlockingRestore, repairProgress, resumeFrom } = runners;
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

  return { handleAuthenticated, retrySetup };
}
