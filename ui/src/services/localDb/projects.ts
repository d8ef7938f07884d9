// Projects: their records, totals and the project commands.
import { invoke } from '../../platform';
import { USER_ID, isRow, rows, text, optText, num, optNum, orNull, present, defined, announce, type Row } from './rows';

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
