// The dashboard's pages, each loaded the first time it is opened, so neither the main window nor
// the widget ever carries their code (or the charts and clients they pull in).
import { lazy, type ComponentType, type LazyExoticComponent } from 'react';
import type { CalendarState, SetCalendarState } from '../../newlook/calendar/CalendarPage/calendarState';

/** What the dashboard shell hands every page. */
export interface DashboardPageProps {
  route: string;
  /** The same route text, for pages that read the window's page. */
  page: string;
  navigate: (route: string, options?: { replace?: boolean }) => void;
  openDrawer: (content: { kind: string; value?: unknown }) => void;
  openSettings: (tab?: string) => void;
  say: (text: string) => void;
  /** The calendar's state, held by the shell while the calendar's routes show, and its ways out. */
  calendar?: {
    state: CalendarState;
    setState: SetCalendarState;
    /** The Workbook for the calendar's day ("calendar/edit"), scrolled to the top. */
    onEditEntries?: () => void;
    /** The dashboard home, where Today's timeline is. */
    onOpenDashboard?: () => void;
  };
}

type PageComponent = LazyExoticComponent<ComponentType<DashboardPageProps>>;

const home: PageComponent = lazy(() => import('../../pages/dashboard/DashboardHomePage'));

// One wrapper for the three developer routes; the shell reaches them only while the switch is on.
const developer: PageComponent = lazy(() => import('../../newlook/dev/DevPage'));

const pages: Record<string, PageComponent> = {
  dashboard: home,
  projects: lazy(() => import('../../newlook/projects/ProjectsWorkspace/ProjectsWorkspace')),
  rhythm: lazy(() => import('../../pages/rhythm/RhythmPageEntry')),
  reports: lazy(() => import('../../pages/reports/ReportsPageEntry')),
  analytics: lazy(() => import('../../pages/analytics/FocusPageEntry')),
  leaderboard: lazy(() => import('../../newlook/leaderboard/LeaderboardPage/LeaderboardPageEntry')),
  // Unfiltered and silent: the route's board drops its messages.
  board: lazy(() => import('../../newlook/tasks/TasksBoardPage')),
  debug: developer,
  'charts-lab': developer,
  'candle-lab': developer,
  calendar: lazy(() => import('../../newlook/calendar/CalendarPage/CalendarPage')),
  widget: lazy(() => import('../../pages/widget/WidgetPage')),
};

/** The page registered for a route head, or null while that page has none yet. */
export function dashboardPage(head: string): PageComponent | null {
  return Object.prototype.hasOwnProperty.call(pages, head) ? pages[head] : null;
}
