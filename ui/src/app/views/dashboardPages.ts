// The dashboard's pages, each loaded the first time it is opened, so neither the main window nor
// the widget ever carries their code (or the charts and clients they pull in).
import { createElement, lazy, useEffect, useReducer, type ComponentType } from 'react';
import { prefetchTasks } from '../../newlook/data/dataHooks';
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

type PageComponent = ComponentType<DashboardPageProps>;

/**
 * A page that shows nothing until its chunk is in and then renders directly. A lazy page suspends,
 * and React reveals suspended content no sooner than 300 ms after the fallback showed: on a first
 * open that wait, not the chunk, was most of the time to the page. `begin` starts the page's first
 * read beside the chunk's load. A chunk that fails to load throws at render, as a lazy page does.
 */
export function directPage(load: () => Promise<{ default: PageComponent }>, begin: () => void = () => undefined): PageComponent {
  let loaded: PageComponent | null = null;
  let failure: { error: unknown } | null = null;
  let loading: Promise<void> | null = null;
  const start = () => {
    if (!loading) {
      // After this render: the read may tell the cache's other readers that it runs.
      queueMicrotask(begin);
      loading = load().then(
        (module) => {
          loaded = module.default;
        },
        (error: unknown) => {
          failure = { error };
        },
      );
    }
    return loading;
  };
  return function DirectPage(props: DashboardPageProps) {
    const [, settled] = useReducer((count: number) => count + 1, 0);
    if (!loaded && !failure) void start();
    useEffect(() => {
      if (loaded || failure) return;
      let live = true;
      void start().then(() => live && settled());
      return () => {
        live = false;
      };
    }, []);
    if (failure) throw failure.error;
    return loaded ? createElement(loaded, props) : null;
  };
}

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
  board: directPage(() => import('../../newlook/tasks/TasksBoardPage'), prefetchTasks),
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
