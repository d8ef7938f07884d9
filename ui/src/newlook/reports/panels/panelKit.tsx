// What the report panels share: the frame with its head, the empty state, the project list that
// orders stacks and legends, and the short texts of dates and shares.
import { useMemo, type ReactNode } from 'react';
import { Clock } from 'lucide-react';
import { dateKeyNoon, dateKeyList } from '../../../services/dateKeys';
import type { SessionRecord } from '../../../services/timeline/sessionAdapter';
import { useProjects } from '../../data/dataHooks';
import { DEFAULT_PROJECT_COLOR, UNASSIGNED_PROJECT } from '../../data/projectModel';
import type { Range } from '../../data/rangeAggregates';
import './panels.css';

export const EMPTY_PERIOD_TEXT = 'No tracked time in this period.';
export const EN_DASH = '\u2013';

export interface PanelProject {
  id: string;
  name: string;
  color: string;
}

export function Panel({ title, caption, controls, className = '', children, busy }: { title: string; caption?: ReactNode; controls?: ReactNode; className?: string; children: ReactNode; busy?: boolean }) {
  return (
    <section className={`rp-panel ${className}`.trim()} aria-label={title} aria-busy={busy || undefined}>
      <header className="rp-head">
        <div className="rp-head-words">
          <h3>{title}</h3>
          {caption && <p className="rp-caption">{caption}</p>}
        </div>
        {controls && <div className="rp-head-controls">{controls}</div>}
      </header>
      {children}
    </section>
  );
}

export function PanelEmpty({ text = EMPTY_PERIOD_TEXT }: { text?: string }) {
  return (
    <div className="rp-empty" role="status">
      <Clock size={18} aria-hidden="true" />
      <span>{text}</span>
    </div>
  );
}

/**
 * The known projects with Unassigned, then one entry (Unassigned's name and colour) for every
 * project id in the records that is not among them: time on a deleted project stays visible.
 */
export function panelProjects(records: readonly SessionRecord[], projects: readonly PanelProject[]): PanelProject[] {
  const list: PanelProject[] = projects.map(({ id, name, color }) => ({ id, name, color }));
  if (!list.some((project) => project.id === UNASSIGNED_PROJECT.id)) {
    list.push({ id: UNASSIGNED_PROJECT.id, name: UNASSIGNED_PROJECT.name, color: UNASSIGNED_PROJECT.color });
  }
  const known = new Set(list.map((project) => project.id));
  for (const record of records) {
    if (known.has(record.projectId)) continue;
    known.add(record.projectId);
    list.push({ id: record.projectId, name: UNASSIGNED_PROJECT.name, color: DEFAULT_PROJECT_COLOR });
  }
  return list;
}

export function usePanelProjects(records: readonly SessionRecord[]): PanelProject[] {
  const { withUnassigned } = useProjects();
  return useMemo(() => panelProjects(records, withUnassigned), [records, withUnassigned]);
}

/** Whole percent of a part, 0 when the whole is 0. */
export const sharePercent = (part: number, whole: number): number => (whole > 0 ? Math.round((part / whole) * 100) : 0);

/** "Jan 5". */
export const shortDate = (key: string): string => dateKeyNoon(key).toLocaleDateString('en-US', { month: 'short', day: 'numeric' });

/** "Mon". */
export const weekdayShort = (key: string): string => dateKeyNoon(key).toLocaleDateString('en-US', { weekday: 'short' });

export const rangeDates = (range: Range): string => `${shortDate(range.start)} ${EN_DASH} ${shortDate(range.end)}`;

export const rangeLength = (range: Range): number => dateKeyList(range.start, range.end).length;

export const rangeKeyOf = (range: Range): string => `${range.start}:${range.end}`;
