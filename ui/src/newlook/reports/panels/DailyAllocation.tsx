// Daily allocation: one stacked column per day of the range, coloured by project, with a day
// inspector.
import { useMemo, useState } from 'react';
import { X } from 'lucide-react';
import type { SessionRecord } from '../../../services/timeline/sessionAdapter';
import { ColumnChart, type ChartColumn } from '../../analytics/charts/ColumnChart';
import { dailySeries, formatMinutesShort, type Range } from '../../data/rangeAggregates';
import { Panel, rangeDates, rangeKeyOf, shortDate, usePanelProjects, weekdayShort } from './panelKit';

export interface DailyAllocationProps {
  records: readonly SessionRecord[];
  range: Range;
  caption?: string;
  /** With onSelectDay: the selection is the caller's. */
  selectedDay?: string | null;
  onSelectDay?: (day: string | null) => void;
}

/** max(240, the busiest day rounded up to a multiple of 120) minutes. */
export function allocationScaleTop(dayTotals: readonly number[]): number {
  const busiest = Math.max(0, ...dayTotals);
  return Math.max(240, Math.ceil(busiest / 120) * 120);
}

export function DailyAllocation({ records, range, caption, selectedDay, onSelectDay }: DailyAllocationProps) {
  const [ownDay, setOwnDay] = useState<string | null>(null);
  const controlled = onSelectDay !== undefined;
  const selected = controlled ? (selectedDay ?? null) : ownDay;
  const select = (day: string | null) => (controlled ? onSelectDay(day) : setOwnDay(day));
  const projects = usePanelProjects(records);
  const series = useMemo(() => dailySeries(records, range), [records, range]);
  const tracked = useMemo(() => {
    const totals = new Map<string, number>();
    for (const record of records) totals.set(record.projectId, (totals.get(record.projectId) ?? 0) + record.duration);
    return projects.filter((project) => (totals.get(project.id) ?? 0) > 0);
  }, [records, projects]);

  const top = allocationScaleTop(series.map((day) => day.total));
  const short = series.length <= 7;
  const columns: ChartColumn[] = series.map((day) => {
    const parts = projects
      .filter((project) => (day.projects[project.id] ?? 0) > 0)
      .map((project) => ({ key: project.id, color: project.color, share: day.total > 0 ? day.projects[project.id]! / day.total : 0 }));
    const total = day.total > 0 ? formatMinutesShort(day.total) : '\u2014';
    return {
      key: day.date,
      height: day.total / top,
      parts,
      above: total,
      below: short ? weekdayShort(day.date) : String(Number(day.date.slice(8))),
      label: `${shortDate(day.date)}: ${formatMinutesShort(day.total)}`,
      selected: day.date === selected,
    };
  });
  const inspected = selected ? series.find((day) => day.date === selected) : undefined;

  return (
    <Panel title="Daily allocation" caption={caption} controls={<span className="rp-range-dates">{rangeDates(range)}</span>} className="rp-daily">
      <ColumnChart
        columns={columns}
        axis={[`${top / 60}h`, `${top / 120}h`, '0h']}
        resetKey={rangeKeyOf(range)}
        minWidth={Math.max(400, 55 * series.length)}
        onSelect={(day) => select(day === selected ? null : day)}
        label="Daily allocation"
      />
      {inspected && (
        <div className="rp-inspector" role="region" aria-label={`${weekdayShort(inspected.date)} ${shortDate(inspected.date)}`}>
          <div className="rp-inspector-head">
            <strong>
              {weekdayShort(inspected.date)} {shortDate(inspected.date)}
            </strong>
            <button type="button" className="rp-icon-button" aria-label="Close day details" title="Close day details" onClick={() => select(null)}>
              <X size={14} aria-hidden="true" />
            </button>
          </div>
          <p className="rp-inspector-total">
            <span className="rp-big">{formatMinutesShort(inspected.total)}</span> tracked this day
          </p>
          <ul className="rp-inspector-list">
            {tracked.map((project) => (
              <li key={project.id}>
                <span className="rp-dot" style={{ background: project.color }} aria-hidden="true" />
                <span className="rp-name">{project.name}</span>
                <span className="rp-value">{formatMinutesShort(inspected.projects[project.id] ?? 0)}</span>
              </li>
            ))}
          </ul>
        </div>
      )}
      <ul className="rp-legend">
        {tracked.map((project) => (
          <li key={project.id}>
            <span className="rp-dot" style={{ background: project.color }} aria-hidden="true" />
            {project.name}
          </li>
        ))}
        <li className="rp-legend-hint">Click a day for details</li>
      </ul>
    </Panel>
  );
}
