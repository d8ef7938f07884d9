// The dashboard route "leaderboard": the page takes only the shell's announcement function.
import type { DashboardPageProps } from '../../../app/views/dashboardPages';
import { LeaderboardPage } from './LeaderboardPage';

export default function LeaderboardPageEntry({ say }: DashboardPageProps) {
  return <LeaderboardPage say={say} />;
}
