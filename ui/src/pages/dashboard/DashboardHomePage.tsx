// The dashboard's home page.
import { useCallback, useMemo } from 'react';
import type { DashboardPageProps } from '../../app/views/dashboardPages';
import { checkInSpans } from '../../services/timeline/sessionSegmentation';
import type { SessionRecord } from '../../services/timeline/sessionAdapter';
import { useAppRows } from '../../newlook/analytics/useAppRows';
import { useNotes, useRecords } from '../../newlook/data/dataHooks';
import { clockStore, useLiveStore } from '../../newlook/data/liveStores';
import { useProfileSummary } from '../../newlook/data/profileSummary';
import { currentDayKey } from '../../newlook/data/rangeAggregates';
import { TodayTimeline } from '../../newlook/timeline/TodayTimeline';

export default function DashboardHomePage({ navigate, openDrawer }: DashboardPageProps) {
  // The clock text changes once a minute, so the day turns over at midnight without a reload.
  const clockText = useLiveStore(clockStore, (state) => state.clock);
  const today = useMemo(() => currentDayKey(), [clockText]); // eslint-disable-line react-hooks/exhaustive-deps
  const range = useMemo(() => ({ start: today, end: today }), [today]);
  const { records } = useRecords(range);
  const { notes } = useNotes(range);
  const rows = useAppRows(range);
  const interval = useProfileSummary().user?.project_check_in_interval_minutes;
  const spans = useMemo(() => checkInSpans(notes, records, { checkInIntervalMin: interval }), [notes, records, interval]);
  const openSession = useCallback((record: SessionRecord) => openDrawer({ kind: 'session', value: record }), [openDrawer]);
  const goCalendar = useCallback(() => navigate('calendar'), [navigate]);
  return (
    <div className="nl-home">
      <h1>Dashboard</h1>
      <TodayTimeline records={records} today={today} spans={spans} rows={rows} openSession={openSession} goCalendar={goCalendar} />
    </div>
  );
}
