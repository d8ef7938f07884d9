// What a window shows: the main window's screens, the dashboard or the widget; every window shows
// the unconfigured-build screen instead when the build has no backend configuration.
import { useEffect, useState } from 'react';
import { currentView, getCurrentWindow, isDesktopHost, type PlatformKind } from '../platform';
import { buildConfig, hasBackendConfig, type BuildConfig } from '../services/buildConfig';
import { setThemeForceLight } from '../services/theme';
import { UnconfiguredScreen } from '../components/SystemScreen/UnconfiguredScreen';
import { setPlatformMarks } from './boot/platformMarks';
import { MainView } from './views/MainView';
import { DashboardView } from './views/DashboardView';
import { MiniView } from './views/MiniView';
import { useMainWindow } from './useMainWindow';
import { applyMainWindowMode } from './windows/windowChrome';
import { chromeContext } from './useMainWindow';
import { useAuth } from '../services/auth/AuthProvider';

export interface AppContentProps {
  platform: PlatformKind;
  config?: BuildConfig;
  view?: string;
}

function MainWindow({ platform }: { platform: PlatformKind }) {
  const { signOut } = useAuth();
  const [screen, setScreen] = useState('tracking');
  // Resolved by the start-up routing; with nothing to restore it resolves at once.
  const [gateResolved, setGateResolved] = useState(false);
  const [reconsentShowing] = useState(false);
  useEffect(() => setGateResolved(true), []);
  const systemScreen = screen !== 'tracking' || reconsentShowing;

  useEffect(() => {
    if (gateResolved) document.documentElement.classList.remove('zendaro-launching');
  }, [gateResolved]);
  useEffect(() => setThemeForceLight(systemScreen), [systemScreen]);

  const windows = useMainWindow(platform, { gateResolved, screen, reconsentShowing, systemScreen }, {
    setScreen,
    signOutEverywhere: signOut,
  });

  if (!gateResolved) return null;
  return <MainView screen={screen} onOpenDashboard={(page) => void windows.openDashboardWindow(page)} />;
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
  if (view === 'dashboard') {
    const page = new URLSearchParams(window.location.search).get('page') ?? 'dashboard';
    return <DashboardView initialPage={page} />;
  }
  if (view === 'mini') return <MiniView />;
  return <MainWindow platform={platform} />;
}
