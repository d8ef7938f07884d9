// The main window: the start-up routing and everything it shows, on the tracking context.
import type { PlatformKind } from '../../platform';
import { useHostedRelayHost } from '../../services/hostedRelay/useHostedRelayHost';
import { useUpdaterHost } from '../../services/updater';
import { useTimeTracking } from '../startup/interim/timeTracking';
import { StartupRouter } from '../startup/StartupRouter';

export default function MainWindow({ platform }: { platform: PlatformKind }) {
  const tracking = useTimeTracking();
  useHostedRelayHost();
  useUpdaterHost();
  return <StartupRouter platform={platform} tracking={tracking} />;
}
