// What the calendar page shows, worked out from what it has loaded: the plan items, the project new
// tasks get, the sessions the view and the filters leave, the filter buttons, the totals line, what
// the body draws (the grid, the table or one of the empty states) and the export's file name. Pure.
import type { PlanBlock, PlanTask } from '../../services/localDb/plan';
import type { SessionRecord } from '../../services/timeline/sessionAdapter';
import { UNASSIGNED_PROJECT_ID } from '../../services/timeline/sessionAdapter';
import { splitVisibleSessions } from '../../services/timeline/sessionSegmentation';
import { formatDayLabel, formatMinutesShort } from '../data/rangeAggregates';
import { itemsOfDay, plannedMinutesOfDay } from './planGeometry';
import type { PlanItem } from './planContext';
import { weekOf, type CalendarState, type CalendarView } from './CalendarPage/calendarState';

export const ALL_PROJECTS = 'all';
export const READING_TEXT = 'Reading your sessions…';
export const WEEK_SIDE_TEXT = 'Your week, at a glance';
export const TODAY_SIDE_TEXT = 'Today’s sessions';

/** Calendar-fed blocks first, then every task with a day and a slot; blocks made in the app never. */
export function planItemsOf(blocks: readonly PlanBlock[], tasks: readonly PlanTask[]): PlanItem[] {
  const items: PlanItem[] = [];
  for (const block of blocks) {
    if (block.source !== 'calendar') continue;
    items.push({
      id: block.id,
      projectId: block.projectId,
      title: block.title,
      startTime: block.startTime,
      endTime: block.endTime,
      createdAt: block.createdAt,
      updatedAt: block.updatedAt,
      source: 'calendar',
      feedId: null,
      externalId: null,
      tasks: block.tasks,
      task: null,
    });
  }
  for (const task of tasks) {
    if (!task.plannedDate || !task.startTime || !task.endTime) continue;
    items.push({
      id: task.id,
      projectId: task.projectId,
      title: task.title,
      startTime: task.startTime,
      endTime: task.endTime,
      createdAt: task.createdAt,
      updatedAt: task.updatedAt,
      source: 'zendaro',
      feedId: null,
      externalId: null,
      tasks: [],
      task,
    });
  }
  return items;
}

export interface DefaultProjectInput {
  tracking: boolean;
  trackedProjectId: string | null | undefined;
  /** The loaded week's sessions in start order. */
  sessions: ReadonlyArray<Pick<SessionRecord, 'projectId'>>;
  active: ReadonlyArray<{ id: string }>;
  /** A stored project, not the "Unassigned" pseudo-project or an id no longer known. */
  isReal: (projectId: string) => boolean;
}

/** The tracked project, else the latest session's real project, else the first active project. */
export function defaultProjectId({ tracking, trackedProjectId, sessions, active, isReal }: DefaultProjectInput): string | null {
  if (tracking && trackedProjectId && isReal(trackedProjectId)) return trackedProjectId;
  for (let i = sessions.length - 1; i >= 0; i -= 1) {
    const id = sessions[i]!.projectId;
    if (id && isReal(id)) return id;
  }
  return active[0]?.id ?? null;
}

export type ViewFilter = Pick<CalendarState, 'view' | 'date' | 'project' | 'query'>;

/** The days a view shows: the week in Week view, else the selected day. */
export function shownDays(view: CalendarView, date: string): string[] {
  return view === 'Week' ? weekOf(date) : [date];
}

export interface SearchableSession {
  date: string;
  projectId: string;
  title: string;
  projectName?: string;
  apps: ReadonlyArray<{ id: string; name: string }>;
  notes?: ReadonlyArray<{ note: { text?: string | null } }>;
}

/** The sessions on the shown days, by their own day key, filters aside. */
export function sessionsOnDays<T extends { date: string }>(sessions: readonly T[], view: CalendarView, date: string): T[] {
  const days = new Set(shownDays(view, date));
  return sessions.filter((session) => days.has(session.date));
}

function searchText(session: SearchableSession): string {
  const parts = [session.title, session.projectName ?? ''];
  for (const app of session.apps) parts.push(`${app.id} ${app.name}`);
  for (const span of session.notes ?? []) parts.push(String(span.note.text ?? ''));
  return parts.join(' ').toLowerCase();
}

/** The query is plain text: no pattern syntax, matched anywhere, case aside. */
export function matchesFilters(session: SearchableSession, project: string, query: string): boolean {
  if (project !== ALL_PROJECTS && session.projectId !== project) return false;
  const needle = query.trim().toLowerCase();
  return needle === '' || searchText(session).includes(needle);
}

/** The sessions of the view that the project filter and the search leave. */
export function shownSessions<T extends SearchableSession>(sessions: readonly T[], filter: ViewFilter): T[] {
  return sessionsOnDays(sessions, filter.view, filter.date).filter((session) => matchesFilters(session, filter.project, filter.query));
}

export interface FilterOption {
  id: string;
  name: string;
  color: string;
}

/**
 * "All projects", the active projects and any project the week's sessions use, in the list's
 * order, then "Unassigned".
 */
export function projectFilterOptions(
  projects: ReadonlyArray<FilterOption & { appStatus: string }>,
  weekSessions: ReadonlyArray<{ projectId: string }>,
  unassigned: FilterOption,
): FilterOption[] {
  const used = new Set(weekSessions.map((session) => session.projectId));
  const listed = projects
    .filter((project) => project.id !== UNASSIGNED_PROJECT_ID && (project.appStatus === 'active' || used.has(project.id)))
    .map(({ id, name, color }) => ({ id, name, color }));
  return [{ id: ALL_PROJECTS, name: 'All projects', color: '' }, ...listed, unassigned];
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

export interface TotalsInput {
  /** The first read runs: loading, nothing yet, no error. */
  reading: boolean;
  shown: ReadonlyArray<Pick<SessionRecord, 'duration'>>;
  hidden: number;
  view: CalendarView;
  plannedMinutes: number;
}

export function totalsLine({ reading, shown, hidden, view, plannedMinutes }: TotalsInput): string {
  if (reading) return READING_TEXT;
  let minutes = 0;
  for (const session of shown) minutes += Number.isFinite(session.duration) ? Math.max(0, session.duration) : 0;
  let line = `${formatMinutesShort(minutes)} tracked · ${plural(shown.length, 'session')}`;
  if (hidden > 0) line += ` · ${hidden} under a minute, not drawn`;
  if (view !== 'List' && plannedMinutes > 0) line += ` · ${formatMinutesShort(plannedMinutes)} planned`;
  return line;
}

/** A day's task slots, for the grid's session cards that lie in a task. */
export function taskSlotsOf(items: readonly PlanItem[], day: string): Array<{ startMs: number; endMs: number }> {
  return itemsOfDay(items, day)
    .filter((item) => item.task)
    .map((item) => ({ startMs: Date.parse(item.startTime), endMs: Date.parse(item.endTime) }));
}

/** The plan items' minutes on the shown days. */
export function plannedMinutesShown(items: readonly PlanItem[], view: CalendarView, date: string): number {
  let total = 0;
  for (const day of shownDays(view, date)) total += plannedMinutesOfDay(items, day);
  return total;
}

export function totalsSide(view: CalendarView, date: string, today: string): string {
  if (view === 'Week') return WEEK_SIDE_TEXT;
  if (date === today) return TODAY_SIDE_TEXT;
  return formatDayLabel(date, { weekday: 'long', day: 'numeric', month: 'long' });
}

export type EmptyAction = 'back-to-today' | 'start-tracking' | 'clear-filters';

export interface EmptyState {
  title: string;
  text: string;
  action: EmptyAction | null;
}

export type CalendarBody =
  | { kind: 'board' }
  | { kind: 'loading' }
  | { kind: 'error' }
  | { kind: 'empty'; empty: EmptyState }
  | { kind: 'table' }
  | { kind: 'grid' };

export interface BodyInput {
  view: CalendarView;
  date: string;
  today: string;
  loading: boolean;
  error: boolean;
  /** Sessions loaded for the week, filters and days aside. */
  loaded: number;
  /** Sessions on the shown days, filters aside. */
  onDays: number;
  /** Sessions the filters leave, and how many of those are under a minute. */
  shown: number;
  hidden: number;
  tracking: boolean;
  /** Plan items touch the shown days. */
  planned: boolean;
}

export const ERROR_TITLE = 'Your sessions could not be read';
export const ERROR_TEXT = 'They are safe on this device. Try again in a moment.';

/** First match wins: board, loading, read error, an empty state, then the table or the grid. */
export function calendarBody(input: BodyInput): CalendarBody {
  const { view, date, today, loading, error, loaded, onDays, shown, hidden, tracking, planned } = input;
  if (view === 'Board') return { kind: 'board' };
  if (loading) return { kind: 'loading' };
  if (error && loaded === 0) return { kind: 'error' };
  const nothingDrawn = shown === 0 || shown === hidden;
  const lastDay = view === 'Week' ? weekOf(date)[6]! : date;
  const gridToPlan = view !== 'List' && (lastDay >= today || planned);
  if (nothingDrawn && !gridToPlan) return { kind: 'empty', empty: emptyState({ view, date, today, onDays, shown, hidden, tracking }) };
  return view === 'List' ? { kind: 'table' } : { kind: 'grid' };
}

function emptyState({ view, date, today, onDays, shown, hidden, tracking }: Pick<BodyInput, 'view' | 'date' | 'today' | 'onDays' | 'shown' | 'hidden' | 'tracking'>): EmptyState {
  if (shown > 0) {
    return { title: 'Only sessions under a minute', text: `${plural(hidden, 'session')} under a minute: too short to draw, still counted in the total.`, action: null };
  }
  if (onDays > 0) return { title: 'No matching sessions', text: 'Try another app, session name or project.', action: 'clear-filters' };
  if (view === 'List' && date > today) {
    return { title: 'This day hasn’t happened yet', text: 'Its sessions appear here once you track them.', action: 'back-to-today' };
  }
  if (view === 'List' && date === today) {
    return { title: 'Nothing tracked on this day', text: 'Light the candle and your sessions appear here, as they happen.', action: tracking ? null : 'start-tracking' };
  }
  return {
    title: view === 'Week' ? 'Nothing tracked this week' : 'Nothing tracked on this day',
    text: 'Pick another date, or go back to today.',
    action: 'back-to-today',
  };
}

/** The week's Monday in Week view, else the selected day. */
export function exportFileName(view: CalendarView, date: string): string {
  return `zendaro-sessions-${view === 'Week' ? weekOf(date)[0]! : date}.csv`;
}

export function exportedText(rows: number): string {
  return `Exported ${plural(rows, 'session')}`;
}

export const EXPORT_FAILED = 'The export could not be saved';

export function clearFilters(state: CalendarState): CalendarState {
  return { ...state, project: ALL_PROJECTS, query: '' };
}

export function backToToday(state: CalendarState, today: string): CalendarState {
  return { ...clearFilters(state), date: today };
}

export const filtersSet = (state: Pick<CalendarState, 'project' | 'query'>): boolean => state.project !== ALL_PROJECTS || state.query !== '';

/** Shown sessions split into the drawn and those under a minute. */
export function splitShown<T extends SessionRecord>(sessions: readonly T[]): { visible: T[]; hidden: T[] } {
  return splitVisibleSessions(sessions) as { visible: T[]; hidden: T[] };
}
