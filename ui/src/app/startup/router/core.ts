// The state every start-up section reads and sets, and the refs their runners read it through.
import { useCallback, useRef, useState } from 'react';
import { useAuth } from '../../../services/auth/AuthProvider';
import { useUser } from '../../../services/user';
import type { AccountGreeting } from '../../../pages/account/accountGreeting';
import type { StartupTracking } from '../startupTracking';
import type { RestoreCard } from '../LaunchCard';
import { decideIdentityGate } from '../startupDecisions';
import type { SyncChipState } from '../syncChip';
import type { StartupCollaborators } from './collaborators';

export function useStartupCore(collaborators: StartupCollaborators, tracking: StartupTracking, isMainWindow: boolean) {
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

  return { auth, user, deps, timers, tracking, isMainWindow, screen, setScreenState, gateResolved, setGateResolved, reconsentShowing, setReconsentShowing, connectRequired, setConnectRequired, forcedAuthScreen, setForcedAuthScreen, pendingEmail, setPendingEmail, restoreCard, setRestoreCard, setupView, setSetupView, pendingBackground, setPendingBackground, chip, setChip, authTeardown, setAuthTeardown, retrying, setRetrying, openingCardShowing, setOpeningCardShowing, sessionUser, sessionUserId, identityGate, latest, setScreen };
}

export type StartupCore = ReturnType<typeof useStartupCore>;
