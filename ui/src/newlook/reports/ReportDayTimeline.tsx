// One day's timeline under the daily allocation: today live, a past day frozen at its last record.
import { useMemo } from 'react';
import { checkInSpans } from '../../services/timeline/checkInSpans';
import type { SessionRecord } from '../../services/timeline/sessionAdapter';
import { useAppRows } from '../analytics/useAppRows';
import { useNotes } from '../data/dataHooks';
import { useProfileSummary } from '../data/profileSummary';
import { formatDayLabel } from '../data/rangeAggregates';
import { TodayTimeline } from '../timeline/TodayTimeline';
import { pastDayNowMs } from './reportModel';

export const PAST_DAY_EMPTY = 'Nothing tracked on this day.';

/** "Monday 5 Jan". */
export const timelineDayTitle = (day: string): string => formatDayLabel(day, { weekday: 'long', day: 'numeric', month: 'short' }).replace(',', '');

export interface ReportDayTimelineProps {
  day: string;
  today: string;
  /** The range's records; the day's are picked out. */
  records: readonly SessionRecord[];
  onSession: (record: SessionRecord) => void;
  onCalendar: () => void;
}

export function ReportDayTimeline({ day, today, records, onSession, onCalendar }: ReportDayTimelineProps) {
  const dayRange = useMemo(() => ({ start: day, end: day }), [day]);
  const dayRecords = useMemo(() => records.filter((record) => record.date === day), [records, day]);
  const { notes } = useNotes(dayRange);
  const rows = useAppRows(dayRange);
  const interval = useProfileSummary().user?.project_check_in_interval_minutes;
  const spans = useMemo(() => checkInSpans(notes, dayRecords, { checkInIntervalMin: interval }), [notes, dayRecords, interval]);
  if (day === today) {
    return <TodayTimeline records={dayRecords} today={day} spans={spans} rows={rows} openSession={onSession} goCalendar={onCalendar} />;
  }
  return (
    <TodayTimeline
      records={dayRecords}
      today={day}
      spans={spans}
      rows={rows}
      openSession={onSession}
      nowMs={pastDayNowMs(day, dayRecords)}
      title={timelineDayTitle(day)}
      emptyText={PAST_DAY_EMPTY}
    />
  );
}
