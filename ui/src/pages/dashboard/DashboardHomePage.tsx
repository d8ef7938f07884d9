// The dashboard's home page.
import type { DashboardPageProps } from '../../app/views/dashboardPages';
import { DashboardHome } from '../../newlook/home/DashboardHome';

export default function DashboardHomePage({ navigate, openDrawer }: DashboardPageProps) {
  return <DashboardHome navigate={navigate} openDrawer={openDrawer} />;
}
