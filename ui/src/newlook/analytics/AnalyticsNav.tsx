// The navigation between the three analytics pages, shown at the head of each.
import './analyticsNav.css';
export const ANALYTICS_PAGES = [
  { route: 'reports', label: 'Time reports' },
  { route: 'analytics', label: 'Focus & productivity' },
  { route: 'rhythm', label: 'Your rhythm' },
] as const;

export interface AnalyticsNavProps {
  current: (typeof ANALYTICS_PAGES)[number]['route'];
  navigate: (route: string) => void;
}

export function AnalyticsNav({ current, navigate }: AnalyticsNavProps) {
  return (
    <nav className="nl-analytics-nav" aria-label="Analytics pages">
      {ANALYTICS_PAGES.map((page) => (
        <button
          key={page.route}
          type="button"
          className={page.route === current ? 'is-current' : undefined}
          aria-current={page.route === current ? 'page' : undefined}
          onClick={() => {
            if (page.route !== current) navigate(page.route);
          }}
        >
          {page.label}
        </button>
      ))}
    </nav>
  );
}
