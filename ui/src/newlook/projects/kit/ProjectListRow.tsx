// One project in a list: symbol, name and subtitle, its apps, tracked time over its share of the
// list's total, and its billable value. The whole row opens the project's page.
import { Icon } from '../../../components/Icon';
import type { ProjectRecord } from '../../data/projectModel';
import { formatMinutesShort, type AppTotal, type RecordTotals } from '../../data/rangeAggregates';
import { AppStack } from './bits';
import { formatMoney } from './money';
import { dayLabel, isBillable, projectSubtitle } from './pageText';
import { currentDayKey } from '../../data/rangeAggregates';

export interface ProjectListRowProps {
  project: ProjectRecord;
  totals: RecordTotals;
  apps: readonly AppTotal[];
  listTotal: number;
  currency: string;
  iconsDir?: string | null;
  fresh?: boolean;
  onOpen: (project: ProjectRecord) => void;
}

export function billingCaption(project: ProjectRecord, currency: string): string {
  if (project.billing === 'hourly' && project.rate > 0) return `${formatMoney(project.rate, currency)} / hr`;
  if (project.billing === 'fixed') return `Fixed fee · ${formatMoney(project.fee, currency)}`;
  return 'Non-billable';
}

export function ProjectSymbol({ project, size = 18 }: { project: Pick<ProjectRecord, 'color' | 'status'>; size?: number }) {
  return (
    <span className="pp-symbol" style={{ color: project.color, background: `color-mix(in srgb, ${project.color} 16%, transparent)` }} aria-hidden="true">
      <Icon name={project.status === 'Archived' ? 'archive' : 'folder'} size={size} />
    </span>
  );
}

export function ProjectListRow({ project, totals, apps, listTotal, currency, iconsDir, fresh = false, onOpen }: ProjectListRowProps) {
  const share = listTotal > 0 ? Math.min(100, (totals.total / listTotal) * 100) : 0;
  const parts = projectSubtitle(project);
  if (project.status === 'Archived') parts.push(`Archived ${dayLabel(project.archived ?? currentDayKey())}`);
  return (
    <button type="button" className={fresh ? 'pp-row pp-project-row is-fresh' : 'pp-row pp-project-row'} aria-label={`Open ${project.name}`} onClick={() => onOpen(project)}>
      <span className="pp-cell pp-cell-name">
        <ProjectSymbol project={project} />
        <span className="pp-name-block">
          <span className="pp-row-name">{project.name}</span>
          <span className="pp-row-sub">{parts.join(' · ')}</span>
        </span>
      </span>
      <span className="pp-cell pp-cell-apps">
        <AppStack apps={apps} iconsDir={iconsDir} />
      </span>
      <span className="pp-cell pp-cell-time">
        <span className="pp-figure">{formatMinutesShort(totals.total)}</span>
        <span className="pp-bar" aria-hidden="true">
          <span className="pp-bar-fill" style={{ width: `${share}%`, background: project.color }} />
        </span>
      </span>
      <span className="pp-cell pp-cell-value">
        <span className="pp-figure">{isBillable(project) ? formatMoney(totals.earnings, currency) : '—'}</span>
        <span className="pp-row-sub">{billingCaption(project, currency)}</span>
      </span>
    </button>
  );
}
