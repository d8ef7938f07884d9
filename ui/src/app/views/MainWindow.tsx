// The main window: the start-up routing and everything it shows, on the tracking context, and in
// the desktop shell the tracking requests and live snapshots it serves the other windows.
import type { PlatformKind } from '../../platform';
import { useHostedRelayHost } from '../../services/hostedRelay/useHostedRelayHost';
import { useUpdaterHost } from '../../services/updater';
import { useStartupTracking } from '../startup/startupTracking';
import { StartupRouter } from '../startup/StartupRouter';
import { MainWindowTracking } from '../tracking/MainWindowTracking';

export default function MainWindow({ platform }: { platform: PlatformKind }) {
  const tracking = useStartupTracking();
  useHostedRelayHost();
  useUpdaterHost();
  return (
    <>
      <MainWindowTracking />
      <StartupRouter platform={platform} tracking={tracking} />
    </>
  );
}
