// The calendar's plan context: the page's plan items and projects, and the task writes the plan
// layer and the editor make, each through the planner commands and followed by a refetch of the
// plan blocks and the tasks.
import { useCallback, useMemo, useState } from 'react';
import { createTask, scheduleTask, type PlanTask } from '../../services/localDb/plan';
import type { Project } from '../../services/localDb/projects';
import type { TimeFormat } from '../../services/dateKeys';
import { UNASSIGNED_PROJECT_ID } from '../../services/timeline/sessionAdapter';
import { DEFAULT_PROJECT_COLOR, type ProjectRecord } from '../data/projectModel';
import type { PlanContextValue, PlanEditorTarget, PlanItem } from './planContext';

export const NEW_TASK_TITLE = 'New task';

/** The "Unassigned" pseudo-project in the stored projects' form; `status` "unassigned" marks it. */
export const UNASSIGNED_PLAN_PROJECT: Readonly<Project> = Object.freeze({
  id: UNASSIGNED_PROJECT_ID,
  user_id: '',
  name: 'Unassigned',
  color: DEFAULT_PROJECT_COLOR,
  billing_method: 'none',
  status: 'unassigned',
  created_at: '',
  updated_at: '',
  synced: 0,
  sync_version: 0,
});

/** A dashboard project record back in its stored form (the record keeps the row it was made from). */
export function storedProject(record: ProjectRecord): Project {
  const raw = record.raw as Partial<Project> | undefined;
  return {
    id: record.id,
    user_id: raw?.user_id ?? '',
    name: record.name,
    color: record.color,
    billing_method: raw?.billing_method ?? record.billing,
    status: raw?.status ?? record.appStatus,
    created_at: raw?.created_at ?? '',
    updated_at: raw?.updated_at ?? '',
    synced: raw?.synced ?? 0,
    sync_version: raw?.sync_version ?? 0,
    ...(raw?.description !== undefined ? { description: raw.description } : {}),
    ...(raw?.icon !== undefined ? { icon: raw.icon } : {}),
    ...(raw?.client_id !== undefined ? { client_id: raw.client_id } : {}),
  };
}

export interface PlanContextInput {
  blocks: readonly PlanItem[];
  /** Every loaded task, for drops of tasks that are not on the plan yet. */
  tasks: readonly PlanTask[];
  /** The active projects, in list order. */
  active: readonly ProjectRecord[];
  /** Every stored project, archived ones too, so an old task's project still has its name. */
  all: readonly ProjectRecord[];
  defaultProjectId: string | null;
  timeFormat: TimeFormat;
  say: (message: string) => void;
  refresh: () => void;
}

export function usePlanContextValue({ blocks, tasks, active, all, defaultProjectId, timeFormat, say, refresh }: PlanContextInput): PlanContextValue {
  const [editor, setEditorState] = useState<PlanEditorTarget | null>(null);
  const setEditor = useCallback((target: PlanEditorTarget | null) => setEditorState(target), []);

  const projects = useMemo(() => active.map(storedProject), [active]);
  const byId = useMemo(() => new Map(all.map((record) => [record.id, storedProject(record)])), [all]);
  const projectOf = useCallback((id: string | null) => (id ? byId.get(id) : undefined) ?? UNASSIGNED_PLAN_PROJECT, [byId]);

  const writes = useMemo(() => {
    // A refetch follows every write that reached the store, failed or not afterwards.
    const after = async <T,>(write: () => Promise<T>): Promise<T> => {
      try {
        return await write();
      } finally {
        refresh();
      }
    };
    const createAt = async (day: string, startIso: string, endIso: string): Promise<string> => {
      const task = await createTask({ title: NEW_TASK_TITLE, projectId: defaultProjectId, blockId: null, estimateMinutes: null });
      // A failed schedule leaves the new task in the list without a slot; the refetch shows it.
      return after(async () => {
        await scheduleTask({ id: task.id, plannedDate: day, startTime: startIso, endTime: endIso, status: 'todo' });
        return task.id;
      });
    };
    const moveTo = async (item: PlanItem, startIso: string, endIso: string): Promise<void> => {
      const task = item.task;
      if (!task) return;
      await after(() => scheduleTask({ id: task.id, plannedDate: task.plannedDate, startTime: startIso, endTime: endIso, status: task.status }));
    };
    const toggleDone = async (item: PlanItem): Promise<void> => {
      const task = item.task;
      if (!task) return;
      const status = task.status === 'done' ? 'todo' : 'done';
      await after(() => scheduleTask({ id: task.id, plannedDate: task.plannedDate, startTime: task.startTime, endTime: task.endTime, status }));
    };
    const dropTask = async (taskId: string, day: string, startIso: string, endIso: string): Promise<void> => {
      const task = tasks.find((candidate) => candidate.id === taskId);
      if (!task) return;
      await after(() => scheduleTask({ id: task.id, plannedDate: day, startTime: startIso, endTime: endIso, status: task.status }));
    };
    return { createAt, moveTo, toggleDone, dropTask };
  }, [defaultProjectId, tasks, refresh]);

  return useMemo(
    () => ({ blocks, projects, projectOf, defaultProjectId, timeFormat, refresh, say, editor, setEditor, ...writes }),
    [blocks, projects, projectOf, defaultProjectId, timeFormat, refresh, say, editor, setEditor, writes],
  );
}
