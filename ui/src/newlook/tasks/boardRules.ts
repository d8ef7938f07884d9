// The tasks board's decisions, kept apart from the screens: which tasks a column lists, what a tick
// or a drop asks of the store, which project a new task gets, and what the popover's day buttons send.
import type { PlanTask, ScheduleTaskInput, TaskStatus } from '../../services/localDb/plan';

export const TASK_DRAG_TYPE = 'application/x-zendaro-task';
export const LAST_PROJECT_KEY = 'zendaro-tasks-project';
export const TITLE_MAX = 200;

/** "all", or one project's id. */
export type BoardFilter = string;

export const BOARD_COLUMNS: ReadonlyArray<{ status: TaskStatus; label: string }> = [
  { status: 'todo', label: 'To do' },
  { status: 'doing', label: 'In progress' },
  { status: 'done', label: 'Done' },
];

export function columnTasks(tasks: readonly PlanTask[], status: TaskStatus, project: BoardFilter = 'all'): PlanTask[] {
  return tasks.filter((task) => task.status === status && (project === 'all' || task.projectId === project));
}

/** A tick finishes an open task; unticking a done one sends it back to the start, not to "doing". */
export const tickStatus = (status: TaskStatus): TaskStatus => (status === 'done' ? 'todo' : 'done');

/** The schedule call of a status change: day and slot stay; no call when the status is the same. */
export function statusChange(task: PlanTask, status: TaskStatus): ScheduleTaskInput | null {
  if (task.status === status) return null;
  return { id: task.id, plannedDate: task.plannedDate, startTime: task.startTime, endTime: task.endTime, status };
}

/** A drop on a column: the task is looked up among every loaded task, not only the shown ones. */
export function dropChange(tasks: readonly PlanTask[], id: string, status: TaskStatus): { task: PlanTask | null; call: ScheduleTaskInput | null } {
  const task = tasks.find((candidate) => candidate.id === id) ?? null;
  return { task, call: task ? statusChange(task, status) : null };
}

/** The board's own project, else the last one used while still active, else the first active one. */
export function newTaskProject(project: BoardFilter, lastProject: string | null, active: ReadonlyArray<{ id: string }>): string | null {
  if (project !== 'all') return project;
  if (lastProject && active.some((candidate) => candidate.id === lastProject)) return lastProject;
  return active[0]?.id ?? null;
}

export type DayChoice = 'none' | 'today' | 'tomorrow';

export const DAY_CHOICES: ReadonlyArray<{ choice: DayChoice; label: string }> = [
  { choice: 'none', label: 'No date' },
  { choice: 'today', label: 'Today' },
  { choice: 'tomorrow', label: 'Tomorrow' },
];

/** The checked day button; null when the task's day is neither today nor tomorrow. */
export function dayChoiceOf(plannedDate: string | null, today: string, tomorrow: string): DayChoice | null {
  if (!plannedDate) return 'none';
  if (plannedDate === today) return 'today';
  if (plannedDate === tomorrow) return 'tomorrow';
  return null;
}

/** The schedule call of a day button; a slot survives only while the day stays the same. */
export function dayChange(task: PlanTask, choice: DayChoice, today: string, tomorrow: string): ScheduleTaskInput | null {
  if (dayChoiceOf(task.plannedDate, today, tomorrow) === choice) return null;
  const plannedDate = choice === 'none' ? null : choice === 'today' ? today : tomorrow;
  const sameDay = plannedDate === task.plannedDate;
  return {
    id: task.id,
    plannedDate,
    startTime: sameDay ? task.startTime : null,
    endTime: sameDay ? task.endTime : null,
    status: task.status,
  };
}

/** The trimmed title to save, or null when it is blank or unchanged. */
export function renamedTitle(draft: string, current: string): string | null {
  const title = draft.trim().slice(0, TITLE_MAX);
  return title && title !== current ? title : null;
}
