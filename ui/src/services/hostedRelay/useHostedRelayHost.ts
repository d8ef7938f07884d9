// One hook for the main window: the relay host and the auth mirror, following main's own auth.
import { useEffect, useRef } from 'react';
import { invoke, isDesktopHost } from '../../platform';
import { getCloudSyncStatus, syncNow } from '../cloudSync';
import { clearRefreshTokenOrThrow } from '../sessionKeychain';
import { useAuth } from '../auth/AuthProvider';
import { loadSupabase } from '../supabaseClient';
import { mirrorOf, type AuthMirror } from './protocol';
import type { MainServices } from './ops';
import { startAuthMirror, startHostedRelay } from './relayHost';

const mainServices: MainServices = {
  syncStatus: getCloudSyncStatus,
  syncNow,
  unlinkProfile: () => invoke('unlink_auth_user').then(() => undefined),
  clearRefreshToken: clearRefreshTokenOrThrow,
};

export function useHostedRelayHost(): void {
  const { session, user, sessionStatus, loading } = useAuth();
  const latest = useRef<{ userId: string | null; mirror: AuthMirror | null }>({ userId: null, mirror: null });
  latest.current = {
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
    return () => {
      sender.current = null;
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
