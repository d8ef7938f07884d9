// The dashboard's Time reports page, on the report range the analytics pages share.
import type { DashboardPageProps } from '../../app/views/dashboardPages';
import { useReportRange } from '../../newlook/analytics/useReportRange';
import { ReportsPage } from '../../newlook/reports/ReportsPage';

export default function ReportsPageEntry({ navigate, openDrawer, say }: DashboardPageProps) {
  const [rangeKey, setRange] = useReportRange();
  return (
    <ReportsPage
      rangeKey={rangeKey}
      onRangeChange={setRange}
      onProject={(id) => navigate(`projects/${id}`)}
      onSession={(record) => openDrawer({ kind: 'session', value: record })}
      onCalendar={() => navigate('calendar')}
      onNavigate={navigate}
      say={say}
    />
  );
}
