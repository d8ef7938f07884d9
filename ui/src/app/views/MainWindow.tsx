// The main window: start-up gate, screen mode and window chrome around the tracking screen.
import { useEffect, useState } from 'react';
import type { PlatformKind } from '../../platform';
import { useAuth } from '../../services/auth/AuthProvider';
import { setThemeForceLight } from '../../services/theme';
import { useMainWindow } from '../useMainWindow';
import { MainView } from './MainView';

export default function MainWindow({ platform }: { platform: PlatformKind }) {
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
