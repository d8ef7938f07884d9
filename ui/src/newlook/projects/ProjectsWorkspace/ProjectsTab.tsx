// The Projects tab: filters, the range summary, and one row per visible project.
import { useMemo, useState } from 'react';
import { Icon } from '../../../components/Icon';
import type { SessionRecord } from '../../../services/timeline/sessionAdapter';
import type { ClientRecord, ProjectRecord } from '../../data/projectModel';
import { formatMinutesShort, sumRecords, type Range } from '../../data/rangeAggregates';
import { formatMoney } from '../kit/money';
import { billableFootnote, rangeText } from '../kit/pageText';
import { ProjectListRow } from '../kit/ProjectListRow';
import { ALL_CLIENTS, NO_CLIENT, effectiveClientFilter, resultCountText, visibleProjects, type StatusView } from './projectFilters';
import { EMPTY_TOTALS, projectRowFigures } from './projectRows';

export interface ProjectsTabProps {
  projects: readonly ProjectRecord[];
  clients: readonly ClientRecord[];
  records: readonly SessionRecord[];
  range: Range;
  currency: string;
  billIdle: boolean;
  iconsDir?: string | null;
  freshId?: string | null;
  onOpen: (project: ProjectRecord) => void;
}

export function ProjectsTab({ projects, clients, records, range, currency, billIdle, iconsDir, freshId, onOpen }: ProjectsTabProps) {
  const [search, setSearch] = useState('');
  const [view, setView] = useState<StatusView>('Active');
  const [clientFilter, setClientFilter] = useState(ALL_CLIENTS);
  const client = effectiveClientFilter(clientFilter, clients);

  const figures = useMemo(() => projectRowFigures(records), [records]);
  const totals = useMemo(() => sumRecords(records), [records]);
  const rows = visibleProjects(projects, { search, view, client }, clients);
  const withActivity = projects.filter((project) => project.real && figures.has(project.id)).length;

  let empty: { title: string; text: string; clear: boolean } | null = null;
  if (rows.length === 0) {
    empty = view === 'Archived' && !search.trim() && client === ALL_CLIENTS
      ? { title: 'Nothing archived', text: 'Archived projects keep every hour and leave the pickers.', clear: false }
      : { title: 'No projects found', text: 'Try another name or a different client.', clear: true };
  }

  return (
    <div className="pp-tab-panel" role="tabpanel" aria-label="Projects">
      <section className="pp-summary" aria-label="Summary">
        <div className="pp-summary-card">
          <span className="pp-label">Time across your projects</span>
          <span className="pp-summary-value">{formatMinutesShort(totals.total)}</span>
          <span className="pp-muted">{rangeText(range)}</span>
        </div>
        <div className="pp-summary-card">
          <span className="pp-label">Projects with activity</span>
          <span className="pp-summary-value">{withActivity}<span className="pp-summary-unit"> projects</span></span>
          <span className="pp-muted">Unassigned time stays visible below</span>
        </div>
        <div className="pp-summary-card">
          <span className="pp-label">Billable value</span>
          <span className="pp-summary-value">{formatMoney(totals.earnings, currency)}</span>
          <span className="pp-muted">{formatMinutesShort(totals.billable)} billable</span>
        </div>
      </section>

      <div className="pp-filters">
        <span className="pp-search">
          <Icon name="search" size={16} />
          <input type="search" value={search} placeholder="Find a project or client" aria-label="Find a project or client" onChange={(event) => setSearch(event.target.value)} />
          {search && (
            <button type="button" className="pp-icon-button is-small" aria-label="Clear project search" title="Clear project search" onClick={() => setSearch('')}>
              <Icon name="x" size={14} />
            </button>
          )}
        </span>
        <div className="pp-segment" role="group" aria-label="Project status">
          {(['Active', 'Archived'] as const).map((option) => (
            <button key={option} type="button" aria-pressed={view === option} onClick={() => setView(option)}>{option}</button>
          ))}
        </div>
        <select className="pp-select" aria-label="Filter projects by client" value={client} onChange={(event) => setClientFilter(event.target.value)}>
          <option value={ALL_CLIENTS}>All clients</option>
          <option value={NO_CLIENT}>No client</option>
          {clients.map((c) => (
            <option key={c.id} value={c.id}>{c.status === 'Archived' ? `${c.name} (archived)` : c.name}</option>
          ))}
        </select>
        <span className="pp-result-count" aria-live="polite">{resultCountText(rows)}</span>
      </div>

      {empty ? (
        <div className="pp-empty">
          <h3>{empty.title}</h3>
          <p>{empty.text}</p>
          {empty.clear && (
            <button type="button" className="nl-ghost" onClick={() => (setSearch(''), setClientFilter(ALL_CLIENTS))}>Clear filters</button>
          )}
        </div>
      ) : (
        <div className="pp-list" role="list" aria-label="Projects">
          <div className="pp-list-head" aria-hidden="true">
            <span>Project</span>
            <span>Applications</span>
            <span>Tracked</span>
            <span>Billable value</span>
          </div>
          {rows.map((project) => {
            const own = figures.get(project.id);
            return (
              <div role="listitem" key={project.id}>
                <ProjectListRow
                  project={project}
                  totals={own?.totals ?? EMPTY_TOTALS}
                  apps={own?.apps ?? []}
                  listTotal={totals.total}
                  currency={currency}
                  iconsDir={iconsDir}
                  fresh={project.id === freshId}
                  onOpen={onOpen}
                />
              </div>
            );
          })}
        </div>
      )}
      <p className="pp-footnote">{billableFootnote(billIdle)}</p>
    </div>
  );
}
