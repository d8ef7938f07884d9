// Typed wrappers of the planner commands in their front-end forms (imported by path, not through
// index.ts, so the planner stays out of the main window's first load). Each write tells every window
// "plan" once the command has succeeded; a failed command broadcasts nothing.
import { invoke } from '../../platform';
import { broadcastDataChanged } from '../dataChanged';

export const TASK_STATUSES = ['todo', 'doing', 'done'] as const;
export type TaskStatus = (typeof TASK_STATUSES)[number];

export interface PlanTask {
  id: string;
  projectId: string | null;
  title: string;
  doneAt: string | null;
  estimateMinutes: number | null;
  createdAt: string;
  updatedAt: string;
  plannedDate: string | null;
  startTime: string | null;
  endTime: string | null;
  status: TaskStatus;
  position: number;
}

export interface PlanBlock {
  id: string;
  projectId: string | null;
  title: string;
  startTime: string;
  endTime: string;
  source: 'calendar' | 'zendaro';
  tasks: PlanTask[];
  createdAt: string;
  updatedAt: string;
}

type Row = Record<string, unknown>;
const isRow = (value: unknown): value is Row => Boolean(value) && typeof value === 'object' && !Array.isArray(value);
const rowsOf = (value: unknown): Row[] => (Array.isArray(value) ? value.filter(isRow) : []);
const textOf = (value: unknown): string => (typeof value === 'string' ? value : value == null ? '' : String(value));
const textOrNull = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);
const numOrNull = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);

export function toPlanTask(row: Row): PlanTask {
  const doneAt = textOrNull(row.done_at);
  const stored = row.status;
  const status: TaskStatus = stored === 'doing' || stored === 'done' ? stored : doneAt ? 'done' : 'todo';
  return {
    id: textOf(row.id),
    projectId: textOrNull(row.project_id),
    title: textOf(row.title),
    doneAt,
    estimateMinutes: numOrNull(row.estimate_minutes),
    createdAt: textOf(row.created_at),
    updatedAt: textOf(row.updated_at),
    plannedDate: textOrNull(row.planned_date),
    startTime: textOrNull(row.start_time),
    endTime: textOrNull(row.end_time),
    status,
    position: numOrNull(row.position) ?? 0,
  };
}

export function toPlanBlock(row: Row): PlanBlock {
  return {
    id: textOf(row.id),
    projectId: textOrNull(row.project_id),
    title: textOf(row.title),
    startTime: textOf(row.start_time),
    endTime: textOf(row.end_time),
    source: row.source === 'calendar' ? 'calendar' : 'zendaro',
    tasks: rowsOf(row.tasks).map(toPlanTask),
    createdAt: textOf(row.created_at),
    updatedAt: textOf(row.updated_at),
  };
}

const taskReply = (reply: unknown): PlanTask => toPlanTask(isRow(reply) ? reply : {});

async function write<T>(command: string, args: Row, map: (reply: unknown) => T): Promise<T> {
  const reply = await invoke(command, args);
  broadcastDataChanged('plan');
  return map(reply);
}

export async function getPlanBlocksRange(startDate: string, endDate: string): Promise<PlanBlock[]> {
  return rowsOf(await invoke('get_plan_blocks_range_local', { startDate, endDate })).map(toPlanBlock);
}

export async function getTasks(): Promise<PlanTask[]> {
  return rowsOf(await invoke('get_tasks_local')).map(toPlanTask);
}

export interface ScheduleTaskInput {
  id: string;
  plannedDate: string | null;
  startTime: string | null;
  endTime: string | null;
  status: string | null;
}

export function scheduleTask(input: ScheduleTaskInput): Promise<PlanTask> {
  const { id, plannedDate, startTime, endTime, status } = input;
  return write('schedule_task_local', { id, plannedDate, startTime, endTime, status }, taskReply);
}

export interface CreateTaskInput {
  title: string;
  projectId?: string | null;
  blockId?: string | null;
  estimateMinutes?: number | null;
}

export function createTask(input: CreateTaskInput): Promise<PlanTask> {
  return write(
    'create_task_local',
    {
      title: input.title,
      projectId: input.projectId ?? null,
      blockId: input.blockId ?? null,
      estimateMinutes: input.estimateMinutes ?? null,
    },
    taskReply,
  );
}

export interface UpdateTaskInput {
  id: string;
  title: string;
  projectId: string | null;
  done: boolean;
  estimateMinutes: number | null;
}

export function updateTask(input: UpdateTaskInput): Promise<PlanTask> {
  const { id, title, projectId, done, estimateMinutes } = input;
  return write('update_task_local', { id, title, projectId, done, estimateMinutes }, taskReply);
}

export function deleteTask(id: string): Promise<unknown> {
  return write('delete_task_local', { id }, (reply) => reply);
}
