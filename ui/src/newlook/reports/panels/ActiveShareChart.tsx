// Active % over time: the share of tracked time with detected input, per day or per week.
import { useMemo } from 'react';
import type { SessionRecord } from '../../../services/timeline/sessionAdapter';
import { ColumnChart, type ChartColumn } from '../../analytics/charts/ColumnChart';
import { activePercentSeries, sumRecords, type Range } from '../../data/rangeAggregates';
import { Panel, rangeDates, rangeKeyOf, rangeLength, sharePercent, shortDate, weekdayShort } from './panelKit';

export const DAILY_SHARE_CAPTION = 'Daily share of tracked time with detected activity.';
export const WEEKLY_SHARE_CAPTION = 'Weekly share of tracked time with detected activity.';
export const SHARE_FOOTNOTE = 'Activity is a measure of input, not the quality of your work.';

export interface ActiveShareChartProps {
  records: readonly SessionRecord[];
  range: Range;
  showPeriod?: boolean;
}

export function ActiveShareChart({ records, range, showPeriod = true }: ActiveShareChartProps) {
  const series = useMemo(() => activePercentSeries(records, range), [records, range]);
  const totals = useMemo(() => sumRecords(records), [records]);
  const days = rangeLength(range);
  const byDay = series.length <= 7 && days <= 7;
  const columns: ChartColumn[] = series.map((entry) => ({
    key: entry.date,
    height: entry.total > 0 ? entry.percent / 100 : 0,
    parts: [{ key: 'active', color: 'var(--nl-productive)', share: 1 }],
    above: entry.total > 0 ? `${entry.percent}%` : '\u2014',
    below: byDay ? weekdayShort(entry.date) : shortDate(entry.date),
  }));
  return (
    <Panel title="Active % over time" caption={days <= 7 ? DAILY_SHARE_CAPTION : WEEKLY_SHARE_CAPTION} className="rp-active-share">
      {showPeriod && (
        <p className="rp-period">
          <span className="rp-big">{totals.total > 0 ? `${sharePercent(totals.active, totals.total)}%` : '\u2014'}</span>
          <span className="rp-range-dates">{rangeDates(range)}</span>
        </p>
      )}
      <ColumnChart columns={columns} axis={['100%', '50%', '0%']} resetKey={rangeKeyOf(range)} label="Active % over time" />
      <p className="rp-footnote">{SHARE_FOOTNOTE}</p>
    </Panel>
  );
}
