// The dashboard's Calendar: a day or a week of tracked sessions as a time grid, the day's sessions
// as a table, or the tasks board; with the filters and search, the totals, the export, the way to
// the Workbook and the sample Today plan. The Day and Week grids sit inside the plan context.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { ChevronLeft, ChevronRight, Download, ListChecks, PencilLine, Search, SlidersHorizontal } from 'lucide-react';
import type { DashboardPageProps } from '../../../app/views/dashboardPages';
import { addDaysToKey, dateKeyNoon, dateKeyStartMs, todayKey } from '../../../services/dateKeys';
import { scheduleWindowFor } from '../../../services/reminders/reminderRules';
import { exportSessionsCsv } from '../../../services/sessionsCsv';
import { checkInSpans, visibleSessions } from '../../../services/timeline/sessionSegmentation';
import type { SessionRecord } from '../../../services/timeline/sessionAdapter';
import { useUser } from '../../../services/user';
import { scheduleOf } from '../../settings/rules/workWindow';
import { useIsTracking, useNotes, usePlanBlocks, useProjects, useRecords, useTasks } from '../../data/dataHooks';
import { sessionStore, useLiveStore } from '../../data/liveStores';
import type { NoteItem } from '../../data/loaders';
import { UNASSIGNED_PROJECT, projectById } from '../../data/projectModel';
import { useTimeFormat } from '../../data/profileSummary';
import { uiStore } from '../../live/uiStore';
import { Tooltip } from '../../kit/Tooltip';
import { DatePicker } from '../../controls/DatePicker';
import { TasksBoard } from '../../tasks/TasksBoard';
import { itemsOfDay, timeFrame, type Occupancy, type TimeFrame } from '../planGeometry';
import { PlanContext, type PlanItem } from '../planContext';
import { usePlanContextValue } from '../usePlanContextValue';
import { TimeGrid, type GridLane, type GridPlan } from '../grid/TimeGrid';
import { PlanLayer } from '../plan/PlanLayer';
import { PlanLabel } from '../plan/PlanLabel';
import { PlanEditor } from '../plan/PlanEditor';
import type { Cover } from '../plan/planCover';
import { SessionTable } from '../grid/SessionTable';
import { dayMonth, enrichSessions, type EnrichedSession } from '../grid/sessionCards';
import {
  ERROR_TEXT,
  ERROR_TITLE,
  EXPORT_FAILED,
  backToToday,
  calendarBody,
  clearFilters,
  defaultProjectId as pickDefaultProject,
  exportFileName,
  exportedText,
  filtersSet,
  planItemsOf,
  plannedMinutesShown,
  projectFilterOptions,
  sessionsOnDays,
  shownDays,
  shownSessions,
  splitShown,
  taskSlotsOf,
  totalsLine,
  totalsSide,
  type EmptyAction,
  type EmptyState,
} from '../calendarModel';
import { TodayPlanPreview } from './TodayPlanPreview';
import { CALENDAR_VIEWS, initialCalendarState, weekOf, type CalendarState, type CalendarView } from './calendarState';
import './calendarPage.css';

export const CAPTION = 'Your tasks, each filling with what you tracked in it. Drag a task onto the day to give it a time.';
const NO_RECORDS: SessionRecord[] = [];
const NO_NOTES: NoteItem[] = [];
const NO_COVERS: Cover[] = [];
const MINUTE_MS = 60_000;

function useStableFrame(frame: TimeFrame): TimeFrame {
  // The frame is rebuilt with its inputs; the cards are laid out again only when its hours change.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  return useMemo(() => frame, [frame.startHour, frame.endHour, frame.span, frame.height]);
}

/** A plan item as the frame sees it: minutes from the lane's midnight and its length. */
function planOccupancies(items: readonly PlanItem[], day: string): Occupancy[] {
  const midnight = dateKeyStartMs(day);
  const nextMidnight = dateKeyStartMs(addDaysToKey(day, 1));
  return itemsOfDay(items, day).map((item) => {
    const start = Math.max(midnight, Date.parse(item.startTime));
    const end = Math.min(nextMidnight, Date.parse(item.endTime));
    return { startMinute: (start - midnight) / MINUTE_MS, wallMinutes: Math.max(0, end - start) / MINUTE_MS };
  });
}

const EMPTY_BUTTONS: Record<EmptyAction, string> = {
  'back-to-today': 'Back to today',
  'start-tracking': 'Start tracking',
  'clear-filters': 'Clear filters',
};

function EmptyBody({ empty, onAction }: { empty: EmptyState; onAction: (action: EmptyAction) => void }) {
  return (
    <div className="cal-empty" role="status">
      <h2>{empty.title}</h2>
      <p>{empty.text}</p>
      {empty.action && (
        <button type="button" className="cal-empty-action" onClick={() => onAction(empty.action!)}>
          {EMPTY_BUTTONS[empty.action]}
        </button>
      )}
    </div>
  );
}

function Legend({ view }: { view: CalendarView }) {
  return (
    <footer className="cal-footer">
      <ul aria-label="Legend">
        {view !== 'List' && (
          <li>
            <span className="cal-key is-planned" aria-hidden="true" />
            Planned
          </li>
        )}
        <li>
          <span className="cal-key is-active" aria-hidden="true" />
          Active
        </li>
        <li>
          <span className="cal-key is-idle" aria-hidden="true" />
          Idle
        </li>
        <li>
          <span className="cal-key is-break" aria-hidden="true" />
          Break
        </li>
      </ul>
      <span className="cal-footer-note">Your plan and your tracked sessions · Local time</span>
    </footer>
  );
}

export default function CalendarPage({ navigate, openDrawer, say, calendar }: DashboardPageProps) {
  const [own, setOwn] = useState<CalendarState>(() => initialCalendarState());
  const state = calendar?.state ?? own;
  const setState = calendar?.setState ?? setOwn;
  const onEditEntries = calendar?.onEditEntries ?? (() => navigate('calendar/edit', { replace: true }));
  const onOpenDashboard = calendar?.onOpenDashboard;
  const today = todayKey();
  const week = useMemo(() => weekOf(state.date), [state.date]);
  const monday = week[0]!;
  const sunday = week[6]!;
  const records = useRecords({ start: monday, end: sunday });
  const notes = useNotes({ start: monday, end: addDaysToKey(monday, 7) });
  const planBlocks = usePlanBlocks({ start: monday, end: sunday });
  const taskQuery = useTasks();
  const projects = useProjects();
  const timeFormat = useTimeFormat();
  const tracking = useIsTracking();
  const trackedProjectId = useLiveStore(sessionStore, (s) => s.projectId);
  const { currentUser } = useUser();
  const interval = currentUser?.project_check_in_interval_minutes;
  const scheduleValue = currentUser?.work_schedule;

  useEffect(() => {
    // A fresh read on every visit; a read already running is enough.
    if (!records.loading) void records.refresh();
    if (!notes.loading) void notes.refresh();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const sessionList = records.records.length ? records.records : NO_RECORDS;
  const noteList = notes.notes.length ? notes.notes : NO_NOTES;
  const spans = useMemo(() => checkInSpans(noteList, sessionList, { checkInIntervalMin: interval }), [noteList, sessionList, interval]);
  const enriched = useMemo(() => enrichSessions(sessionList, (id) => projectById(id).name, spans), [sessionList, spans]);

  const view = state.view;
  const isWeek = view === 'Week';
  const days = useMemo(() => shownDays(view, state.date), [view, state.date]);
  const onDays = useMemo(() => sessionsOnDays(enriched, view, state.date), [enriched, view, state.date]);
  const shown = useMemo(
    () => shownSessions(enriched, { view, date: state.date, project: state.project, query: state.query }),
    [enriched, view, state.date, state.project, state.query],
  );
  const { hidden } = useMemo(() => splitShown(shown), [shown]);

  const items = useMemo(() => planItemsOf(planBlocks.blocks, taskQuery.tasks), [planBlocks.blocks, taskQuery.tasks]);
  const planned = useMemo(() => plannedMinutesShown(items, view, state.date), [items, view, state.date]);
  const plannedOnDays = useMemo(() => days.some((day) => itemsOfDay(items, day).length > 0), [items, days]);

  const lanes = useMemo<GridLane[]>(() => days.map((date) => ({ date, sessions: shown.filter((s: EnrichedSession) => s.date === date) })), [days, shown]);
  const frame = useStableFrame(
    useMemo(() => {
      const schedule = scheduleOf(scheduleValue);
      const occupancies: Occupancy[] = [
        ...lanes.flatMap((lane) => visibleSessions([...lane.sessions]) as EnrichedSession[]),
        ...days.flatMap((day) => planOccupancies(items, day)),
      ];
      return timeFrame(
        occupancies,
        lanes.map((lane) => scheduleWindowFor(schedule, dateKeyNoon(lane.date))),
      );
    }, [lanes, days, items, scheduleValue]),
  );

  const defaultProjectId = useMemo(
    () =>
      pickDefaultProject({
        tracking,
        trackedProjectId,
        sessions: sessionList,
        active: projects.active,
        isReal: (id) => projectById(id).real,
      }),
    [tracking, trackedProjectId, sessionList, projects.active],
  );
  const refreshPlan = useCallback(() => {
    void planBlocks.refresh();
    void taskQuery.refresh();
  }, [planBlocks.refresh, taskQuery.refresh]);
  const plan = usePlanContextValue({
    blocks: items,
    tasks: taskQuery.tasks,
    active: projects.active,
    all: projects.projects,
    defaultProjectId,
    timeFormat,
    say,
    refresh: refreshPlan,
  });

  // The lane's sessions as the filters leave them, less those under a minute, cover its plan.
  const covers = useMemo(() => {
    const byDay = new Map<string, { covers: Cover[]; minutes: number }>();
    for (const lane of lanes) {
      const entry = { covers: [] as Cover[], minutes: 0 };
      for (const session of lane.sessions) {
        const length = session.endMs - session.startMs;
        entry.minutes += Math.max(0, length) / MINUTE_MS;
        if (length >= MINUTE_MS) entry.covers.push({ startMs: session.startMs, endMs: session.endMs, projectId: session.projectId });
      }
      byDay.set(lane.date, entry);
    }
    return byDay;
  }, [lanes]);
  const planLoading = (planBlocks.loading && planBlocks.blocks.length === 0) || (taskQuery.loading && taskQuery.tasks.length === 0);
  const gridPlan = useMemo<GridPlan>(
    () => ({
      layer: (day) => <PlanLayer date={day} frame={frame} plan={plan} covers={covers.get(day)?.covers ?? NO_COVERS} week={isWeek} loading={planLoading} />,
      heading: (day) => <PlanLabel date={day} today={today} frame={frame} plan={plan} trackedMinutes={covers.get(day)?.minutes ?? 0} />,
      taskSlots: (day) => taskSlotsOf(items, day),
    }),
    [frame, plan, covers, isWeek, planLoading, today, items],
  );

  const filterOptions = useMemo(
    () => projectFilterOptions(projects.projects, sessionList, UNASSIGNED_PROJECT),
    [projects.projects, sessionList],
  );

  const reading = records.loading && records.records.length === 0 && !records.error;
  const body = calendarBody({
    view,
    date: state.date,
    today,
    loading: reading,
    error: Boolean(records.error),
    loaded: records.records.length,
    onDays: onDays.length,
    shown: shown.length,
    hidden: hidden.length,
    tracking,
    planned: plannedOnDays,
  });

  const step = isWeek ? 7 : 1;
  const unit = isWeek ? 'week' : 'day';
  const move = (n: number) => setState((s) => ({ ...s, date: addDaysToKey(s.date, n) }));
  const setView = (next: CalendarView) => setState((s) => ({ ...s, view: next }));
  const showDay = useCallback((date: string) => setState((s) => ({ ...s, view: 'Day', date })), [setState]);
  const filtering = filtersSet(state);

  const onEmptyAction = (action: EmptyAction) => {
    if (action === 'back-to-today') setState((s) => backToToday(s, todayKey()));
    else if (action === 'clear-filters') setState(clearFilters);
    else void uiStore.start();
  };

  const [exporting, setExporting] = useState(false);
  const exportRun = useRef(false);
  const runExport = async () => {
    if (exportRun.current || shown.length === 0) return;
    exportRun.current = true;
    setExporting(true);
    try {
      const result = await exportSessionsCsv(shown, exportFileName(view, state.date), (id) => {
        const project = projectById(id);
        return project.real ? project.name : null;
      });
      if (result.ok) say(exportedText(result.rows));
      else if (!result.cancelled) say(EXPORT_FAILED);
    } finally {
      exportRun.current = false;
      setExporting(false);
    }
  };

  let content: ReactNode;
  switch (body.kind) {
    case 'board':
      content = <TasksBoard project={state.project} say={say} />;
      break;
    case 'error':
      content = (
        <div className="cal-empty is-error" role="alert">
          <h2>{ERROR_TITLE}</h2>
          <p>{ERROR_TEXT}</p>
          <button type="button" className="cal-empty-action" onClick={() => void records.refresh()}>
            Try again
          </button>
        </div>
      );
      break;
    case 'empty':
      content = <EmptyBody empty={body.empty} onAction={onEmptyAction} />;
      break;
    case 'table':
      content = <SessionTable sessions={lanes[0]?.sessions ?? []} openDrawer={openDrawer} spans={spans} />;
      break;
    case 'loading':
    case 'grid':
      content =
        view === 'List' ? (
          <SessionTable sessions={[]} openDrawer={openDrawer} spans={spans} loading />
        ) : (
          <PlanContext.Provider value={plan}>
            <TimeGrid
              lanes={lanes}
              loading={body.kind === 'loading'}
              frame={frame}
              date={state.date}
              today={today}
              openDrawer={openDrawer}
              week={isWeek}
              onDate={showDay}
              spans={spans}
              plan={body.kind === 'loading' ? undefined : gridPlan}
            />
            <PlanEditor />
          </PlanContext.Provider>
        );
      break;
  }

  const planPanel = state.planOpen && (
    <TodayPlanPreview date={state.date} today={today} onClose={() => setState((s) => ({ ...s, planOpen: false }))} />
  );

  return (
    <section className={`nl-page-card cal-page${state.planOpen ? ' has-plan' : ''}`} aria-label="Calendar timesheet">
      <header className="cal-page-head">
        <div>
          <h1>Calendar</h1>
          <p className="nl-caption">
            {CAPTION} The app-by-app minutes are in{' '}
            {onOpenDashboard ? (
              <button type="button" className="nl-link" onClick={onOpenDashboard}>
                Today’s timeline
              </button>
            ) : (
              'Today’s timeline'
            )}{' '}
            on the Dashboard.
          </p>
        </div>
        <div className="cal-head-actions">
          <button
            type="button"
            className={`cal-tool${state.planOpen ? ' is-on' : ''}`}
            aria-pressed={state.planOpen}
            onClick={() => setState((s) => ({ ...s, planOpen: !s.planOpen }))}
          >
            <ListChecks size={16} aria-hidden="true" />
            Your plan
          </button>
          <Tooltip text="Edit notes and entries in the Workbook">
            <button type="button" className="cal-tool" onClick={onEditEntries}>
              <PencilLine size={16} aria-hidden="true" />
              Edit entries
            </button>
          </Tooltip>
        </div>
      </header>
      <div className="cal-toolbar">
        <div className="cal-view-switch" role="group" aria-label="Calendar view">
          {CALENDAR_VIEWS.map((name) => (
            <button key={name} type="button" aria-pressed={view === name} className={view === name ? 'is-on' : ''} onClick={() => setView(name)}>
              {name}
            </button>
          ))}
        </div>
        <div className="cal-nav">
          <Tooltip text={`Previous ${unit}`}>
            <button type="button" className="cal-nav-arrow" aria-label={`Previous ${unit}`} onClick={() => move(-step)}>
              <ChevronLeft size={16} aria-hidden="true" />
            </button>
          </Tooltip>
          <Tooltip text={`Next ${unit}`}>
            <button type="button" className="cal-nav-arrow" aria-label={`Next ${unit}`} onClick={() => move(step)}>
              <ChevronRight size={16} aria-hidden="true" />
            </button>
          </Tooltip>
          {state.date !== today && (
            <button type="button" className="cal-today" onClick={() => setState((s) => ({ ...s, date: today }))}>
              Today
            </button>
          )}
          <DatePicker value={state.date} onChange={(date) => setState((s) => ({ ...s, date }))} label="Calendar date" today={today}>
            {isWeek ? `${dayMonth(monday)} – ${dayMonth(sunday)}` : undefined}
          </DatePicker>
          <Tooltip text={state.filtersOpen ? 'Hide filters' : 'Filter the calendar'}>
            <button
              type="button"
              className={`cal-nav-arrow cal-filter-toggle${state.filtersOpen ? ' is-on' : ''}`}
              aria-label="Filter calendar"
              aria-expanded={state.filtersOpen}
              onClick={() => setState((s) => ({ ...s, filtersOpen: !s.filtersOpen }))}
            >
              <SlidersHorizontal size={16} aria-hidden="true" />
              {filtering && <span className="cal-filter-dot" aria-hidden="true" />}
            </button>
          </Tooltip>
          <Tooltip text="Export as CSV">
            <button
              type="button"
              className="cal-nav-arrow"
              aria-label="Export calendar"
              disabled={shown.length === 0 || exporting}
              onClick={() => void runExport()}
            >
              <Download size={16} aria-hidden="true" />
            </button>
          </Tooltip>
        </div>
      </div>
      {state.filtersOpen && (
        <div className="cal-filters">
          <label className="cal-search">
            <Search size={15} aria-hidden="true" />
            <input
              type="search"
              aria-label="Search calendar sessions"
              placeholder="Find a session, note or app"
              value={state.query}
              onChange={(event) => {
                const query = event.currentTarget.value;
                setState((s) => ({ ...s, query }));
              }}
            />
          </label>
          <div className="cal-project-filter" role="group" aria-label="Calendar project filter">
            {filterOptions.map((option) => (
              <button
                key={option.id}
                type="button"
                aria-pressed={state.project === option.id}
                className={state.project === option.id ? 'is-on' : ''}
                onClick={() => setState((s) => ({ ...s, project: option.id }))}
              >
                {option.color && <span className="nl-dot" style={{ background: option.color }} aria-hidden="true" />}
                {option.name}
              </button>
            ))}
          </div>
          {filtering && (
            <button type="button" className="cal-clear" onClick={() => setState(clearFilters)}>
              Clear
            </button>
          )}
        </div>
      )}
      <div className="cal-main">
        <div className="cal-main-body">
          {view !== 'Board' && (
            <div className="cal-totals">
              <span className="cal-totals-line" role="status">
                {totalsLine({ reading, shown, hidden: hidden.length, view, plannedMinutes: planned })}
              </span>
              <span className="cal-totals-side">{totalsSide(view, state.date, today)}</span>
            </div>
          )}
          <div className="cal-body">{content}</div>
          {view !== 'Board' && <Legend view={view} />}
        </div>
        {planPanel}
      </div>
    </section>
  );
}
