// The main window's answers to the tracking requests of the tray, the shortcut, the widget and the
// dashboard. Each passes the request guard first; refusals and failures are only logged, and the
// requester learns the outcome from the next snapshot.
import { emitTo, getWindow } from '../../platform';
import * as db from '../../services/localDb';
import type { Project } from '../../services/localDb';
import { isBreakEntry } from '../../services/tracking/booking';
import type { TimeTrackingValue } from '../../services/tracking/TimeTrackingProvider';
import { TrackingRequestGuard, type TrackingRequestKind } from '../../services/tracking/trackingRequestGuard';

export const REQUEST_TOGGLE_EVENT = 'tracking:request-toggle';
export const REQUEST_BREAK_EVENT = 'tracking:request-break';
export const REQUEST_PROJECT_SWITCH_EVENT = 'tracking:request-project-switch';
export const ACTIVE_PROJECT_EVENT = 'tracking:active-project';
export const DASHBOARD_LABEL = 'dashboard';

export interface RequestPayload {
  source?: string;
  projectId?: string;
}

export interface RequestHandlerDeps {
  /** The tray's switch re-reads the store: its menu may be older than the list in memory. */
  getProjects(): Promise<Project[]>;
  dashboardExists(): Promise<boolean>;
  emitTo(label: string, event: string, payload: unknown): Promise<void>;
}

export const defaultRequestDeps: RequestHandlerDeps = {
  getProjects: db.getProjects,
  dashboardExists: async () => (await getWindow(DASHBOARD_LABEL)) !== null,
  emitTo,
};

export function readRequest(payload: unknown): RequestPayload {
  if (!payload || typeof payload !== 'object') return {};
  const record = payload as Record<string, unknown>;
  return {
    source: typeof record.source === 'string' && record.source ? record.source : undefined,
    projectId: typeof record.projectId === 'string' && record.projectId ? record.projectId : undefined,
  };
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** A focus break or a running break entry: the tray, the guard and the widget's "Resume" read it. */
export function isOnBreak(context: Pick<TimeTrackingValue, 'templateBreakActive' | 'isTracking' | 'currentEntry'>): boolean {
  return context.templateBreakActive || (context.isTracking && isBreakEntry(context.currentEntry));
}

function guard(kind: TrackingRequestKind, context: TimeTrackingValue, targetProjectAvailable: boolean) {
  return TrackingRequestGuard(kind, {
    isTracking: context.isTracking,
    onBreak: isOnBreak(context),
    mutationInFlight: context.isTrackingMutationInFlight(),
    targetProjectAvailable,
  });
}

async function findProject(context: () => TimeTrackingValue, id: string): Promise<Project | null> {
  const known = context().projects.find((p) => p.id === id);
  if (known) return known;
  const list = await context().refreshProjects();
  return list.find((p) => p.id === id) ?? null;
}

/** `context` answers the tracking context as it is now; the handlers run long after they were made. */
export function createRequestHandlers(context: () => TimeTrackingValue, deps: RequestHandlerDeps = defaultRequestDeps) {
  async function notifyDashboard(projectId: string, failure: string) {
    try {
      if (await deps.dashboardExists()) await deps.emitTo(DASHBOARD_LABEL, ACTIVE_PROJECT_EVENT, { projectId });
    } catch (error) {
      console.warn(failure, errorText(error));
    }
  }

  async function toggle(payload: unknown): Promise<void> {
    const request = readRequest(payload);
    const project = request.projectId ? await findProject(context, request.projectId) : null;
    const now = context();
    const decision = guard('toggle', now, !request.projectId || project !== null);
    if (!decision.allowed) {
      console.log(`[APP] Tracking toggle request refused: ${decision.reason}`);
      return;
    }
    try {
      if (now.isTracking) {
        await now.stopTracking();
        return;
      }
      if (project) now.syncActiveProject(project);
      await now.startTracking((project ?? now.activeProject)?.id ?? null, now.activeTemplateId, request.source);
    } catch (error) {
      console.error('[APP] Failed to toggle tracking from dashboard request:', errorText(error));
    }
  }

  async function breakRequest(_payload: unknown): Promise<void> {
    const now = context();
    const decision = guard('break', now, true);
    if (!decision.allowed) {
      console.log(`[APP] Break request refused: ${decision.reason}`);
      return;
    }
    try {
      if (now.templateBreakActive) {
        now.dispatchFocusSessionAction('skip-break');
      } else if (isBreakEntry(now.currentEntry)) {
        // "Resume" on a break entry: back to work on the selected project.
        await now.resumeFromBreak();
      } else if (!now.dispatchFocusSessionAction('start-break')) {
        await now.switchToBreak();
      }
    } catch (error) {
      console.error('[APP] Failed to handle break request from widget:', errorText(error));
    }
  }

  async function projectSwitch(payload: unknown): Promise<void> {
    const request = readRequest(payload);
    if (!request.projectId) return;
    const source = request.source ?? 'dashboard';
    let project = await findProject(context, request.projectId);
    if (source === 'tray') {
      try {
        project = (await deps.getProjects()).find((p) => p.id === request.projectId) ?? null;
      } catch {
        project = null;
      }
      if (!project || project.status !== 'active') return;
    }
    const now = context();
    const decision = guard('project-switch', now, project !== null && project.status !== 'archived');
    if (!decision.allowed || !project) {
      console.log(`[APP] Project switch request refused: ${decision.allowed ? 'project-unavailable' : decision.reason}`);
      return;
    }
    try {
      if (now.isTracking) await now.setActiveProject(project);
      else {
        await now.startTracking(project.id, now.activeTemplateId, source);
        now.syncActiveProject(project);
      }
    } catch (error) {
      console.error('[APP] Failed to switch project from dashboard request:', errorText(error));
    }
    await notifyDashboard(request.projectId, '[APP] Unable to notify dashboard window about project switch:');
  }

  return { toggle, breakRequest, projectSwitch, notifyDashboard };
}
