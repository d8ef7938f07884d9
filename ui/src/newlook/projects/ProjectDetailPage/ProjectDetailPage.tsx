// The page of one project ("unassigned": time without a project): its range figures, charts
// and sessions, the side sheet, and its actions (track, edit, archive, restore, delete, export).
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { Icon } from '../../../components/Icon';
import * as db from '../../../services/localDb';
import { exportSessionsCsv } from '../../../services/sessionsCsv';
import { UNASSIGNED_PROJECT_ID } from '../../../services/timeline/sessionAdapter';
import { PROJECTS_KEY, PROJECT_KINDS, loadProjects } from '../../data/loaders';
import { useClients, useNotes, useProjects } from '../../data/dataHooks';
import { sessionStore, useLiveStore } from '../../data/liveStores';
import { useProfileSummary } from '../../data/profileSummary';
import { UNASSIGNED_PROJECT, projectById, type ProjectRecord } from '../../data/projectModel';
import { refreshCachedQueries, useCachedQuery } from '../../data/queryCache';
import { addDaysToKey } from '../../../services/dateKeys';
import { currentDayKey, formatMinutesShort, mergeAppMinutes, sumRecords } from '../../data/rangeAggregates';
import { uiStore } from '../../live/uiStore';
import { ActiveShareChart, ActivityHeatmap, DailyAllocation, SessionLog, TopAppsPanel } from '../../reports/panels';
import { ActionMenu, type ActionMenuItem } from '../kit/ActionMenu';
import { DetailHeading } from '../kit/DetailHeading';
import { formatMoney } from '../kit/money';
import { PageDialog } from '../kit/PageDialog';
import { PageTabs } from '../kit/PageTabs';
import { isBillable, projectSubtitle, rangeText } from '../kit/pageText';
import { ProjectSymbol } from '../kit/ProjectListRow';
import { RangePicker, useProjectsRange, useRangeRecords } from '../kit/rangeFeed';
import { ProjectEditor } from '../ProjectEditor/ProjectEditor';
import { projectExportFileName } from './fileSlug';
import { ProjectContextSheet } from './ProjectContextSheet';
import { ProjectNoteCard } from './ProjectNoteCard';
import { ProjectRulesCard } from './ProjectRulesCard';
import { COUNTING, STOP_FIRST, archiveDialogText, deleteDialogText, deletedText, exportedText, isTrackedRefusal } from './projectPageText';

export interface ProjectDetailPageProps {
  projectId: string;
  navigate: (route: string, options?: { replace?: boolean }) => void;
  openSettings: (tab?: string) => void;
  say: (text: string) => void;
}

export const PROJECT_ENTRIES_KEY = 'project-entries';
const ENTRY_KINDS = ['time-entries', 'projects'] as const;
const SHEET_GAP_PX = 14;
const SECOND_DIALOG_MS = 200;

type Dialog = 'edit' | 'archive' | 'delete' | null;

export function ProjectDetailPage({ projectId, navigate, openSettings, say }: ProjectDetailPageProps) {
  const projects = useProjects();
  const clients = useClients();
  const { range } = useProjectsRange();
  const steady = useRangeRecords(range);
  const { currency } = useProfileSummary();
  // Read through the same cache entry as useProjects, to tell "not loaded yet" from "not there".
  const projectRows = useCachedQuery(PROJECTS_KEY, loadProjects, { kinds: PROJECT_KINDS });
  const entries = useCachedQuery(PROJECT_ENTRIES_KEY, db.getProjectEntries, { kinds: ENTRY_KINDS });
  const today = currentDayKey();
  const { notes } = useNotes({ start: addDaysToKey(today, -364), end: today });
  const live = { tracking: useLiveStore(sessionStore, (s) => s.tracking), projectId: useLiveStore(sessionStore, (s) => s.projectId) };
  const [tab, setTab] = useState<'overview' | 'sessions'>('overview');
  const [sheetOpen, setSheetOpen] = useState(false);
  const [dialog, setDialog] = useState<Dialog>(null);
  const [deleting, setDeleting] = useState(false);
  const [sheetTop, setSheetTop] = useState(116);
  const heading = useRef<HTMLElement>(null);
  const toggle = useRef<HTMLButtonElement>(null);
  const later = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (later.current && clearTimeout(later.current)), []);

  const project: ProjectRecord | null = projectId === UNASSIGNED_PROJECT_ID
    ? (UNASSIGNED_PROJECT as ProjectRecord)
    : projects.projects.find((p) => p.id === projectId) ?? null;

  const own = useMemo(() => steady.records.filter((record) => record.projectId === projectId), [steady.records, projectId]);
  const totals = useMemo(() => sumRecords(own), [own]);
  const topApps = useMemo(() => mergeAppMinutes(own).slice(0, 2).map((app) => app.name), [own]);
  const allTimeSeconds = entries.data === undefined ? null : entries.data.filter((row) => row.project_id === projectId).reduce((sum, row) => sum + row.duration, 0);
  const hasTime = (allTimeSeconds ?? 0) > 0 || own.length > 0;
  const tracked = live.tracking && live.projectId === projectId;

  useLayoutEffect(() => {
    const element = heading.current;
    if (!element) return;
    const place = () => setSheetTop(element.getBoundingClientRect().bottom + SHEET_GAP_PX);
    place();
    if (typeof ResizeObserver !== 'function') return;
    const observer = new ResizeObserver(place);
    observer.observe(element);
    return () => observer.disconnect();
  }, [project !== null]);

  if (!project) {
    if (projectRows.data === undefined) return <div className="pp-page" />;
    return (
      <div className="pp-page pp-missing">
        <button type="button" className="pp-back" onClick={() => navigate('projects')}>
          <Icon name="arrow-left" size={16} /> All projects
        </button>
        <div className="pp-empty">
          <h1>This project is gone</h1>
          <p>It is not on this device. Archived projects stay in the Archived list.</p>
          <button type="button" className="nl-ghost" onClick={() => navigate('projects')}>Back to projects</button>
        </div>
      </div>
    );
  }

  const name = project.name;
  const archived = project.status === 'Archived';
  const refreshProjects = () => {
    void projects.refresh();
    refreshCachedQueries('projects');
  };

  const restore = async () => {
    try {
      await db.restoreProject(project.id);
    } catch {
      say(`${name} could not be restored`);
      return;
    }
    refreshProjects();
    say(`${name} is back in every picker.`);
  };

  const archive = async () => {
    try {
      await db.archiveProject(project.id);
    } catch (failure) {
      say(isTrackedRefusal(failure) ? `${name} is being tracked. Stop or switch first.` : `${name} could not be archived`);
      return;
    }
    refreshProjects();
    say(`${name} archived. Every hour is kept.`);
  };

  const remove = async (close: () => void) => {
    if (deleting || allTimeSeconds === null) return;
    setDeleting(true);
    let outcome: db.DeleteProjectOutcome;
    try {
      outcome = await db.deleteProject(project.id);
    } catch (failure) {
      setDeleting(false);
      say(isTrackedRefusal(failure) ? `${name} is being tracked. Stop or switch first.` : `${name} could not be deleted`);
      close();
      return;
    }
    refreshCachedQueries('projects');
    refreshCachedQueries(PROJECT_ENTRIES_KEY);
    say(deletedText(name, outcome.moved_seconds));
    close();
    navigate('projects');
  };

  const exportRecords = async () => {
    const result = await exportSessionsCsv(own, projectExportFileName(name, range), (id) => projectById(id).name);
    if (result.cancelled) return;
    say(result.ok ? exportedText(result.rows) : 'The export did not finish');
  };

  const items: ActionMenuItem[] = [];
  if (project.real) {
    const deleteItem: ActionMenuItem = {
      key: 'delete',
      label: 'Delete project',
      danger: true,
      disabled: tracked || allTimeSeconds === null,
      hint: tracked ? STOP_FIRST : allTimeSeconds === null ? COUNTING : hasTime ? 'Its time moves to Unassigned' : 'It has no tracked time',
      icon: <Icon name="x" size={16} />,
      onSelect: () => setDialog('delete'),
    };
    if (archived) {
      items.push({ key: 'restore', label: 'Restore project', icon: <Icon name="arrow-left-right" size={16} />, onSelect: () => void restore() }, deleteItem);
    } else {
      const trackedName = projectById(live.projectId).name;
      items.push(
        tracked
          ? { key: 'track', label: 'Tracking now', hint: 'This project is running', disabled: true, icon: <Icon name="timer" size={16} />, onSelect: () => undefined }
          : live.tracking
            ? { key: 'track', label: `Switch to ${name}`, hint: `From ${trackedName}`, icon: <Icon name="arrow-left-right" size={16} />, onSelect: () => void uiStore.switchProject(project.id) }
            : { key: 'track', label: 'Start tracking', hint: 'On this project, now', icon: <Icon name="play" size={16} />, onSelect: () => void uiStore.start(project.id) },
        {
          key: 'archive',
          label: 'Archive project',
          hint: tracked ? STOP_FIRST : 'Keeps every hour',
          disabled: tracked,
          icon: <Icon name="archive" size={16} />,
          onSelect: () => setDialog('archive'),
        },
        deleteItem,
      );
    }
  }

  const billable = isBillable(project);
  return (
    <div className={steady.stale ? 'pp-page pp-detail is-busy' : 'pp-page pp-detail'} data-project={project.id} aria-busy={steady.stale || undefined}>
      <DetailHeading
        ref={heading}
        backLabel="All projects"
        onBack={() => navigate('projects')}
        mark={<ProjectSymbol project={project} size={22} />}
        name={name}
        archived={archived}
        subtitle={<>{projectSubtitle(project)[0]} · {rangeText(range)}</>}
      >
        <RangePicker label="Project date range" />
        <button type="button" className="pp-icon-button" aria-label="Export project report" title="Export project report" disabled={own.length === 0} onClick={() => void exportRecords()}>
          <Icon name="download" size={16} />
        </button>
        {project.real && (archived ? (
          <button type="button" className="nl-ghost" onClick={() => void restore()}>Restore</button>
        ) : (
          <button type="button" className="nl-ghost" onClick={() => setDialog('edit')}>
            <Icon name="pencil" size={15} /> Edit
          </button>
        ))}
        {items.length > 0 && <ActionMenu label="More project actions" items={items} />}
      </DetailHeading>

      <ul className="pp-metrics">
        <li><span className="pp-label">Tracked</span><span className="pp-metric-value">{formatMinutesShort(totals.total)}</span></li>
        <li>
          <span className="pp-label">Active %</span>
          <span className="pp-metric-value">{totals.total > 0 ? `${Math.round(totals.activePercent)}%` : '—'}</span>
          <span className="pp-muted">{formatMinutesShort(totals.active)} active</span>
        </li>
        <li><span className="pp-label">Sessions</span><span className="pp-metric-value">{own.length}</span></li>
        {billable && (
          <li>
            <span className="pp-label">Billable value</span>
            <span className="pp-metric-value">{formatMoney(totals.earnings, currency)}</span>
            <span className="pp-muted">{formatMinutesShort(totals.billable)} billable</span>
          </li>
        )}
      </ul>

      <div className="pp-toolbar">
        <PageTabs
          label="Project views"
          value={tab}
          onChange={setTab}
          tabs={[
            { key: 'overview', label: 'Overview' },
            { key: 'sessions', label: 'Time entries', count: own.length },
          ]}
        />
        <button ref={toggle} type="button" className="nl-ghost" aria-expanded={sheetOpen} onClick={() => setSheetOpen(!sheetOpen)}>
          <Icon name="panel-left" size={15} /> {sheetOpen ? 'Hide details' : 'Show details'}
        </button>
      </div>

      {tab === 'overview' ? (
        <div className="pp-detail-main" role="tabpanel" aria-label="Overview">
          <DailyAllocation records={own} range={range} caption="Daily time recorded for this project." />
          <div className="pp-pair">
            <ActivityHeatmap records={own} range={range} />
            <ActiveShareChart records={own} range={range} />
          </div>
          <div className="pp-pair">
            <TopAppsPanel records={own} caption="Detected activity in this project." />
            <ProjectNoteCard project={project} notes={notes} say={say} />
          </div>
          <div className="pp-band">
            <div>
              <h3>The time behind the totals</h3>
              <p>Dates, applications and where each entry stands.</p>
            </div>
            <button type="button" className="nl-ghost" onClick={() => setTab('sessions')}>View time entries</button>
          </div>
        </div>
      ) : (
        <div className="pp-detail-main" role="tabpanel" aria-label="Time entries">
          {project.real && (
            <div className="pp-band">
              <p>Your time is private: nothing here is shared or invoiced.</p>
            </div>
          )}
          <SessionLog records={own} />
        </div>
      )}

      {sheetOpen && (
        <ProjectContextSheet project={project} currency={currency} top={sheetTop} toggle={toggle} onClose={() => setSheetOpen(false)} navigate={navigate}>
          {project.real && <ProjectRulesCard project={project} topApps={topApps} openSettings={openSettings} say={say} />}
        </ProjectContextSheet>
      )}

      {dialog === 'edit' && (
        <ProjectEditor
          project={project}
          projects={projects.projects}
          clients={clients.active}
          currency={currency}
          onClose={() => setDialog(null)}
          onSaved={({ name: saved }) => {
            refreshProjects();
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
              <button type="button" className="nl-primary" onClick={() => (close(), void archive())}>Archive</button>
            </>
          )}
        >
          <p>{archiveDialogText(allTimeSeconds)}</p>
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
              {!archived && (
                <button
                  type="button"
                  className="nl-ghost"
                  onClick={() => {
                    close();
                    later.current = setTimeout(() => setDialog('archive'), SECOND_DIALOG_MS);
                  }}
                >
                  Archive instead
                </button>
              )}
              <button type="button" className="nl-primary pp-danger" disabled={deleting || allTimeSeconds === null} onClick={() => void remove(close)}>Delete</button>
            </>
          )}
        >
          <p>{deleteDialogText(allTimeSeconds, archived)}</p>
        </PageDialog>
      )}
    </div>
  );
}
