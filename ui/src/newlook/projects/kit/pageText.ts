// Texts and rules the projects pages share: billable, range and day labels, subtitles, footnote.
import { dateKeyNoon } from '../../../services/dateKeys';
import { formatDayLabel, type Range } from '../../data/rangeAggregates';
import type { ProjectRecord } from '../../data/projectModel';

export function isBillable(project: Pick<ProjectRecord, 'billing' | 'rate' | 'fee'>): boolean {
  return (project.billing === 'hourly' && project.rate > 0) || (project.billing === 'fixed' && project.fee > 0);
}

const shortMonthDay = new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric' });

/** "Mar 4", or "Mar 1 – Mar 28" when the range spans more than one day. */
export function rangeText(range: Range): string {
  const start = shortMonthDay.format(dateKeyNoon(range.start));
  if (range.end === range.start) return start;
  return `${start} – ${shortMonthDay.format(dateKeyNoon(range.end))}`;
}

/** "4 Mar", or "—" without a day. */
export function dayLabel(key: string | null | undefined): string {
  return key ? formatDayLabel(key) : '—';
}

export function billableFootnote(billIdle: boolean | null | undefined): string {
  const counted = billIdle === false ? 'active' : 'active and idle';
  return `Billable value counts ${counted} time at each project’s rate, and a fixed fee once its project has time. It is not an invoice.`;
}

export function projectSubtitle(project: Pick<ProjectRecord, 'real' | 'client'>): string[] {
  if (!project.real) return ['Time without a project'];
  return [project.client || 'No client'];
}
