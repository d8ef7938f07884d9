// The dashboard window: the shell mounts here; until the viewer may see it, a sign-in notice.
import { useCallback, useEffect, useState } from 'react';
import { emit, emitTo, isDesktopHost, listen, subscribeAll } from '../../platform';
import { afterLayoutSettles } from '../windows/windowChrome';
import { isValidIntent, type DashboardIntent } from '../windows/dashboardIntent';
import NewLookDashboard from '../../newlook/shell/NewLookDashboard';
import { useAuxAccess } from './useAuxAccess';
import { useUser } from '../../services/user';
import { MirrorTracking } from '../tracking/MainWindowTracking';

interface PageRequest {
  page: string;
  /** Counts requests, so asking twice for the same page navigates twice. */
  seq: number;
}

function useDashboardSignals(initialPage: string) {
  const [page, setPage] = useState<PageRequest>({ page: initialPage, seq: 0 });
  const [intent, setIntent] = useState<DashboardIntent | null>(null);
  useEffect(() => {
    if (!isDesktopHost()) return;
    const handled = new Set<string>();
    return subscribeAll(
      listen,
      [
        [
          'dashboard:navigate',
          (next) => {
            if (typeof next === 'string' && next) setPage((current) => ({ page: next, seq: current.seq + 1 }));
          },
        ],
        [
          'dashboard:intent',
          (payload) => {
            if (!isValidIntent(payload, Date.now(), handled)) return;
            handled.add(payload.id);
            setIntent(payload);
            emitTo('main', 'dashboard:intent-ack', { id: payload.id }).catch(() => undefined);
          },
        ],
      ],
      {
        // An intent sent while this page was still loading waits in the main window.
        onReady: () => void emitTo('main', 'dashboard:intent-pull').catch(() => undefined),
        onError: (event, error) => console.warn(`[NEW_LOOK] ${event} listener failed`, error),
      },
    );
  }, []);
  return { page, intent };
}

function useReadySignal(when: boolean) {
  useEffect(() => {
    if (!when || !isDesktopHost()) return;
    return afterLayoutSettles(() => void emit('dashboard:ready').catch(() => undefined));
  }, [when]);
}

export default function DashboardView({ initialPage }: { initialPage: string }) {
  const access = useAuxAccess();
  const { page, intent } = useDashboardSignals(initialPage);
  const { currentUser, updateUserData } = useUser();
  const profileId = currentUser?.id ?? null;
  // The look chosen here follows the account too; without a profile there is nothing to save to.
  const saveTheme = useCallback(
    async (theme: 'light' | 'dark') => {
      if (profileId) await updateUserData(profileId, { theme });
    },
    [profileId, updateUserData],
  );
  useReadySignal(access !== 'checking');
  useEffect(() => {
    document.documentElement.classList.add('nl-dashboard');
    return () => document.documentElement.classList.remove('nl-dashboard');
  }, []);
  let content = null;
  if (access === 'denied') {
    content = (
      <main className="dashboard-notice">
        <h1>Sign in to Zendaro</h1>
        <p>Your dashboard opens after you sign in and finish setup.</p>
      </main>
    );
  } else if (access !== 'checking') {
    content = <NewLookDashboard page={page.page} pageRequest={page.seq} intent={intent} saveTheme={saveTheme} />;
  }
  return (
    <>
      <MirrorTracking followActiveProject />
      {content}
    </>
  );
}
