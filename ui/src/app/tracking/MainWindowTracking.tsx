// What the main window runs for the other surfaces: the request handlers, the selected project
// sent to the dashboard, and the once-a-second live snapshot. Mounted inside the tracking provider.
import { useEffect, useMemo, useRef } from 'react';
import { emitTo, getWindow, isDesktopHost, useNativeEvent } from '../../platform';
import { useDebugControls } from '../../services/debug/DebugProvider';
import { systemClock, type TrackingClock } from '../../services/tracking/clock';
import { buildLiveSnapshot, LIVE_SNAPSHOT_EVENT } from '../../services/tracking/liveSnapshot';
import { useTimeTracking, type TimeTrackingValue } from '../../services/tracking/TimeTrackingProvider';
import {
  ACTIVE_PROJECT_EVENT,
  createRequestHandlers,
  DASHBOARD_LABEL,
  defaultRequestDeps,
  REQUEST_BREAK_EVENT,
  REQUEST_PROJECT_SWITCH_EVENT,
  REQUEST_TOGGLE_EVENT,
  type RequestHandlerDeps,
} from './requestHandlers';

export const SNAPSHOT_INTERVAL_MS = 1_000;
export const MIRROR_LABELS = ['dashboard', 'mini'] as const;

export interface SnapshotDeps {
  windowExists(label: string): Promise<boolean>;
  emitTo(label: string, event: string, payload: unknown): Promise<void>;
}

export const defaultSnapshotDeps: SnapshotDeps = {
  windowExists: async (label) => (await getWindow(label)) !== null,
  emitTo,
};

function useLatest<T>(value: T) {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}

/** Listens to one event for the component's life. */
function useEvent(event: string, handler: (payload: unknown) => void, enabled: boolean) {
  useNativeEvent(event, handler, { enabled });
}

export function useTrackingRequestHandlers(deps: RequestHandlerDeps = defaultRequestDeps, enabled = true) {
  const context = useTimeTracking();
  const latest = useLatest<TimeTrackingValue>(context);
  const handlers = useMemo(() => createRequestHandlers(() => latest.current, deps), [deps, latest]);
  const on = enabled && !context.isMirror && isDesktopHost();
  useEvent(REQUEST_TOGGLE_EVENT, (payload) => void handlers.toggle(payload), on);
  useEvent(REQUEST_BREAK_EVENT, (payload) => void handlers.breakRequest(payload), on);
  useEvent(REQUEST_PROJECT_SWITCH_EVENT, (payload) => void handlers.projectSwitch(payload), on);
}

/** The main window's selected project, told to the dashboard whenever it changes. */
export function useActiveProjectToDashboard(deps: SnapshotDeps = defaultSnapshotDeps, enabled = true) {
  const context = useTimeTracking();
  const projectId = context.activeProject?.id ?? '';
  const on = enabled && !context.isMirror && isDesktopHost();
  useEffect(() => {
    if (!on || !projectId) return;
    void (async () => {
      try {
        if (await deps.windowExists(DASHBOARD_LABEL)) await deps.emitTo(DASHBOARD_LABEL, ACTIVE_PROJECT_EVENT, { projectId });
      } catch (error) {
        console.warn('[APP] Unable to sync active project to dashboard window:', error instanceof Error ? error.message : String(error));
      }
    })();
  }, [deps, on, projectId]);
}

/** At mount and then every second: the snapshot to each open mirror window, nothing when none is open. */
export function useLiveSnapshotSender(deps: SnapshotDeps = defaultSnapshotDeps, clock: TrackingClock = systemClock, enabled = true) {
  const context = useTimeTracking();
  const latest = useLatest<TimeTrackingValue>(context);
  // The focus figures as the popup last gave them: the context re-renders only for a step of the session.
  const { readSessionInfo } = useDebugControls();
  const on = enabled && !context.isMirror && isDesktopHost();
  useEffect(() => {
    if (!on) return;
    let gone = false;
    const send = async () => {
      const open = await Promise.all(MIRROR_LABELS.map((label) => deps.windowExists(label).catch(() => false)));
      if (gone || !open.some(Boolean)) return;
      const source = latest.current;
      const snapshot = buildLiveSnapshot({ ...source, focusSessionInfo: readSessionInfo() ?? source.focusSessionInfo });
      MIRROR_LABELS.forEach((label, i) => {
        if (open[i]) deps.emitTo(label, LIVE_SNAPSHOT_EVENT, snapshot).catch(() => undefined);
      });
    };
    void send();
    const timer = clock.setInterval(() => void send(), SNAPSHOT_INTERVAL_MS);
    return () => {
      gone = true;
      clock.clearInterval(timer);
    };
  }, [clock, deps, latest, on, readSessionInfo]);
}

export function MainWindowTracking({
  requestDeps,
  snapshotDeps,
  clock,
}: {
  requestDeps?: RequestHandlerDeps;
  snapshotDeps?: SnapshotDeps;
  clock?: TrackingClock;
}) {
  useTrackingRequestHandlers(requestDeps);
  useActiveProjectToDashboard(snapshotDeps);
  useLiveSnapshotSender(snapshotDeps, clock);
  return null;
}

/** Dashboard and widget: take over each snapshot of the main window. */
export function useLiveSnapshotMirror(enabled = true) {
  const context = useTimeTracking();
  const apply = context.applyLiveSnapshot;
  useEvent(LIVE_SNAPSHOT_EVENT, (payload) => apply(payload), enabled && context.isMirror && isDesktopHost());
}

/** Dashboard only: select the project the main window selected, reloading the list once when unknown. */
export function useActiveProjectFollower(enabled = true) {
  const context = useTimeTracking();
  const latest = useLatest<TimeTrackingValue>(context);
  useEvent(
    ACTIVE_PROJECT_EVENT,
    (payload) => {
      const id = payload && typeof payload === 'object' ? (payload as { projectId?: unknown }).projectId : undefined;
      if (typeof id !== 'string' || !id) return;
      const known = latest.current.projects.find((p) => p.id === id);
      if (known) {
        latest.current.syncActiveProject(known);
        return;
      }
      void latest.current.refreshProjects().then((list) => {
        const found = list.find((p) => p.id === id);
        if (found) latest.current.syncActiveProject(found);
      });
    },
    enabled && context.isMirror && isDesktopHost(),
  );
}

export function MirrorTracking({ followActiveProject = false }: { followActiveProject?: boolean }) {
  useLiveSnapshotMirror();
  useActiveProjectFollower(followActiveProject);
  return null;
}
