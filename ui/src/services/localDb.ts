// The typed way to the native local store. Screens call these, never the *_local commands.
// Writes announce their data kind only after the command succeeded.
import { invoke } from '../platform';
import type { DataKind } from './dataChanged';

/** Always null: the native side resolves the active profile's owner. */
const USER_ID = null;

type Row = Record<string, unknown>;

export interface TimeEntry {
  id: string;
  user_id: string;
  project_id?: string;
  entry_type: string;
  date_local: string;
  start_time: string;
  end_time?: string;
  duration?: number;
  is_active: boolean;
  last_activity_at?: string;
  productive_time: number;
  idle_time: number;
  break_time: number;
  context_switches_count: number;
  template_id?: string;
  note?: string;
  tags?: unknown;
  created_at: string;
  updated_at: string;
  synced: number;
  sync_version: number;
}

export interface Project {
  id: string;
  user_id: string;
  name: string;
  color: string;
  description?: string;
  icon?: string;
  billing_method: string;
  rate?: number;
  status: string;
  archived_at?: string;
  created_at: string;
  updated_at: string;
  synced: number;
  sync_version: number;
  client_id?: string;
}

export interface Client {
  id: string;
  user_id: string;
  name: string;
  contact_name?: string;
  email?: string;
  notes?: string;
  default_rate?: number;
  status: 'active' | 'archived';
  archived_at?: string;
  created_at: string;
  updated_at: string;
  synced: number;
  sync_version: number;
}

export interface ProjectTotals {
  id: string;
  project_id: string;
  duration: number;
  productive_time: number;
  idle_time: number;
  break_time: number;
  revenue?: number;
  effective_hourly?: number;
  created_at: string;
  updated_at: string;
}

export interface AppRule {
  id: string;
  user_id: string;
  app_name: string;
  exe_path?: string;
  trigger_enabled: boolean;
  created_at: string;
  updated_at: string;
  project_id: string | null;
}

export interface AppEntrySummary {
  project_id?: string;
  app_name: string;
  window_title?: string;
  icon_key?: string;
  duration: number;
  productive_time: number;
  idle_time: number;
  break_time: number;
  open_count: number;
  category: string;
  avg_intensity?: number;
  peak_intensity?: number;
}

export interface AppEntry {
  id: string;
  user_id: string;
  project_id?: string;
  time_entry_id: string;
  app_name: string;
  window_title?: string;
  icon_key?: string;
  start_time: string;
  end_time?: string;
  duration: number;
  productive_time: number;
  idle_time: number;
  break_time: number;
  avg_intensity?: number;
  peak_intensity?: number;
}

export interface ContextSwitchSummary {
  totalSwitches: number;
  avgPerDay: number;
  peakHour: number;
  peakHourLabel: string;
  peakDay: string;
  postMeetingSpike: { detected: boolean; avgSwitchesAfterMeeting: number; baselineSwitchesPerHour: number };
}

// ---- small readers ------------------------------------------------------------------------

const isRow = (value: unknown): value is Row => Boolean(value) && typeof value === 'object' && !Array.isArray(value);
const rows = (value: unknown): Row[] => (Array.isArray(value) ? value.filter(isRow) : []);
const text = (value: unknown): string => (typeof value === 'string' ? value : value == null ? '' : String(value));
/** Absent for null, undefined and the empty text. */
const optText = (value: unknown): string | undefined => {
  const t = typeof value === 'string' ? value : value == null ? '' : String(value);
  return t === '' ? undefined : t;
};
const num = (value: unknown, fallback = 0): number => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);
const optNum = (value: unknown): number | undefined => (typeof value === 'number' && Number.isFinite(value) ? value : undefined);
/** null for a missing or empty value, as the commands' optional texts expect. */
const orNull = (value: unknown): unknown => (value === undefined || value === null || value === '' ? null : value);

/** Drops absent keys so they are not sent at all. */
function present(args: Row): Row {
  return Object.fromEntries(Object.entries(args).filter(([, v]) => v !== undefined));
}

function parseTags(value: unknown): unknown {
  if (value === null || value === undefined || value === '') return undefined;
  if (typeof value !== 'string') return value;
  try {
    return JSON.parse(value);
  } catch {
    // One damaged row must not make a whole list unreadable.
    return undefined;
  }
}

function defined<T extends Row>(record: T): T {
  for (const key of Object.keys(record)) if (record[key] === undefined) delete record[key];
  return record;
}

async function announce(...kinds: DataKind[]): Promise<void> {
  const { broadcastDataChanged } = await import('./dataChanged');
  for (const kind of kinds) broadcastDataChanged(kind);
}

// ---- mappers ------------------------------------------------------------------------------

export function toTimeEntry(row: Row): TimeEntry {
  const productive = Math.max(0, num(row.productive_time));
  const idle = Math.max(0, num(row.idle_time));
  const brk = Math.max(0, num(row.break_time));
  const parts = productive + idle + brk;
  const stored = optNum(row.duration);
  return defined({
    id: text(row.id),
    user_id: text(row.user_id),
    project_id: optText(row.project_id),
    entry_type: optText(row.entry_type) ?? 'work',
    date_local: text(row.date_local),
    start_time: text(row.start_time),
    end_time: optText(row.end_time),
    duration: parts > 0 ? parts : stored !== undefined ? Math.max(0, stored) : undefined,
    is_active: Boolean(row.is_active),
    last_activity_at: optText(row.last_activity_at),
    productive_time: productive,
    idle_time: idle,
    break_time: brk,
    context_switches_count: num(row.context_switches_count),
    template_id: optText(row.template_id),
    note: optText(row.note),
    tags: parseTags(row.tags),
    created_at: text(row.created_at),
    updated_at: text(row.updated_at),
    synced: 0,
    sync_version: 1,
  });
}

export function toProject(row: Row): Project {
  return defined({
    id: text(row.id),
    user_id: text(row.user_id),
    name: text(row.name),
    color: text(row.color),
    description: optText(row.description),
    icon: optText(row.icon),
    billing_method: optText(row.billing_method) ?? 'none',
    rate: optNum(row.rate),
    status: optText(row.status) ?? 'active',
    archived_at: optText(row.archived_at),
    created_at: text(row.created_at),
    updated_at: text(row.updated_at),
    synced: num(row.synced, 0),
    sync_version: num(row.sync_version, 1),
    client_id: optText(row.client_id),
  });
}

export function toClient(row: Row): Client {
  const rate = optNum(row.default_rate);
  return defined({
    id: text(row.id),
    user_id: text(row.user_id),
    name: text(row.name),
    contact_name: optText(row.contact_name),
    email: optText(row.email),
    notes: optText(row.notes),
    default_rate: rate !== undefined && rate > 0 ? rate : undefined,
    status: (row.status === 'archived' ? 'archived' : 'active') as Client['status'],
    archived_at: optText(row.archived_at),
    created_at: text(row.created_at),
    updated_at: text(row.updated_at),
    synced: num(row.synced, 0),
    sync_version: num(row.sync_version, 1),
  });
}

function toAppRule(row: Row): AppRule {
  return defined({
    id: text(row.id),
    user_id: text(row.user_id),
    app_name: text(row.app_name),
    exe_path: optText(row.exe_path),
    trigger_enabled: row.trigger_enabled === undefined || row.trigger_enabled === null ? true : Boolean(row.trigger_enabled),
    created_at: text(row.created_at),
    updated_at: text(row.updated_at),
    project_id: optText(row.project_id) ?? null,
  });
}

// ---- projects -----------------------------------------------------------------------------

export interface ProjectInput {
  name: string;
  color: string;
  description?: string;
  icon?: string;
  billing_method?: string;
  rate?: number | null;
  client_id?: string | null;
}

export interface ProjectPatch {
  name?: string;
  color?: string;
  description?: string;
  icon?: string;
  status?: string;
  billing_method?: string;
  rate?: number | null;
}

export async function createProject(input: ProjectInput): Promise<Project> {
  const row = await invoke<Row>('create_project_local', present({
    userId: USER_ID,
    name: input.name,
    color: input.color,
    description: input.description,
    icon: input.icon,
    billingMethod: input.billing_method ?? 'none',
    rate: input.rate,
    clientId: orNull(input.client_id),
  }));
  await announce('projects');
  return toProject(isRow(row) ? row : {});
}

export async function getProjects(): Promise<Project[]> {
  return rows(await invoke('get_projects_local', { userId: USER_ID })).map(toProject);
}

export async function getTrayProjects(limit = 6): Promise<Array<{ id: string; name: string }>> {
  const reply = await invoke('get_tray_projects_local', { userId: USER_ID, limit });
  return rows(reply)
    .filter((item) => typeof item.id === 'string' && item.id !== '')
    .map((item) => ({ id: item.id as string, name: typeof item.name === 'string' ? item.name : '' }));
}

export async function getProjectEntries(): Promise<ProjectTotals[]> {
  return rows(await invoke('get_project_entries_local', { userId: USER_ID })).map((row) =>
    defined({
      id: text(row.id),
      project_id: text(row.project_id),
      duration: num(row.duration),
      productive_time: num(row.productive_time),
      idle_time: num(row.idle_time),
      break_time: num(row.break_time),
      revenue: optNum(row.revenue),
      effective_hourly: optNum(row.effective_hourly),
      created_at: text(row.created_at),
      updated_at: text(row.updated_at),
    }),
  );
}

export async function updateProject(id: string, patch: ProjectPatch): Promise<void> {
  await invoke('update_project_local', present({
    id,
    name: patch.name,
    color: patch.color,
    description: patch.description,
    icon: patch.icon,
    status: patch.status,
    billingMethod: patch.billing_method,
    rate: patch.rate,
  }));
  await announce('projects');
}

export async function archiveProject(id: string): Promise<void> {
  await invoke('archive_project_local', { id });
  await announce('projects');
}

export async function restoreProject(id: string): Promise<void> {
  await invoke('restore_project_local', { id });
  await announce('projects');
}

export async function completeProject(id: string): Promise<void> {
  await invoke('complete_project_local', { id });
  await announce('projects');
}

export interface DeleteProjectOutcome {
  moved_entries: number;
  moved_seconds: number;
}

export async function deleteProject(id: string): Promise<DeleteProjectOutcome> {
  const reply = await invoke('delete_project_local', { id });
  const row = isRow(reply) ? reply : {};
  await announce('projects', 'time-entries', 'app-rules', 'plan', 'workbook-notes');
  return { moved_entries: num(row.moved_entries), moved_seconds: num(row.moved_seconds) };
}

export async function setProjectClient(projectId: string, clientId: string | null): Promise<void> {
  await invoke('set_project_client_local', { projectId, clientId });
  await announce('projects');
}

// ---- clients ------------------------------------------------------------------------------

export interface ClientInput {
  name: string;
  contact_name?: string | null;
  email?: string | null;
  notes?: string | null;
  default_rate?: number | null;
}

function clientArgs(input: ClientInput): Row {
  const rate = input.default_rate;
  return {
    name: input.name,
    contactName: orNull(input.contact_name),
    email: orNull(input.email),
    notes: orNull(input.notes),
    defaultRate: typeof rate === 'number' && Number.isFinite(rate) ? rate : null,
  };
}

const clientReply = (reply: unknown): Client => toClient(isRow(reply) ? reply : {});

export async function getClients(): Promise<Client[]> {
  return rows(await invoke('get_clients_local', { userId: USER_ID })).map(toClient);
}

export async function createClient(input: ClientInput): Promise<Client> {
  const reply = await invoke('create_client_local', { userId: USER_ID, ...clientArgs(input) });
  await announce('clients');
  return clientReply(reply);
}

export async function updateClient(id: string, input: ClientInput): Promise<Client> {
  const reply = await invoke('update_client_local', { userId: USER_ID, id, ...clientArgs(input) });
  await announce('clients', 'projects');
  return clientReply(reply);
}

export async function setClientNotes(id: string, notes: string | null): Promise<Client> {
  const reply = await invoke('set_client_notes_local', { userId: USER_ID, id, notes });
  await announce('clients');
  return clientReply(reply);
}

export async function archiveClient(id: string): Promise<Client> {
  const reply = await invoke('archive_client_local', { userId: USER_ID, id });
  await announce('clients', 'projects');
  return clientReply(reply);
}

export async function restoreClient(id: string): Promise<Client> {
  const reply = await invoke('restore_client_local', { userId: USER_ID, id });
  await announce('clients', 'projects');
  return clientReply(reply);
}

export async function deleteClient(id: string): Promise<{ detached_projects: number }> {
  const reply = await invoke('delete_client_local', { userId: USER_ID, id });
  await announce('clients', 'projects');
  return { detached_projects: num(isRow(reply) ? reply.detached_projects : undefined) };
}

// ---- time entries -------------------------------------------------------------------------

export interface NewTimeEntry {
  project_id?: string | null;
  entry_type?: string;
  start_time: string;
  template_id?: string | null;
}

export interface TimeEntryFields {
  end_time?: string | null;
  duration?: number;
  productive_time?: number;
  idle_time?: number;
  break_time?: number;
  context_switches_count?: number;
  is_active?: boolean;
  last_activity_at?: string | null;
}

export interface InputCounters {
  left_clicks?: number;
  right_clicks?: number;
  middle_clicks?: number;
  total_clicks?: number;
  keystrokes?: number;
  scroll_count?: number;
  mouse_distance?: number;
  intensity?: number;
}

export async function createTimeEntry(entry: NewTimeEntry): Promise<TimeEntry> {
  const row = await invoke('create_time_entry_local', {
    userId: USER_ID,
    projectId: orNull(entry.project_id),
    entryType: entry.entry_type || 'work',
    startTime: entry.start_time,
    templateId: orNull(entry.template_id),
  });
  return toTimeEntry(isRow(row) ? row : {});
}

export async function updateTimeEntry(id: string, entry: TimeEntryFields): Promise<void> {
  await invoke('checkpoint_tracking_local', present({
    id,
    endTime: entry.end_time,
    duration: entry.duration,
    isActive: entry.is_active,
    productiveTime: entry.productive_time,
    idleTime: entry.idle_time,
    contextSwitchesCount: entry.context_switches_count,
    lastActivityAt: entry.last_activity_at,
  }));
}

export async function checkpointTracking(id: string, entry: TimeEntryFields, counters?: InputCounters): Promise<void> {
  await invoke('checkpoint_tracking_local', present({
    id,
    endTime: entry.end_time,
    duration: entry.duration,
    productiveTime: entry.productive_time,
    idleTime: entry.idle_time,
    breakTime: entry.break_time,
    contextSwitchesCount: entry.context_switches_count,
    isActive: entry.is_active,
    lastActivityAt: entry.last_activity_at,
    ...(counters
      ? {
          leftClicks: counters.left_clicks,
          rightClicks: counters.right_clicks,
          middleClicks: counters.middle_clicks,
          totalClicks: counters.total_clicks,
          keystrokes: counters.keystrokes,
          scrollCount: counters.scroll_count,
          mouseDistance: counters.mouse_distance,
          intensity: counters.intensity,
        }
      : {}),
  }));
}

export async function getTodayTimeEntries(): Promise<TimeEntry[]> {
  return rows(await invoke('get_today_time_entries_local', { userId: USER_ID })).map(toTimeEntry);
}

export async function getTimeEntriesRange(startDate: string, endDate: string): Promise<TimeEntry[]> {
  return rows(await invoke('get_time_entries_range_local', { userId: USER_ID, startDate, endDate })).map(toTimeEntry);
}

export async function getActiveTimeEntry(): Promise<TimeEntry | null> {
  const row = await invoke('get_active_time_entry_local', { userId: USER_ID });
  return isRow(row) ? toTimeEntry(row) : null;
}

// ---- input sensing and the frontmost window ------------------------------------------------

export async function startActivityMetrics(): Promise<void> {
  try {
    await invoke('reset_activity_metrics');
    await invoke('start_metrics_tracking');
  } catch (error) {
    console.warn('[LOCAL_DB] startActivityMetrics unavailable', error);
  }
}

export async function stopActivityMetrics(): Promise<void> {
  try {
    await invoke('stop_metrics_tracking');
  } catch (error) {
    console.warn('[LOCAL_DB] stopActivityMetrics unavailable', error);
  }
}

export async function getActivityMetrics(): Promise<Row | null> {
  try {
    const reply = await invoke('get_activity_metrics');
    return isRow(reply) ? reply : null;
  } catch {
    return null;
  }
}

export interface ActiveAppWindow {
  app_name: string;
  window_title: string;
  exe_path: string | null;
}

export async function getActiveAppWindow(): Promise<ActiveAppWindow | null> {
  try {
    const reply = await invoke('get_active_app_window');
    return isRow(reply) ? (reply as unknown as ActiveAppWindow) : null;
  } catch {
    return null;
  }
}

// ---- app usage ----------------------------------------------------------------------------

export async function getAppIconsDir(): Promise<string | null> {
  try {
    const reply = await invoke('get_app_icons_dir_local');
    return typeof reply === 'string' ? reply : null;
  } catch {
    return null;
  }
}

export async function getAppIconKey(input: { appName: string; exePath?: string | null }): Promise<string | null> {
  try {
    const reply = await invoke('get_app_icon_key_local', { userId: USER_ID, appName: input.appName, exePath: orNull(input.exePath) });
    return typeof reply === 'string' ? reply : null;
  } catch {
    return null;
  }
}

export interface AppSegment {
  time_entry_id: string;
  project_id?: string | null;
  app_name: string;
  window_title?: string | null;
  icon_key?: string | null;
  start_time: string;
  end_time?: string | null;
  duration: number;
  productive_time: number;
  idle_time: number;
  break_time: number;
  avg_intensity?: number;
  peak_intensity?: number;
}

export async function insertAppEntry(segment: AppSegment): Promise<void> {
  await invoke('insert_app_entry_local', present({
    userId: USER_ID,
    timeEntryId: segment.time_entry_id,
    projectId: orNull(segment.project_id),
    appName: segment.app_name,
    windowTitle: orNull(segment.window_title),
    iconKey: orNull(segment.icon_key),
    startTime: segment.start_time,
    endTime: orNull(segment.end_time),
    duration: segment.duration,
    productiveTime: segment.productive_time,
    idleTime: segment.idle_time,
    breakTime: segment.break_time,
    avgIntensity: segment.avg_intensity,
    peakIntensity: segment.peak_intensity,
  }));
}

export interface AppSummaryQuery {
  projectId?: string | null;
  scope: string;
  groupByWindow: boolean;
  startDate?: string | null;
  endDate?: string | null;
  templateId?: string | null;
  templateIsNull?: boolean;
}

export async function getAppEntriesSummary(query: AppSummaryQuery): Promise<AppEntrySummary[]> {
  const reply = await invoke('get_app_entries_summary_local', {
    userId: USER_ID,
    projectId: orNull(query.projectId),
    scope: query.scope,
    groupByWindow: query.groupByWindow,
    startDate: orNull(query.startDate),
    endDate: orNull(query.endDate),
    templateId: orNull(query.templateId),
    templateIsNull: query.templateIsNull ?? false,
  });
  return rows(reply).map((row) =>
    defined({
      project_id: optText(row.project_id),
      app_name: text(row.app_name),
      window_title: optText(row.window_title),
      icon_key: optText(row.icon_key),
      duration: num(row.duration),
      productive_time: num(row.productive_time),
      idle_time: num(row.idle_time),
      break_time: num(row.break_time),
      open_count: num(row.open_count),
      category: optText(row.category) ?? 'Uncategorized',
      avg_intensity: optNum(row.avg_intensity),
      peak_intensity: optNum(row.peak_intensity),
    }),
  );
}

export interface AppRangeQuery {
  projectId?: string | null;
  startDate: string;
  endDate: string;
  templateId?: string | null;
  templateIsNull?: boolean;
}

export async function getAppEntriesRange(query: AppRangeQuery): Promise<AppEntry[]> {
  const reply = await invoke('get_app_entries_range_local', {
    userId: USER_ID,
    projectId: orNull(query.projectId),
    startDate: query.startDate,
    endDate: query.endDate,
    templateId: orNull(query.templateId),
    templateIsNull: query.templateIsNull ?? false,
  });
  return rows(reply).map((row) =>
    defined({
      id: text(row.id),
      user_id: text(row.user_id),
      project_id: optText(row.project_id),
      time_entry_id: text(row.time_entry_id),
      app_name: text(row.app_name),
      window_title: optText(row.window_title),
      icon_key: optText(row.icon_key),
      start_time: text(row.start_time),
      end_time: optText(row.end_time),
      duration: num(row.duration),
      productive_time: num(row.productive_time),
      idle_time: num(row.idle_time),
      break_time: num(row.break_time),
      avg_intensity: optNum(row.avg_intensity),
      peak_intensity: optNum(row.peak_intensity),
    }),
  );
}

export interface AffinityQuery {
  appName: string;
  currentProjectId: string | null;
  excludeTimeEntryId: string | null;
  lookbackDays: number;
}

export interface AppProjectAffinity {
  appSecondsByProject: Array<{ projectId: string | null; seconds: number }>;
  currentProjectSeconds: number;
  lookbackDays: number;
}

export async function getAppProjectAffinity(query: AffinityQuery): Promise<AppProjectAffinity> {
  const reply = await invoke('get_app_project_affinity_local', { userId: USER_ID, ...query });
  const row = isRow(reply) ? reply : {};
  return {
    appSecondsByProject: rows(row.appSecondsByProject).map((item) => ({
      projectId: optText(item.projectId) ?? null,
      seconds: num(item.seconds),
    })),
    currentProjectSeconds: num(row.currentProjectSeconds),
    lookbackDays: num(row.lookbackDays, query.lookbackDays),
  };
}

export async function getContextSwitchSummary(query: AppRangeQuery, locale?: string): Promise<ContextSwitchSummary> {
  const segments = [...(await getAppEntriesRange(query))].sort((a, b) =>
    Date.parse(a.start_time) - Date.parse(b.start_time),
  );
  const byHour = new Array<number>(24).fill(0);
  const byDay = new Map<string, number>();
  let total = 0;
  for (let i = 1; i < segments.length; i++) {
    const prev = segments[i - 1]!;
    const seg = segments[i]!;
    if (seg.app_name === prev.app_name && (seg.window_title ?? '') === (prev.window_title ?? '')) continue;
    total += 1;
    const at = new Date(seg.start_time);
    byHour[at.getHours()] += 1;
    const day = `${at.getFullYear()}-${String(at.getMonth() + 1).padStart(2, '0')}-${String(at.getDate()).padStart(2, '0')}`;
    byDay.set(day, (byDay.get(day) ?? 0) + 1);
  }
  const midnight = (key: string) => {
    const [y, m, d] = key.split('-').map(Number);
    return new Date(y!, m! - 1, d!).getTime();
  };
  const days = Math.max(1, Math.round((midnight(query.endDate) - midnight(query.startDate)) / 86_400_000) + 1);
  let peakHour = 0;
  for (let h = 1; h < 24; h++) if (byHour[h]! > byHour[peakHour]!) peakHour = h;
  let peakDay = query.endDate;
  let peakCount = 0;
  for (const [day, count] of [...byDay.entries()].sort(([a], [b]) => (a < b ? -1 : 1))) {
    if (count > peakCount) {
      peakDay = day;
      peakCount = count;
    }
  }
  const hourText = (h: number) => new Date(2000, 0, 1, h).toLocaleTimeString(locale, { hour: 'numeric' });
  return {
    totalSwitches: total,
    avgPerDay: Math.round(total / days),
    peakHour,
    peakHourLabel: `${hourText(peakHour)} - ${hourText((peakHour + 1) % 24)}`,
    peakDay,
    postMeetingSpike: { detected: false, avgSwitchesAfterMeeting: 0, baselineSwitchesPerHour: 0 },
  };
}

// ---- auto-start rules and categories --------------------------------------------------------

export async function getAppRules(): Promise<AppRule[]> {
  return rows(await invoke('get_app_rules_local', { userId: USER_ID })).map(toAppRule);
}

export interface AppRuleInput {
  id?: string | null;
  app_name: string;
  exe_path?: string | null;
  trigger_enabled?: boolean;
}

export async function upsertAppRule(rule: AppRuleInput): Promise<AppRule> {
  const reply = await invoke('upsert_app_rule_local', {
    userId: USER_ID,
    id: orNull(rule.id),
    appName: rule.app_name,
    exePath: orNull(rule.exe_path),
    triggerEnabled: rule.trigger_enabled ?? true,
  });
  await announce('app-rules');
  return toAppRule(isRow(reply) ? reply : {});
}

export async function deleteAppRule(id: string): Promise<void> {
  await invoke('delete_app_rule_local', { userId: USER_ID, id });
  await announce('app-rules');
}

export async function setAppRuleProject(id: string, projectId: string | null): Promise<unknown> {
  const reply = await invoke('set_app_rule_project_local', { userId: USER_ID, id, projectId: orNull(projectId) });
  await announce('app-rules');
  return reply;
}

export async function upsertAppCategory(input: { appName: string; category: string }): Promise<void> {
  await invoke('upsert_app_category_local', { userId: USER_ID, appName: input.appName, category: input.category });
}

// ---- data management ----------------------------------------------------------------------

export interface ExportRequest {
  table: string;
  format: string;
  file_path?: string | null;
}

/** The native command checks the table name against its own list. */
export async function exportTable(request: ExportRequest): Promise<unknown> {
  return invoke('export_table_local', { userId: USER_ID, table: request.table, format: request.format, filePath: request.file_path });
}

export async function writeExportFile(path: string, contents: string): Promise<string> {
  return invoke<string>('write_export_file', { filePath: path, contents });
}

export async function cleanupRetention(days: number): Promise<unknown> {
  return invoke('cleanup_retention_local', { userId: USER_ID, retentionDays: days });
}

export async function seedMockData(days = 14): Promise<unknown> {
  return invoke('seed_mock_data_local', { days });
}

export async function clearMockData(): Promise<unknown> {
  return invoke('clear_mock_data_local');
}

// ---- kept for callers of the older layer ------------------------------------------------------

export async function getTodaySummary(): Promise<null> {
  console.info('[LOCAL_DB] getTodaySummary stub (returns null)');
  return null;
}

export async function updateTodaySummary(): Promise<void> {
  console.info('[LOCAL_DB] updateTodaySummary stub');
}

export async function saveOnboardingComplete(): Promise<void> {
  console.info('[LOCAL_DB] saveOnboardingComplete stub');
}

/** Profiles are written through the profile commands. */
export async function saveUserProfile(): Promise<void> {
  console.info('[LOCAL_DB] saveUserProfile stub (local only)');
}
