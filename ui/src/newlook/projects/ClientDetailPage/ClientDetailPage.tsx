// The page of one client: its projects and time for the shared range, details, note and actions.
import { useEffect, useMemo, useRef, useState } from 'react';
import { Icon } from '../../../components/Icon';
import * as db from '../../../services/localDb';
import { useUser } from '../../../services/user';
import { useClients, useIconsDir, useProjects } from '../../data/dataHooks';
import { useProfileSummary } from '../../data/profileSummary';
import { refreshCachedQueries } from '../../data/queryCache';
import { formatMinutesShort, sumRecords } from '../../data/rangeAggregates';
import { ActionMenu, type ActionMenuItem } from '../kit/ActionMenu';
import { ClientMonogram } from '../kit/bits';
import { DetailHeading } from '../kit/DetailHeading';
import { formatMoney } from '../kit/money';
import { PageDialog } from '../kit/PageDialog';
import { PageTabs } from '../kit/PageTabs';
import { billableFootnote, rangeText } from '../kit/pageText';
import { ProjectListRow } from '../kit/ProjectListRow';
import { RangePicker, useProjectsRange, useRangeRecords } from '../kit/rangeFeed';
import { SessionLog } from '../../reports/panels/SessionLog';
import { EMPTY_TOTALS, groupRecordsByProject, projectRowFigures } from '../ProjectsWorkspace/projectRows';
import { ClientEditor } from './ClientEditor';
import { ClientNoteCard } from './ClientNoteCard';

export interface ClientDetailPageProps {
  clientId: string;
  navigate: (route: string, options?: { replace?: boolean }) => void;
  say: (text: string) => void;
}

/** The delay before a dialog opened from another one, so the first has closed. */
export const SECOND_DIALOG_MS = 200;

export const projectCountText = (n: number) => (n === 1 ? '1 project' : `${n} projects`);

export function archiveClientText(n: number): string {
  return `It leaves the client pickers. Its ${n} ${n === 1 ? 'project keeps' : 'projects keep'} the client and every hour. You can restore it any time.`;
}

export function deleteClientText(n: number): string {
  if (n === 0) return 'It has no projects, so nothing else changes. This cannot be undone.';
  return `Its ${n} ${n === 1 ? 'project stays' : 'projects stay'} with every hour, and no client. This cannot be undone.`;
}

type Dialog = 'edit' | 'archive' | 'delete' | null;

export function ClientDetailPage({ clientId, navigate, say }: ClientDetailPageProps) {
  const clients = useClients();
  const projects = useProjects();
  const { range } = useProjectsRange();
  const { records, stale } = useRangeRecords(range);
  const { currency } = useProfileSummary();
  const billIdle = useUser().currentUser?.bill_idle_time !== false;
  const iconsDir = useIconsDir();
  const [tab, setTab] = useState<'projects' | 'entries'>('projects');
  const [dialog, setDialog] = useState<Dialog>(null);
  const later = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (later.current && clearTimeout(later.current)), []);

  const client = clients.clients.find((c) => c.id === clientId) ?? null;
  const own = useMemo(() => projects.projects.filter((project) => project.clientId === clientId), [projects.projects, clientId]);
  const ownRecords = useMemo(() => {
    const groups = groupRecordsByProject(records);
    return own.flatMap((project) => groups.get(project.id) ?? []);
  }, [records, own]);
  const totals = useMemo(() => sumRecords(ownRecords), [ownRecords]);
  const figures = useMemo(() => projectRowFigures(ownRecords), [ownRecords]);

  if (!client) {
    if (clients.loading) return <div className="pp-page" />;
    return (
      <div className="pp-page pp-missing">
        <button type="button" className="pp-back" onClick={() => navigate('projects/clients')}>
          <Icon name="arrow-left" size={16} /> All clients
        </button>
        <div className="pp-empty">
          <h1>Client not found</h1>
          <p>It is not on this device. Archived clients stay in the Archived list.</p>
          <button type="button" className="nl-ghost" onClick={() => navigate('projects/clients')}>Back to clients</button>
        </div>
      </div>
    );
  }

  const name = client.name;
  const run = async (write: () => Promise<unknown>, success: string, failure: string, then?: () => void) => {
    try {
      await write();
    } catch {
      say(failure);
      return;
    }
    refreshCachedQueries('clients');
    refreshCachedQueries('projects');
    say(success);
    then?.();
  };
  const openLater = (next: Dialog) => {
    later.current = setTimeout(() => setDialog(next), SECOND_DIALOG_MS);
  };

  const items: ActionMenuItem[] = [];
  if (client.status === 'Archived') {
    items.push({ label: 'Restore client', icon: <Icon name="arrow-left-right" size={16} />, onSelect: () => void run(() => db.restoreClient(client.id), `${name} is back in the client pickers.`, `${name} could not be restored`) });
  } else {
    items.push({ label: 'Archive client', hint: 'Keeps its projects', icon: <Icon name="archive" size={16} />, onSelect: () => setDialog('archive') });
  }
  items.push({
    label: 'Delete client',
    hint: own.length > 0 ? 'Its projects stay, with no client' : 'It has no projects',
    icon: <Icon name="x" size={16} />,
    danger: true,
    onSelect: () => setDialog('delete'),
  });

  return (
    <div className={stale ? 'pp-page pp-detail pp-client-page is-busy' : 'pp-page pp-detail pp-client-page'} aria-busy={stale || undefined}>
      <DetailHeading
        backLabel="All clients"
        onBack={() => navigate('projects/clients')}
        mark={<ClientMonogram initials={client.initials} large />}
        name={name}
        archived={client.status === 'Archived'}
        subtitle={<>{projectCountText(own.length)} · {currency} · {rangeText(range)}</>}
      >
        <RangePicker label="Client date range" />
        <button type="button" className="nl-ghost" onClick={() => setDialog('edit')}>
          <Icon name="pencil" size={15} /> Edit
        </button>
        <ActionMenu label="More client actions" items={items} />
      </DetailHeading>

      <ul className="pp-metrics">
        <li><span className="pp-label">Tracked</span><span className="pp-metric-value">{formatMinutesShort(totals.total)}</span></li>
        <li><span className="pp-label">Billable</span><span className="pp-metric-value">{formatMinutesShort(totals.billable)}</span><span className="pp-muted">{rangeText(range)}</span></li>
        <li><span className="pp-label">Billable value</span><span className="pp-metric-value">{formatMoney(totals.earnings, currency)}</span></li>
        <li><span className="pp-label">Sessions</span><span className="pp-metric-value">{ownRecords.length}</span></li>
      </ul>

      <div className="pp-detail-grid">
        <div className="pp-detail-main">
          <div className="pp-toolbar">
            <PageTabs
              label="Client views"
              value={tab}
              onChange={setTab}
              tabs={[
                { key: 'projects', label: 'Projects', count: own.length },
                { key: 'entries', label: 'Time entries', count: ownRecords.length },
              ]}
            />
          </div>
          {tab === 'projects' ? (
            <div role="tabpanel" aria-label="Projects">
              {own.length === 0 ? (
                <div className="pp-empty">
                  <h3>No projects yet</h3>
                  <p>Pick {name} as the client when you create or edit a project.</p>
                </div>
              ) : (
                <div className="pp-list" role="list" aria-label="Client projects">
                  {own.map((project) => {
                    const row = figures.get(project.id);
                    return (
                      <div role="listitem" key={project.id}>
                        <ProjectListRow project={project} totals={row?.totals ?? EMPTY_TOTALS} apps={row?.apps ?? []} listTotal={totals.total} currency={currency} iconsDir={iconsDir} onOpen={(p) => navigate(`projects/${p.id}`)} />
                      </div>
                    );
                  })}
                </div>
              )}
              <p className="pp-footnote">{billableFootnote(billIdle)}</p>
            </div>
          ) : (
            <div role="tabpanel" aria-label="Time entries">
              <SessionLog records={ownRecords} />
            </div>
          )}
        </div>
        <aside className="pp-detail-side">
          <section className="pp-card" aria-label="Client details">
            <header className="pp-card-head"><h2>Client details</h2></header>
            <dl className="pp-facts">
              <dt>Contact</dt><dd>{client.contact || '—'}</dd>
              <dt>Email</dt><dd>{client.email || '—'}</dd>
              <dt>Default rate</dt>
              <dd>{client.rate > 0 ? <>{formatMoney(client.rate, currency)} / hr<span className="pp-muted">new projects start here</span></> : '—'}</dd>
              <dt>Currency</dt><dd>{currency}<span className="pp-muted">one for your workspace</span></dd>
            </dl>
          </section>
          <ClientNoteCard client={client} say={say} />
        </aside>
      </div>

      {dialog === 'edit' && (
        <ClientEditor
          client={client}
          currency={currency}
          onClose={() => setDialog(null)}
          onSaved={({ name: saved }) => {
            refreshCachedQueries('clients');
            say(`${saved} saved.`);
          }}
        />
      )}
      {dialog === 'archive' && (
        <PageDialog
          eyebrow={name}
          title={`Archive ${name}?`}
          onClose={() => setDialog(null)}
          actions={(close) => (
            <>
              <button type="button" className="nl-ghost" onClick={close}>Cancel</button>
              <button
                type="button"
                className="nl-primary"
                onClick={() => {
                  close();
                  void run(() => db.archiveClient(client.id), `${name} archived. Its projects keep every hour.`, `${name} could not be archived`);
                }}
              >
                Archive
              </button>
            </>
          )}
        >
          <p>{archiveClientText(own.length)}</p>
        </PageDialog>
      )}
      {dialog === 'delete' && (
        <PageDialog
          eyebrow={name}
          title={`Delete ${name}?`}
          danger
          onClose={() => setDialog(null)}
          actions={(close) => (
            <>
              <button type="button" className="nl-ghost" onClick={close}>Cancel</button>
              {client.status !== 'Archived' && (
                <button type="button" className="nl-ghost" onClick={() => (close(), openLater('archive'))}>Archive instead</button>
              )}
              <button
                type="button"
                className="nl-primary pp-danger"
                onClick={() => {
                  close();
                  void run(() => db.deleteClient(client.id), `${name} deleted.`, `${name} could not be deleted`, () => navigate('projects/clients'));
                }}
              >
                Delete
              </button>
            </>
          )}
        >
          <p>{deleteClientText(own.length)}</p>
        </PageDialog>
      )}
    </div>
  );
}
