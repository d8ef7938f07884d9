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
import { AccountScreenHost } from '../pages/account/AccountScreenHost';
import { SignedInCard } from './views/SignedInCard';

export interface AppContentProps {
  platform: PlatformKind;
  config?: BuildConfig;
  view?: string;
}

/** Until the start-up routing lands: the account screens for a signed-out person, a card after. */
const ACCOUNT_SCREEN = 'authentication-0-0';

type MainMode = 'pending' | 'account' | 'signed-in' | 'tracking';

function MainWindow({ platform }: { platform: PlatformKind }) {
  const { loading, user, signOut } = useAuth();
  const [screen, setScreen] = useState('tracking');
  const [mode, setMode] = useState<MainMode>('pending');
  const [signingOut, setSigningOut] = useState(false);
  const [reconsentShowing] = useState(false);
  const gateResolved = !loading && mode !== 'pending';
  const confirmed = user !== null && Boolean(user.email_confirmed_at);
  const systemScreen = screen !== 'tracking' || reconsentShowing;

  // A session found at start-up goes straight to tracking; one made on the account screens
  // waits for the screens to finish, so the frame never flashes the tracking screen between.
  useEffect(() => {
    if (loading) return;
    if (!confirmed) setMode('account');
    else setMode((current) => (current === 'pending' ? 'tracking' : current));
  }, [loading, confirmed]);
  useEffect(() => {
    if (mode === 'account' || mode === 'signed-in') setScreen(ACCOUNT_SCREEN);
  }, [mode]);

  useEffect(() => {
    if (gateResolved) document.documentElement.classList.remove('zendaro-launching');
  }, [gateResolved]);
  useEffect(() => setThemeForceLight(systemScreen), [systemScreen]);

  const windows = useMainWindow(platform, { gateResolved, screen, reconsentShowing, systemScreen }, {
    setScreen,
    signOutEverywhere: signOut,
  });

  if (!gateResolved) return null;
  if (mode === 'account') {
    return (
      <AccountScreenHost
        initialEmail={user?.email ?? ''}
        onAuthenticated={() => setMode('signed-in')}
      />
    );
  }
  if (mode === 'signed-in') {
    const onSignOut = () => {
      setSigningOut(true);
      signOut()
        .catch((error: unknown) => console.error('[AUTH] Sign out failed:', error))
        .finally(() => setSigningOut(false));
    };
    return <SignedInCard platform={platform} email={user?.email ?? ''} busy={signingOut} onSignOut={onSignOut} />;
  }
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
