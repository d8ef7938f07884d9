// The main window: start-up gate, screen mode and window chrome around the tracking screen.
import { lazy, Suspense, useEffect, useState } from 'react';
import type { PlatformKind } from '../../platform';
import { useAuth } from '../../services/auth/AuthProvider';
import { setThemeForceLight } from '../../services/theme';
import { useUpdaterHost } from '../../services/updater';
import { useMainWindow } from '../useMainWindow';
import { MainView } from './MainView';
import { SignedInCard } from './SignedInCard';

// A page of its own: only a signed-out person needs it.
const AccountScreenHost = lazy(() =>
  import('../../pages/account/AccountScreenHost').then((module) => ({ default: module.AccountScreenHost })),
);

/** Until the start-up routing lands: the account screens for a signed-out person, a card after. */
const ACCOUNT_SCREEN = 'authentication-0-0';

type MainMode = 'pending' | 'account' | 'signed-in' | 'tracking';

export default function MainWindow({ platform }: { platform: PlatformKind }) {
  const { loading, user, signOut } = useAuth();
  useUpdaterHost();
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
      <Suspense fallback={null}>
        <AccountScreenHost initialEmail={user?.email ?? ''} onAuthenticated={() => setMode('signed-in')} />
      </Suspense>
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
