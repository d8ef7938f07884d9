// The main window: the start-up routing and everything it shows, on the tracking context.
import type { PlatformKind } from '../../platform';
import { useHostedRelayHost } from '../../services/hostedRelay/useHostedRelayHost';
import { useTimeTracking } from '../startup/interim/timeTracking';
import { StartupRouter } from '../startup/StartupRouter';

export default function MainWindow({ platform }: { platform: PlatformKind }) {
  const tracking = useTimeTracking();
  useHostedRelayHost();
  return <StartupRouter platform={platform} tracking={tracking} />;
}
