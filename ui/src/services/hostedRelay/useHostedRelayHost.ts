// One hook for the main window: the relay host and the auth mirror, following main's own auth.
import { useEffect, useRef } from 'react';
import { invoke, isDesktopHost, subscribe } from '../../platform';
import { getCloudSyncStatus, syncNow } from '../cloudSync';
import { clearRefreshTokenOrThrow } from '../sessionKeychain';
import { useAuth } from '../auth/AuthProvider';
import { loadSupabase } from '../supabaseClient';
import { AUTH_RETRY_EVENT, mirrorOf, type AuthMirror } from './protocol';
import type { MainServices } from './ops';
import { startAuthMirror, startHostedRelay } from './relayHost';

const mainServices: MainServices = {
  syncStatus: getCloudSyncStatus,
  syncNow,
  unlinkProfile: () => invoke('unlink_auth_user').then(() => undefined),
  clearRefreshToken: clearRefreshTokenOrThrow,
};

export function useHostedRelayHost(): void {
  const { session, user, sessionStatus, loading, retryRestore } = useAuth();
  const latest = useRef<{ userId: string | null; mirror: AuthMirror | null; offline: boolean; retryRestore: () => Promise<unknown> }>({
    userId: null,
    mirror: null,
    offline: false,
    retryRestore,
  });
  latest.current = {
    offline: sessionStatus === 'offline',
    retryRestore,
    userId: session?.user?.id ?? null,
    // Until main has decided, the dashboard keeps waiting rather than being told "signed out".
    mirror: loading ? null : mirrorOf(user, sessionStatus),
  };
  const sender = useRef<(() => void) | null>(null);

  useEffect(() => {
    if (!isDesktopHost()) return;
    const stopRelay = startHostedRelay({ client: loadSupabase, sessionUserId: () => latest.current.userId, main: mainServices });
    const mirror = startAuthMirror(() => latest.current.mirror);
    sender.current = mirror.send;
    // The dashboard's "Try again": only an offline main restores again; either way the mirror answers.
    const stopRetry = subscribe(AUTH_RETRY_EVENT, () => {
      const retried = latest.current.offline ? latest.current.retryRestore().catch(() => undefined) : Promise.resolve();
      // A turn later, so the mirror read is the one the retry's outcome rendered.
      void retried.then(() => setTimeout(() => sender.current?.(), 0));
    });
    return () => {
      sender.current = null;
      stopRetry();
      stopRelay();
      mirror.stop();
    };
  }, []);

  const userId = user?.id ?? null;
  const confirmed = user?.email_confirmed_at ?? null;
  useEffect(() => {
    sender.current?.();
  }, [userId, confirmed, sessionStatus, loading]);
}
