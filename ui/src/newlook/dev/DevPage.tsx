// The developer pages' wrapper: the shell renders it for the three developer routes (reachable only
// while the switch is on), and each page's code loads the first time it is opened.
import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from 'react';
import type { DashboardPageProps } from '../../app/views/dashboardPages';
import { routeHead } from '../shell/newLookRoutes';
import './dev.css';

export type DevRoot = 'debug' | 'charts-lab' | 'candle-lab';

export interface DevPageViewProps {
  onNavigate: (route: string) => void;
}

type DevView = LazyExoticComponent<ComponentType<DevPageViewProps>>;

const views: Record<DevRoot, DevView> = {
  debug: lazy(() => import('./DebugPage')),
  'candle-lab': lazy(() => import('./CandleLabPage/CandleLabPage')),
  // Brings recharts along, in chunks of its own.
  'charts-lab': lazy(() => import('./ChartsLabPage/ChartsLabPage')),
};

export function DevPage({ root, navigate }: { root: DevRoot; navigate: (route: string) => void }) {
  const View = views[root];
  return (
    <div className="nl-legacy" data-dev-root={root}>
      {View && (
        <Suspense fallback={null}>
          <View onNavigate={navigate} />
        </Suspense>
      )}
    </div>
  );
}

/** The dashboard's page for a developer route. */
export default function DevRoute({ route, navigate }: DashboardPageProps) {
  return <DevPage root={routeHead(route) as DevRoot} navigate={(to) => navigate(to)} />;
}
