// Activity through the day: average active minutes per weekday and hour over the range, with the
// busiest two-hour window.
import { useMemo, useState } from 'react';
import { dateKeyList, formatHourLabel, formatHourRange, formatHourTick, weekdayIndexMondayFirst } from '../../../services/dateKeys';
import type { SessionRecord } from '../../../services/timeline/sessionAdapter';
import { HeatGrid, HeatScale, type HeatRow } from '../../analytics/charts/HeatGrid';
import { useTimeFormat } from '../../data/profileSummary';
import { hourTotals, peakWindow, weekdayHourMatrix, type Range } from '../../data/rangeAggregates';
import { EN_DASH, Panel } from './panelKit';

export const WEEKDAYS = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'] as const;
export const HEATMAP_CAPTION = 'Average active minutes in each hour. All 24 hours included.';
export const HEATMAP_HINT = 'Hover an hour to see its average';
export const NO_WINDOW_TEXT = 'Track at least three days to reveal an activity window.';

/** Per weekday (Monday first) and hour: the range's active minutes over that weekday's days, rounded. */
export function averageHourMatrix(records: readonly SessionRecord[], range: Range): number[][] {
  const matrix = weekdayHourMatrix(records);
  const days = new Array<number>(7).fill(0);
  for (const key of dateKeyList(range.start, range.end)) days[weekdayIndexMondayFirst(key)]! += 1;
  return matrix.map((hours, weekday) => hours.map((minutes) => (days[weekday]! > 0 ? Math.round(minutes / days[weekday]!) : 0)));
}

/** 0 for none, else in proportion to an hour's full 60 minutes, between 0.14 and 1. */
export const heatShade = (value: number): number => (value > 0 ? Math.min(1, Math.max(0.14, value / 60)) : 0);

export function ActivityHeatmap({ records, range }: { records: readonly SessionRecord[]; range: Range }) {
  const format = useTimeFormat();
  const [point, setPoint] = useState<{ row: number; column: number } | null>(null);
  const values = useMemo(() => averageHourMatrix(records, range), [records, range]);
  const peak = useMemo(() => {
    const observed = new Set(records.filter((record) => record.duration > 0).map((record) => record.date)).size;
    return peakWindow(hourTotals(weekdayHourMatrix(records)), observed);
  }, [records]);

  const hourSpan = (hour: number) => `${formatHourLabel(hour, format)}${EN_DASH}${formatHourLabel(hour + 1, format)}`;
  const rows: HeatRow[] = WEEKDAYS.map((day, weekday) => ({
    key: day,
    label: day,
    cells: values[weekday]!.map((value, hour) => ({
      shade: heatShade(value),
      label: `${day}, ${hourSpan(hour)}: ${value} active minutes per day on average`,
    })),
  }));
  const columnLabels = Array.from({ length: 24 }, (_, hour) => (hour % 3 === 0 ? formatHourTick(hour, format) : ''));
  const pointed = point ? values[point.row]?.[point.column] : undefined;
  const peakEnd = peak ? (peak.hour + 2 > 24 ? peak.hour + 2 - 24 : peak.hour + 2) : 0;

  return (
    <Panel title="Activity through the day" caption={HEATMAP_CAPTION} className="rp-heatmap">
      <HeatGrid rows={rows} columnLabels={columnLabels} selected={point} onPoint={(row, column) => setPoint({ row, column })} label="Activity through the day" />
      <div className="rp-heat-foot">
        <span className="rp-heat-readout" aria-live="polite">
          {point && pointed !== undefined ? `${WEEKDAYS[point.row]} ${formatHourLabel(point.column, format)} · ${pointed} min / hour` : HEATMAP_HINT}
        </span>
        <HeatScale from="0m" to="60m" />
      </div>
      <p className="rp-peak">{peak ? `${formatHourRange(peak.hour, peakEnd, format)} is your busiest activity window in this period.` : NO_WINDOW_TEXT}</p>
    </Panel>
  );
}
