// The journey's first project: created, adopted or kept, with its billing never changed under time
// already tracked to it.
import { JourneyUserError } from './errors';
import type { ProjectFields } from './stepEffects';

export interface ProjectLike {
  id: string;
  name: string;
  status?: string;
  billing_method?: string | null;
  rate?: number | null;
}

export interface TotalsLike {
  project_id: string;
  duration?: number;
  productive_time?: number;
  idle_time?: number;
  break_time?: number;
}

export interface EnsureProjectDeps {
  assertOwner: () => unknown;
  getProjects: () => Promise<readonly ProjectLike[]>;
  getProjectEntries: () => Promise<readonly TotalsLike[]>;
  getActiveTimeEntry: () => Promise<{ project_id?: string | null } | null>;
  createProject: (input: { name: string; color: string; billing_method: string; rate?: number }) => Promise<{ id: string }>;
  updateProject: (id: string, patch: { name: string; color: string }) => Promise<void>;
  archiveProject: (id: string) => Promise<void>;
  /** Reloads the tracking context's projects and answers them. */
  refreshProjects: () => Promise<readonly { id: string }[]>;
  setActiveProject: (id: string) => unknown;
  isTracking: () => boolean;
}

export const TRACKED_TIME_MESSAGE = 'This project already has tracked time. Change its billing later on the Projects page.';

export function sameNameMessage(name: string): string {
  return `You already have a project called "${name}" with different billing. Give this one another name, or choose the same billing.`;
}

const folded = (text: string) => text.trim().toLowerCase();
const positive = (value: unknown) => typeof value === 'number' && value > 0;

function billingDiffers(project: ProjectLike, fields: ProjectFields): boolean {
  const method = project.billing_method || 'none';
  if (method !== fields.billingMethod) return true;
  return fields.billingMethod !== 'none' && (project.rate ?? null) !== fields.rate;
}

export async function ensureProject(fields: ProjectFields, preferredId: string | null, deps: EnsureProjectDeps): Promise<string> {
  const { assertOwner } = deps;
  await assertOwner();
  const projects = await deps.getProjects();
  await assertOwner();

  const live = projects.filter((project) => project.status !== 'archived' && project.status !== 'system');
  const candidate =
    (preferredId !== null ? live.find((project) => project.id === preferredId) : undefined) ??
    live.find((project) => folded(project.name) === folded(fields.name)) ??
    null;

  const create = async () => {
    const input: { name: string; color: string; billing_method: string; rate?: number } = {
      name: fields.name,
      color: fields.color,
      billing_method: fields.billingMethod,
    };
    if (fields.billingMethod !== 'none') input.rate = fields.rate ?? 0;
    return (await deps.createProject(input)).id;
  };

  let id: string;
  if (candidate === null) {
    id = await create();
  } else if (!billingDiffers(candidate, fields)) {
    await deps.updateProject(candidate.id, { name: fields.name, color: fields.color });
    id = candidate.id;
  } else if (candidate.id === preferredId) {
    const [totals, running] = await Promise.all([deps.getProjectEntries(), deps.getActiveTimeEntry()]);
    await assertOwner();
    const row = totals.find((item) => item.project_id === candidate.id);
    const tracked =
      running?.project_id === candidate.id ||
      (row !== undefined && [row.duration, row.productive_time, row.idle_time, row.break_time].some(positive));
    if (tracked) throw new JourneyUserError(TRACKED_TIME_MESSAGE);
    await deps.archiveProject(candidate.id);
    await assertOwner();
    id = await create();
  } else {
    throw new JourneyUserError(sameNameMessage(fields.name));
  }

  await assertOwner();
  const list = await deps.refreshProjects();
  await assertOwner();
  if (list.some((project) => project.id === id) && !deps.isTracking()) deps.setActiveProject(id);
  await assertOwner();
  return id;
}
