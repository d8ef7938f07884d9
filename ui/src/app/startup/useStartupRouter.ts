// The main window's start-up routing: which screen it shows first, the restore that must come
// before the popup, the routing after a sign-in, after onboarding and after a lost session, and the
// recovery from a local profile that belongs to another account.
import { useMemo } from 'react';
import type { StartupTracking } from './startupTracking';
import { useStartupCore } from './router/core';
import { useStartupRunners } from './router/runners';
import { useOnboardingExits } from './router/exits';
import { useStartupSequence } from './router/sequence';
import { useBackgroundRestore } from './router/backgroundRestore';
import { useAfterSignIn } from './router/afterSignIn';
import { useIdentityRecovery } from './router/identityRecovery';
import { useSessionWatch } from './router/sessionWatch';
import { useReadyServices } from './router/readyServices';
import { useLaunchAtLoginSync } from './router/launchAtLoginSync';
import type { StartupCollaborators, StartupRouterState, StartupRouterActions } from './router/collaborators';

export * from './router/collaborators';

export function useStartupRouter(
  collaborators: StartupCollaborators,
  tracking: StartupTracking,
  isMainWindow: boolean,
): { state: StartupRouterState; actions: StartupRouterActions } {
  const core = useStartupCore(collaborators, tracking, isMainWindow);
  const runners = useStartupRunners(core);
  useStartupSequence(core, runners);
  useBackgroundRestore(core);
  const { handleAuthenticated, retrySetup } = useAfterSignIn(core, runners);
  const exits = useOnboardingExits(core, runners);
  const { handleOnboardingComplete, signOutFromFlow, signOutEverywhere, handleReconsentAgreed, retryConnection } = exits;
  useIdentityRecovery(core, { ...runners, toSignIn: exits.toSignIn });
  useSessionWatch(core, runners);
  useReadyServices(core);
  useLaunchAtLoginSync(core);
  const { screen, gateResolved, reconsentShowing, connectRequired, forcedAuthScreen, pendingEmail, restoreCard, setupView, chip, authTeardown, retrying, openingCardShowing, identityGate, sessionUserId, setScreen } = core;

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

