// The Projects & clients area: every "projects" route lands here and is read by
// parseProjectsRoute into the workspace (two tabs), a client page or a project page.
import { useEffect, useRef, useState } from 'react';
import type { DashboardPageProps } from '../../../app/views/dashboardPages';
import { Icon } from '../../../components/Icon';
import { useUser } from '../../../services/user';
import { useClients, useIconsDir, useProjects } from '../../data/dataHooks';
import { useProfileSummary } from '../../data/profileSummary';
import { ClientDetailPage } from '../ClientDetailPage/ClientDetailPage';
import { ClientEditor } from '../ClientDetailPage/ClientEditor';
import { ProjectDetailPage } from '../ProjectDetailPage/ProjectDetailPage';
import { ProjectEditor } from '../ProjectEditor/ProjectEditor';
import { PageTabs } from '../kit/PageTabs';
import { rangeText } from '../kit/pageText';
import { RangePicker, useProjectsRange, useRangeRecords } from '../kit/rangeFeed';
import { ClientsTab } from './ClientsTab';
import { ProjectsTab } from './ProjectsTab';
import { parseProjectsRoute, projectsTabRoute, type ProjectsTabKey } from './parseProjectsRoute';
import '../kit/projects.css';

export type ProjectsPageProps = Pick<DashboardPageProps, 'route' | 'navigate' | 'openSettings' | 'say'>;

const restOf = (route: string) => route.replace(/^projects\/?/, '');

export default function ProjectsWorkspace(props: ProjectsPageProps) {
  const parsed = parseProjectsRoute(restOf(props.route));
  const { navigate } = props;
  useEffect(() => {
    if (parsed.kind === 'redirect') navigate(parsed.to, { replace: true });
  }, [parsed.kind, navigate]);
  switch (parsed.kind) {
    case 'redirect':
      return null;
    case 'client':
      return <ClientDetailPage key={parsed.clientId} clientId={parsed.clientId} navigate={navigate} say={props.say} />;
    case 'project':
      return <ProjectDetailPage key={parsed.projectId} projectId={parsed.projectId} navigate={navigate} openSettings={props.openSettings} say={props.say} />;
    case 'workspace':
      return <WorkspacePage {...props} tab={parsed.tab} create={parsed.create} />;
  }
}

const numberOr0 = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0);

type Dialog = { kind: 'project' | 'client'; byRoute: boolean } | null;

function WorkspacePage({ navigate, say, tab, create }: ProjectsPageProps & { tab: ProjectsTabKey; create: 'project' | 'client' | null }) {
  const { range } = useProjectsRange();
  const projects = useProjects();
  const clients = useClients();
  const { records, stale } = useRangeRecords(range);
  const { currency } = useProfileSummary();
  const { currentUser } = useUser();
  const iconsDir = useIconsDir();
  const billIdle = currentUser?.bill_idle_time !== false;
  const defaultRate = numberOr0(currentUser?.default_hourly_rate);
  const [dialog, setDialog] = useState<Dialog>(() => (create ? { kind: create, byRoute: true } : null));
  const [freshId, setFreshId] = useState<string | null>(null);
  const tabRef = useRef(tab);
  tabRef.current = tab;

  const closeDialog = () => {
    if (dialog?.byRoute) navigate(projectsTabRoute(tabRef.current), { replace: true });
    setDialog(null);
  };

  const activeCount = projects.projects.filter((project) => project.status !== 'Archived').length;
  const real = projects.projects;

  return (
    <div className={stale ? 'pp-page pp-workspace is-busy' : 'pp-page pp-workspace'} aria-busy={stale || undefined}>
      <header className="pp-heading">
        <div>
          <p className="pp-eyebrow">Your work</p>
          <h1>Projects</h1>
          <p className="pp-subtitle">Time and billable value · {rangeText(range)}</p>
        </div>
        <div className="pp-heading-actions">
          <RangePicker label="Project date range" />
          <button type="button" className="nl-primary" onClick={() => setDialog({ kind: tab === 'clients' ? 'client' : 'project', byRoute: false })}>
            <Icon name="plus" size={16} />
            {tab === 'clients' ? 'New client' : 'New project'}
          </button>
        </div>
      </header>
      <div className="pp-toolbar">
        <PageTabs
          label="Projects and clients"
          value={tab}
          onChange={(next) => navigate(projectsTabRoute(next), { replace: true })}
          tabs={[
            { key: 'projects', label: 'Projects', count: activeCount },
            { key: 'clients', label: 'Clients', count: clients.active.length },
          ]}
        />
        <span className="pp-muted">{rangeText(range)}</span>
      </div>
      {tab === 'projects' ? (
        <ProjectsTab
          projects={projects.withUnassigned}
          clients={clients.clients}
          records={records}
          range={range}
          currency={currency}
          billIdle={billIdle}
          iconsDir={iconsDir}
          freshId={freshId}
          onOpen={(project) => navigate(`projects/${project.id}`)}
        />
      ) : (
        <ClientsTab
          clients={clients.clients}
          projects={real}
          records={records}
          range={range}
          currency={currency}
          freshId={freshId}
          onOpen={(client) => navigate(`projects/client-${client.id}`)}
          onNew={() => setDialog({ kind: 'client', byRoute: false })}
        />
      )}
      {dialog?.kind === 'project' && (
        <ProjectEditor
          projects={real}
          clients={clients.active}
          currency={currency}
          defaultRate={defaultRate}
          onClose={closeDialog}
          onSaved={({ id, name }) => {
            // The create's own data-changed broadcast re-reads the lists.
            setFreshId(id);
            say(`${name} created. It appears in every picker.`);
          }}
        />
      )}
      {dialog?.kind === 'client' && (
        <ClientEditor
          currency={currency}
          onClose={closeDialog}
          onSaved={({ id, name }) => {
            setFreshId(id);
            say(`${name} added. Pick it as the client when you create or edit a project.`);
          }}
        />
      )}
    </div>
  );
}
