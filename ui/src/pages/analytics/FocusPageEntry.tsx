// The dashboard's Focus & productivity page ("analytics", also reached as "focus" and "elements").
import type { DashboardPageProps } from '../../app/views/dashboardPages';
import { useReportRange } from '../../newlook/analytics/useReportRange';
import { FocusPage } from '../../newlook/focus/FocusPage';

export default function FocusPageEntry({ navigate }: DashboardPageProps) {
  const [rangeKey, setRange] = useReportRange();
  return (
    <FocusPage
      rangeKey={rangeKey}
      onRangeChange={setRange}
      onReports={() => navigate('reports')}
      onCalendar={() => navigate('calendar')}
      onNavigate={navigate}
    />
  );
}
