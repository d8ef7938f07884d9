// The dashboard's Your rhythm page: "rhythm/week" opens its second tab.
import type { DashboardPageProps } from '../../app/views/dashboardPages';
import { RhythmPage } from '../../newlook/rhythm/RhythmPage';

export const rhythmTabOf = (route: string) => (route.split('/').slice(1).includes('week') ? 'week' : 'portrait');

export default function RhythmPageEntry({ route, navigate }: DashboardPageProps) {
  return <RhythmPage navigate={navigate} initialTab={rhythmTabOf(route)} />;
}
