// Each head's page, loaded the first time it is opened. Pages still to come show an empty card.

export type { DashboardPageProps as NewLookPageProps } from '../../app/views/dashboardPages';
export { dashboardPage as pageFor } from '../../app/views/dashboardPages';

export const PAGE_TITLES: Record<string, string> = {
  dashboard: 'Dashboard',
  calendar: 'Calendar',
  board: 'Tasks board',
  rhythm: 'Your rhythm',
  analytics: 'Focus & productivity',
  reports: 'Time reports',
  projects: 'Projects',
  leaderboard: 'Leaderboard',
  widget: 'Desktop widget',
  debug: 'Diagnostics',
  'charts-lab': 'Charts Lab',
  'candle-lab': 'Zendaro Lab',
};

export function PageCard({ title, ...rest }: { title: string; [data: `data-${string}`]: string }) {
  return (
    <section className="nl-page-card nl-empty-page" aria-label={title} {...rest}>
      <h1>{title}</h1>
    </section>
  );
}

