// The dashboard's home page.
import type { DashboardPageProps } from '../../app/views/dashboardPages';

export default function DashboardHomePage(_props: DashboardPageProps) {
  return <h1>Dashboard</h1>;
}
