// The dashboard window: the shell mounts here; until the viewer may see it, a sign-in notice.
import { Suspense, useEffect, useState } from 'react';
import { emit, emitTo, isDesktopHost, listen, type Unlisten } from '../../platform';
import { afterLayoutSettles } from '../windows/windowChrome';
import { isValidIntent, type DashboardIntent } from '../windows/dashboardIntent';
import { useAuxAccess } from './useAuxAccess';
import { dashboardPage } from './dashboardPages';

function useDashboardSignals(initialPage: string) {
  const [page, setPage] = useState(initialPage);
  const [intent, setIntent] = useState<DashboardIntent | null>(null);
  useEffect(() => {
    if (!isDesktopHost()) return;
    const handled = new Set<string>();
    const stops: Unlisten[] = [];
    let live = true;
    const track = (p: Promise<Unlisten>) =>
      p.then((stop) => (live ? stops.push(stop) : stop())).catch(() => undefined);
    void Promise.all([
      track(listen('dashboard:navigate', (next) => {
        if (typeof next === 'string' && next) setPage(next);
      })),
      track(listen('dashboard:intent', (payload) => {
        if (!isValidIntent(payload, Date.now(), handled)) return;
        handled.add(payload.id);
        setPage(payload.page);
        setIntent(payload);
        emitTo('main', 'dashboard:intent-ack', { id: payload.id }).catch(() => undefined);
      })),
    ]).then(() => {
      // An intent sent while this page was still loading waits in the main window.
      if (live) emitTo('main', 'dashboard:intent-pull').catch(() => undefined);
    });
    return () => {
      live = false;
      for (const stop of stops) stop();
    };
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
  useReadySignal(access !== 'checking');
  useEffect(() => {
    document.documentElement.classList.add('nl-dashboard');
    return () => document.documentElement.classList.remove('nl-dashboard');
  }, []);
  if (access === 'checking') return null;
  if (access === 'denied') {
    return (
      <main className="dashboard-notice">
        <h1>Sign in to Zendaro</h1>
        <p>Your dashboard opens after you sign in and finish setup.</p>
      </main>
    );
  }
  const Page = dashboardPage(page);
  return (
    <main className="dashboard-view" data-page={page} data-intent={intent?.id ?? undefined}>
      <Suspense fallback={null}>
        <Page page={page} />
      </Suspense>
    </main>
  );
}
