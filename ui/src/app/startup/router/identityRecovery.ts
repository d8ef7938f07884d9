import { useEffect, useRef } from 'react';
import { errorText } from '../../../platform';
import { shortId } from '../../../services/authMessages';
import type { StartupCore } from './core';
import type { StartupRunners } from './runners';
import type { StartupExits } from './exits';
import { STARTUP_TIMES } from './collaborators';

/** Recovery from a local profile that belongs to another account. */
export function useIdentityRecovery(core: StartupCore, helpers: StartupRunners & Pick<StartupExits, 'toSignIn'>) {
  const { user, timers, isMainWindow, setRestoreCard, sessionUserId, identityGate, latest } = core;
  const { stopTrackingForAuth, toSignIn } = helpers;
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
}
