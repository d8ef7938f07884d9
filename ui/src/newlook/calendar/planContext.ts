// What the calendar page hands its plan layer and plan editor: the plan items of the shown week and
// the writes on them. The page provides it around the Day and Week grids; the layer and the editor
// only read it, so they never reach the store themselves.
import { createContext, useContext } from 'react';
import type { PlanBlock, PlanTask } from '../../services/localDb/plan';
import type { Project } from '../../services/localDb/projects';
import type { TimeFormat } from '../../services/dateKeys';

/** A planned task, or a block fed from an outside calendar, as the calendar lays it out. */
export interface PlanItem {
  /** The task's id for a task item; the block's id for a calendar item. */
  id: string;
  projectId: string | null;
  title: string;
  startTime: string;
  endTime: string;
  createdAt: string;
  updatedAt: string;
  source: PlanBlock['source'];
  feedId: string | null;
  externalId: string | null;
  /** A calendar block's own checklist; empty for a task item. */
  tasks: readonly PlanTask[];
  /** Set only for task items: the ones that can be moved, resized, ticked or deleted. */
  task: PlanTask | null;
}

/** Where the plan editor opens: the item, the rectangle it hangs from, and the lane's day. */
export interface PlanEditorTarget {
  blockId: string;
  anchor: { left: number; top: number; width: number; height: number };
  focusTitle: boolean;
  date: string;
}

export interface PlanContextValue {
  blocks: readonly PlanItem[];
  projects: readonly Project[];
  /** A project id to its record, or the "Unassigned" pseudo-project. */
  projectOf: (projectId: string | null) => Project;
  defaultProjectId: string | null;
  timeFormat: TimeFormat;
  /** Refetch both the plan blocks and the tasks. */
  refresh: () => void;
  say: (message: string) => void;
  editor: PlanEditorTarget | null;
  setEditor: (target: PlanEditorTarget | null) => void;
  /** Create a scheduled "New task"; answers its id. */
  createAt: (day: string, startIso: string, endIso: string) => Promise<string>;
  moveTo: (item: PlanItem, startIso: string, endIso: string) => Promise<void>;
  toggleDone: (item: PlanItem) => Promise<void>;
  dropTask: (taskId: string, day: string, startIso: string, endIso: string) => Promise<void>;
}

export const PlanContext = createContext<PlanContextValue | null>(null);

/** The calendar's plan context; null outside the Day and Week grids. */
export function usePlanContext(): PlanContextValue | null {
  return useContext(PlanContext);
}
