// The dashboard's pages, each loaded the first time it is opened, so neither the main window nor
// the widget ever carries their code (or the charts and clients they pull in).
import { lazy, type ComponentType, type LazyExoticComponent } from 'react';

export interface DashboardPageProps {
  page: string;
}

type PageComponent = LazyExoticComponent<ComponentType<DashboardPageProps>>;

const home: PageComponent = lazy(() => import('../../pages/dashboard/DashboardHomePage'));

const pages: Record<string, PageComponent> = {
  dashboard: home,
};

// Unknown pages show the dashboard's home.
export function dashboardPage(page: string): PageComponent {
  const root = page.split('/')[0] ?? '';
  return Object.prototype.hasOwnProperty.call(pages, root) ? pages[root] : home;
}
