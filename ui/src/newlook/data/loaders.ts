// The loaders behind the range queries: each reads what it needs through localDb and answers the
// page's form. The project model is refreshed on the way, and a failure there never fails them.
import * as db from '../../services/localDb';
import { addDaysToKey, formatHHMM } from '../../services/dateKeys';
import { canonicalAppId, appDisplayName } from '../../services/timeline/apps';
import { buildSessionRecords, type LiveSession, type SessionRecord } from '../../services/timeline/sessionAdapter';
import { fetchCachedQuery } from './queryCache';
import { projectById, setClients, setProjects } from './projectModel';
import { currentDayKey, type Range } from './rangeAggregates';
import { sessionStore } from './liveStores';

export const PROJECTS_KEY = 'projects';
export const CLIENTS_KEY = 'clients';
export const ICONS_DIR_KEY = 'icons-dir';
export const TASKS_KEY = 'tasks';
export const PROJECT_KINDS = ['projects'] as const;
export const CLIENT_KINDS = ['clients'] as const;
export const RECORD_KINDS = ['time-entries', 'projects'] as const;
export const APP_KINDS = ['time-entries'] as const;
export const NOTE_KINDS = ['workbook-notes', 'projects'] as const;
export const PLAN_KINDS = ['plan', 'projects'] as const;
export const LIVE_POLL_MS = 30_000;
/** The main window's stand-in id for a session whose entry is not written yet. */
const PLACEHOLDER_ENTRY_ID = 'live-entry';

export const rangeKey = (prefix: string, range: Range) => `${prefix}:${range.start}:${range.end}`;

export const loadProjects = () => db.getProjects();
export const loadClients = () => db.getClients().catch(() => [] as db.Client[]);
export const loadIconsDir = () => db.getAppIconsDir();

export async function refreshProjectModel(): Promise<void> {
  try {
    const [clients, projects] = await Promise.all([
      fetchCachedQuery(CLIENTS_KEY, loadClients, CLIENT_KINDS),
      fetchCachedQuery(PROJECTS_KEY, loadProjects, PROJECT_KINDS),
    ]);
    setClients(clients);
    setProjects(projects);
  } catch {
    // The records still load; names fall back to what the model held.
  }
}

function liveSessionFor(range: Range): LiveSession | null {
  const state = sessionStore.get();
  const today = currentDayKey();
  if (!state.tracking || !state.sessionStart || today < range.start || today > range.end) return null;
  return {
    id: state.entryId && state.entryId !== PLACEHOLDER_ENTRY_ID ? state.entryId : null,
    startTime: state.sessionStart,
    projectId: projectById(state.projectId).real ? state.projectId : null,
    entryType: state.onBreak ? 'break' : 'work',
  };
}

export async function loadRangeRecords(range: Range): Promise<SessionRecord[]> {
  const [entries, rows] = await Promise.all([
    db.getTimeEntriesRange(range.start, range.end),
    db.getAppEntriesRange({ startDate: addDaysToKey(range.start, -1), endDate: addDaysToKey(range.end, 1) }),
    refreshProjectModel(),
  ]);
  return buildSessionRecords(entries, rows, {
    nowMs: Date.now(),
    projectName: (id) => projectById(id).name,
    live: liveSessionFor(range),
  });
}

export interface AppUsage {
  id: string;
  name: string;
  minutes: number;
  idle: number;
  break: number;
  tracked: number;
  openCount: number;
  category: string;
  iconKey?: string;
}

export function foldAppSummary(rows: readonly db.AppEntrySummary[]): AppUsage[] {
  const byId = new Map<string, AppUsage>();
  for (const row of rows) {
    const id = canonicalAppId(row.app_name);
    let app = byId.get(id);
    if (!app) {
      app = { id, name: appDisplayName(id, row.app_name), minutes: 0, idle: 0, break: 0, tracked: 0, openCount: 0, category: row.category || 'Uncategorized' };
      byId.set(id, app);
    }
    const parts = row.productive_time + row.idle_time + row.break_time;
    app.minutes += row.productive_time / 60;
    app.idle += row.idle_time / 60;
    app.break += row.break_time / 60;
    app.tracked += (parts !== 0 ? parts : row.duration) / 60;
    app.openCount += row.open_count;
    if (!app.iconKey && row.icon_key) app.iconKey = row.icon_key;
  }
  return [...byId.values()].filter((app) => app.tracked > 0).sort((a, b) => b.minutes - a.minutes || b.tracked - a.tracked);
}

export async function loadRangeApps(range: Range): Promise<AppUsage[]> {
  return foldAppSummary(await db.getAppEntriesSummary({ scope: 'all', groupByWindow: false, startDate: range.start, endDate: range.end }));
}

export interface NoteItem {
  id: string;
  text: string;
  time: string;
  date: string;
  project: string;
  projectId?: string;
  source: 'check_in' | 'note';
  timeEntryId?: string;
  noteTime: string;
}

export function toNoteItem(note: db.WorkbookNote): NoteItem {
  const at = Date.parse(note.noteTime);
  const project = note.projectId ? projectById(note.projectId) : null;
  const item: NoteItem = {
    id: note.id,
    text: note.body,
    time: Number.isFinite(at) ? formatHHMM(at) : '',
    date: note.dateLocal,
    project: project?.real ? project.name : '',
    source: note.source === 'check_in' ? 'check_in' : 'note',
    noteTime: note.noteTime,
  };
  if (note.projectId) item.projectId = note.projectId;
  if (note.timeEntryId) item.timeEntryId = note.timeEntryId;
  return item;
}

export async function loadRangeNotes(range: Range): Promise<NoteItem[]> {
  const [notes] = await Promise.all([db.getWorkbookNotesRange(range.start, range.end), refreshProjectModel()]);
  return notes.map(toNoteItem).sort((a, b) => (a.noteTime < b.noteTime ? 1 : a.noteTime > b.noteTime ? -1 : 0));
}
