// The main window's tracking screen: the tracking popup, sized by the shell.
import { useMemo } from 'react';
import { detectPlatform, type PlatformKind } from '../../platform';
import { useUser } from '../../services/user';
import { TrackingPopup } from '../../trackingPopup/TrackingPopup';
import { useReportTrackingSurface } from '../../trackingPopup/trackingSurfaceReport';

export interface MainViewProps {
  screen: string;
  onOpenDashboard: (page: string) => void;
  platform?: PlatformKind;
}

export function MainView({ screen, onOpenDashboard, platform }: MainViewProps) {
  const { currentUser } = useUser();
  useReportTrackingSurface();
  const kind = useMemo(() => platform ?? detectPlatform(), [platform]);
  return (
    <main className="app-shell is-tracking-popup" aria-label="Zendaro" data-screen={screen}>
      <TrackingPopup platform={kind} profile={currentUser} onOpenDashboard={onOpenDashboard} />
    </main>
  );
}
