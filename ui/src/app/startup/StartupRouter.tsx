// What the main window shows while it starts, signs in, onboards and tracks, in this order of
// precedence: the post-sign-in setup view, the restore card, the offline notice, the start-up
// card, the account check, re-consent, the tracking popup, the sign-in screens, onboarding.
import { lazy, Suspense, useEffect, useMemo, type ReactNode } from 'react';
import { isDesktopHost, type PlatformKind } from '../../platform';
import { useAuth } from '../../services/auth/AuthProvider';
import { isTrayTrackingReady, useQuickActions } from '../../services/quickActions';
import { setThemeForceLight } from '../../services/theme';
import { useMainWindow } from '../useMainWindow';
import { MainView } from '../views/MainView';
import { ConnectRequiredScreen } from './ConnectRequiredScreen';
import type { StartupTracking } from './startupTracking';
import { CHECKING_ACCOUNT_CARD, LaunchCard, OPENING_CARD, type RestoreCard } from './LaunchCard';
import { chromeKindFor } from '../../onboarding/kit/chrome';
import { OnboardingFlow, PostSignInSetup, ReconsentScreen } from './slots';
import { SyncChip } from './SyncChip';
import { useOnboardingDataStore } from '../../onboarding/legacy/OnboardingDataProvider';
import { defaultCollaborators, SIGN_IN_SCREENS, useStartupRouter, type StartupCollaborators } from './useStartupRouter';
import './startup.css';

// A page of its own: only a signed-out person needs it.
const AccountScreenHost = lazy(() =>
  import('../../pages/account/AccountScreenHost').then((module) => ({ default: module.AccountScreenHost })),
);

/** The restore card as the set-up screen reads it: a measured share, or none while it only works. */
const restoreOf = (card: RestoreCard) => ({ progress: typeof card.progress === 'number' ? card.progress : null, detail: card.detail });

export interface StartupRouterProps {
  platform: PlatformKind;
  tracking: StartupTracking;
  collaborators?: Partial<StartupCollaborators>;
  isMainWindow?: boolean;
}

export function StartupRouter({ platform, tracking, collaborators, isMainWindow = true }: StartupRouterProps) {
  const onboardingData = useOnboardingDataStore();
  const deps = useMemo(
    () => ({ ...defaultCollaborators(onboardingData ?? undefined), ...collaborators }),
    [collaborators, onboardingData],
  );
  const { state, actions } = useStartupRouter(deps, tracking, isMainWindow);
  const { user } = useAuth();
  const host = isDesktopHost();

  useEffect(() => {
    if (state.gateResolved) document.documentElement.classList.remove('zendaro-launching');
  }, [state.gateResolved]);
  useEffect(() => setThemeForceLight(state.systemScreen), [state.systemScreen]);

  const windows = useMainWindow(
    platform,
    { gateResolved: state.gateResolved, screen: state.screen, reconsentShowing: state.reconsentShowing, systemScreen: state.systemScreen },
    { setScreen: actions.setScreen, signOutEverywhere: actions.signOutEverywhere },
  );

  const trackingReady = isTrayTrackingReady({
    isMainWindow,
    inDesktopShell: host,
    gateResolved: state.gateResolved,
    screen: state.screen,
    identityGate: state.identityGate,
    startupRestoreShowing: state.restoreCard !== null || state.setupView !== null,
    connectRequired: state.connectRequired,
    forcedAuthScreen: state.forcedAuthScreen,
    authTeardownRunning: state.authTeardown,
    reconsentShowing: state.reconsentShowing,
  });
  useQuickActions({
    active: isMainWindow && host,
    trackingReady,
    tracking: { isTracking: tracking.isTracking, onBreak: tracking.onBreak, activeProject: tracking.activeProject },
  });

  const email = user?.email ?? '';
  let content: ReactNode = null;
  if (state.setupView) {
    content = (
      <PostSignInSetup
        setup={state.setupView}
        restore={state.restoreCard ? restoreOf(state.restoreCard) : null}
        onRetry={actions.retrySetup}
        chrome={chromeKindFor(platform)}
      />
    );
  } else if (state.restoreCard) {
    content = <LaunchCard card={state.restoreCard} surface={state.gateResolved ? 'canvas' : 'floating'} />;
  } else if (state.connectRequired) {
    content = <ConnectRequiredScreen platform={platform} retrying={state.retrying} onRetry={actions.retryConnection} />;
  } else if (!state.gateResolved) {
    content = state.openingCardShowing ? <LaunchCard card={OPENING_CARD} surface="floating" /> : null;
  } else if (state.screen === 'tracking' && state.identityGate === 'auth-recovery') {
    content = <LaunchCard card={CHECKING_ACCOUNT_CARD} surface="canvas" />;
  } else if (state.screen === 'tracking' && state.reconsentShowing && !state.forcedAuthScreen) {
    content = (
      <ReconsentScreen
        chrome={chromeKindFor(platform)}
        email={email || undefined}
        onAgreed={actions.handleReconsentAgreed}
        onSignOut={actions.signOutFromFlow}
      />
    );
  } else if (state.screen === 'tracking') {
    content = (
      <>
        <MainView screen={state.screen} onOpenDashboard={(page) => void windows.openDashboardWindow(page)} />
        <SyncChip state={state.chip} timers={deps.timers} />
      </>
    );
  } else if (SIGN_IN_SCREENS.has(state.screen)) {
    content = <AccountScreenHost initialEmail={state.pendingEmail ?? ''} onAuthenticated={actions.handleAuthenticated} />;
  } else {
    content = (
      <OnboardingFlow
        key={state.sessionUserId ?? 'signed-out'}
        platform={platform}
        email={email}
        onComplete={actions.handleOnboardingComplete}
        onSignOut={actions.signOutFromFlow}
      />
    );
  }

  return (
    <div className="startup-root" data-screen={state.screen} data-reconsent={state.reconsentShowing ? 'true' : 'false'} data-gate={state.gateResolved ? 'resolved' : 'pending'}>
      <Suspense fallback={null}>{content}</Suspense>
    </div>
  );
}
