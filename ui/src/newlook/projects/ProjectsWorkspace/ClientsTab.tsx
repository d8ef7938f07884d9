// The Clients tab: one row per client of the status view, with its projects and range figures.
import { useMemo, useState } from 'react';
import type { SessionRecord } from '../../../services/timeline/sessionAdapter';
import type { ClientRecord, ProjectRecord } from '../../data/projectModel';
import { formatMinutesShort, sumRecords, type Range } from '../../data/rangeAggregates';
import { ClientMonogram } from '../kit/bits';
import { formatMoney } from '../kit/money';
import { rangeText } from '../kit/pageText';
import { groupRecordsByProject } from './projectRows';
import type { StatusView } from './projectFilters';

export interface ClientsTabProps {
  clients: readonly ClientRecord[];
  /** Real projects, archived ones included. */
  projects: readonly ProjectRecord[];
  records: readonly SessionRecord[];
  range: Range;
  currency: string;
  freshId?: string | null;
  onOpen: (client: ClientRecord) => void;
  onNew: () => void;
}

export function ClientsTab({ clients, projects, records, range, currency, freshId, onOpen, onNew }: ClientsTabProps) {
  const [view, setView] = useState<StatusView>('Active');
  const groups = useMemo(() => groupRecordsByProject(records), [records]);
  const recordsOf = (list: readonly ProjectRecord[]) => list.flatMap((project) => groups.get(project.id) ?? []);

  if (clients.length === 0) {
    return (
      <div className="pp-tab-panel" role="tabpanel" aria-label="Clients">
        <div className="pp-empty">
          <h3>No clients yet</h3>
          <p>A client is optional. Projects work fine without one.</p>
          <button type="button" className="nl-primary" onClick={onNew}>New client</button>
        </div>
        <p className="pp-footnote">A client is optional. Amounts are in {currency}, one currency for your workspace.</p>
      </div>
    );
  }

  const anyArchived = clients.some((client) => client.status === 'Archived');
  const shownView = anyArchived ? view : 'Active';
  const shown = clients.filter((client) => client.status === shownView);
  const loose = projects.filter((project) => project.real && !project.clientId && project.status !== 'Archived');

  return (
    <div className="pp-tab-panel" role="tabpanel" aria-label="Clients">
      {anyArchived && (
        <div className="pp-filters">
          <div className="pp-segment" role="group" aria-label="Client status">
            {(['Active', 'Archived'] as const).map((option) => (
              <button key={option} type="button" aria-pressed={shownView === option} onClick={() => setView(option)}>{option}</button>
            ))}
          </div>
        </div>
      )}
      {shown.length === 0 ? (
        <div className="pp-empty">
          {shownView === 'Archived' ? (
            <>
              <h3>Nothing archived</h3>
              <p>Archived clients keep their projects and leave the client pickers.</p>
            </>
          ) : (
            <>
              <h3>No active clients</h3>
              <p>Your clients are archived. Restore one from Archived, or add a new one.</p>
              <button type="button" className="nl-primary" onClick={onNew}>New client</button>
            </>
          )}
        </div>
      ) : (
        <div className="pp-list pp-client-list" role="list" aria-label="Clients">
          <div className="pp-list-head" aria-hidden="true">
            <span>Client</span>
            <span>Projects</span>
            <span>Tracked</span>
            <span>Billable value</span>
            <span>Default rate</span>
          </div>
          {shown.map((client) => {
            const own = projects.filter((project) => project.clientId === client.id);
            const totals = sumRecords(recordsOf(own));
            return (
              <div role="listitem" key={client.id}>
                <button type="button" className={client.id === freshId ? 'pp-row pp-client-row is-fresh' : 'pp-row pp-client-row'} aria-label={`Open ${client.name}`} onClick={() => onOpen(client)}>
                  <span className="pp-cell pp-cell-name">
                    <ClientMonogram initials={client.initials} />
                    <span className="pp-name-block">
                      <span className="pp-row-name">
                        {client.name}
                        {client.status === 'Archived' && <span className="pp-chip is-archived">Archived</span>}
                      </span>
                      <span className="pp-row-sub">{client.contact || client.email || 'No contact yet'}</span>
                    </span>
                  </span>
                  <span className="pp-cell pp-cell-projects">
                    {own.length === 0 ? (
                      <span className="pp-muted">No projects yet</span>
                    ) : (
                      own.map((project) => (
                        <span key={project.id} className="pp-dot-name">
                          <span className="pp-dot" style={{ background: project.color }} aria-hidden="true" />
                          {project.name}
                        </span>
                      ))
                    )}
                  </span>
                  <span className="pp-cell pp-cell-time">
                    <span className="pp-figure">{formatMinutesShort(totals.total)}</span>
                    <span className="pp-row-sub">{formatMinutesShort(totals.billable)} billable</span>
                  </span>
                  <span className="pp-cell pp-cell-value">
                    <span className="pp-figure">{formatMoney(totals.earnings, currency)}</span>
                    <span className="pp-row-sub">{rangeText(range)}</span>
                  </span>
                  <span className="pp-cell pp-cell-rate">
                    <span className="pp-figure">{client.rate > 0 ? formatMoney(client.rate, currency) : '—'}</span>
                    <span className="pp-row-sub">{client.rate > 0 ? 'per hour' : 'No default rate'}</span>
                  </span>
                </button>
              </div>
            );
          })}
          {shownView === 'Active' && loose.length > 0 && (
            <div role="listitem" className="pp-row pp-client-row is-quiet">
              <span className="pp-cell pp-cell-name">
                <ClientMonogram initials={null} />
                <span className="pp-name-block">
                  <span className="pp-row-name">No client</span>
                  <span className="pp-row-sub">Projects without a client</span>
                </span>
              </span>
              <span className="pp-cell pp-cell-projects">
                {loose.map((project) => (
                  <span key={project.id} className="pp-dot-name">
                    <span className="pp-dot" style={{ background: project.color }} aria-hidden="true" />
                    {project.name}
                  </span>
                ))}
              </span>
              <span className="pp-cell pp-cell-time">
                <span className="pp-figure">{formatMinutesShort(sumRecords(recordsOf(loose)).total)}</span>
              </span>
              <span className="pp-cell pp-cell-value"><span className="pp-figure">—</span></span>
              <span className="pp-cell pp-cell-rate"><span className="pp-figure">—</span></span>
            </div>
          )}
        </div>
      )}
      <p className="pp-footnote">A client is optional. Amounts are in {currency}, one currency for your workspace.</p>
    </div>
  );
}
