// What a window shows: the main window's screens, the dashboard or the widget; every window shows
// the unconfigured-build screen instead when the build has no backend configuration. Each view is
// its own chunk, so a window loads only the code of what it shows.
import { lazy, Suspense, useEffect } from 'react';
import { currentView, getCurrentWindow, isDesktopHost, type PlatformKind } from '../platform';
import { buildConfig, hasBackendConfig, type BuildConfig } from '../services/buildConfig';
import { setThemeForceLight } from '../services/theme';
import { UnconfiguredScreen } from '../components/SystemScreen/UnconfiguredScreen';
import { setPlatformMarks } from './boot/platformMarks';
import { applyMainWindowMode } from './windows/windowChrome';
import { chromeContext } from './windows/chromeContext';

const MainWindow = lazy(() => import('./views/MainWindow'));
const DashboardView = lazy(() => import('./views/DashboardView'));
const MiniView = lazy(() => import('./views/MiniView'));

export interface AppContentProps {
  platform: PlatformKind;
  config?: BuildConfig;
  view?: string;
}

function useUnconfiguredChrome(platform: PlatformKind, active: boolean, view: string) {
  useEffect(() => {
    if (!active || view !== 'main' || !isDesktopHost()) return;
    document.documentElement.classList.remove('zendaro-launching');
    setThemeForceLight(true);
    void applyMainWindowMode(getCurrentWindow(), 'system-screen', chromeContext(platform));
  }, [active, platform, view]);
}

export function AppContent({ platform, config = buildConfig, view = currentView() }: AppContentProps) {
  const configured = hasBackendConfig(config);
  useEffect(() => setPlatformMarks(platform), [platform]);
  useEffect(() => {
    if (view !== 'mini') return;
    document.body.classList.add('is-mini');
    return () => document.body.classList.remove('is-mini');
  }, [view]);
  useUnconfiguredChrome(platform, !configured, view);

  if (!configured) return <UnconfiguredScreen platform={platform} downloadsUrl={config.downloadsUrl} />;
  let content;
  if (view === 'dashboard') {
    const page = new URLSearchParams(window.location.search).get('page') ?? 'dashboard';
    content = <DashboardView initialPage={page} />;
  } else if (view === 'mini') {
    content = <MiniView />;
  } else {
    content = <MainWindow platform={platform} />;
  }
  return <Suspense fallback={null}>{content}</Suspense>;
}
