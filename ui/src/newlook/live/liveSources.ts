// What the live bridge reads: the tracking state (the window's tracking context, which mirrors the
// main window; without one "not tracking" plus the project main last made active), the projects
// through the shared query cache, and today's records and notes.
import { useMemo, useState } from 'react';
import { useCachedQuery, fetchCachedQuery } from '../data/queryCache';
import { loadProjects, PROJECT_KINDS, PROJECTS_KEY } from '../data/loaders';
import { useNotes, useRecords } from '../data/dataHooks';
import { getAllProjects, setProjects, type ProjectRecord } from '../data/projectModel';
import type { LiveRecord } from './liveModel';
import { NOT_TRACKING, type FocusTemplate, type TrackingInput } from './trackingInput';
import type { SessionNote } from './liveTypes';
import { useOptionalTimeTracking, type TimeTrackingValue } from '../../services/tracking/TimeTrackingProvider';

export interface LiveSources {
  tracking: TrackingInput;
  projects: ProjectRecord[];
  templates: FocusTemplate[];
  records: LiveRecord[];
  notes: SessionNote[];
  /** Reads the project list again (for an active project this window does not know yet). */
  refreshProjects: () => Promise<ProjectRecord[]>;
  /** Makes the project main chose the dashboard's active one. */
  syncActiveProject: (project: ProjectRecord) => void;
}

// One empty list for every "nothing": the session store compares by identity.
const NONE: never[] = [];
const stable = <T,>(list: readonly T[]): T[] => (list.length ? (list as T[]) : NONE);

const activeOnly = (list: readonly ProjectRecord[]) => list.filter((p) => p.appStatus === 'active');

function trackingInputOf(context: TimeTrackingValue, followed: { id: string; name: string } | null): TrackingInput {
  const selected = context.activeProject ? { id: context.activeProject.id, name: context.activeProject.name } : followed;
  return {
    isTracking: context.isTracking,
    currentEntry: context.currentEntry,
    activeProject: selected,
    focusSessionInfo: context.focusSessionInfo,
    templateBreakActive: context.templateBreakActive,
    activeTemplateId: context.activeTemplateId,
    dailyGoalHours: context.dailyGoalHours,
    liveTotalSeconds: context.liveTotalSeconds,
    liveSessionSeconds: context.liveSessionSeconds,
    liveIdleSeconds: context.liveIdleSeconds,
    liveBreakSeconds: context.liveBreakSeconds,
    liveProductiveSeconds: context.liveProductiveSeconds,
    activityStatus: context.activityStatus,
    idleAnchorTime: context.idleAnchorTime,
    productivityPercentage: context.productivityPercentage,
    lastContextSwitchApp: context.lastContextSwitchApp ?? null,
  };
}

export function useLiveSources(): LiveSources {
  const query = useCachedQuery(PROJECTS_KEY, loadProjects, { kinds: PROJECT_KINDS });
  const projects = useMemo(() => stable(activeOnly(query.data ? setProjects(query.data) : getAllProjects())), [query.data]);
  const records = stable(useRecords('today').records) as LiveRecord[];
  const notes = stable(useNotes('today').notes);
  const [active, setActive] = useState<{ id: string; name: string } | null>(null);
  const context = useOptionalTimeTracking();
  const tracking = useMemo<TrackingInput>(() => {
    if (context) return trackingInputOf(context, active);
    return active ? { ...NOT_TRACKING, activeProject: active } : NOT_TRACKING;
    // The context's value is a new object every render; only the fields read here count.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [
    active,
    context?.isTracking,
    context?.currentEntry,
    context?.activeProject,
    context?.focusSessionInfo,
    context?.templateBreakActive,
    context?.activeTemplateId,
    context?.dailyGoalHours,
    context?.liveTotalSeconds,
    context?.liveSessionSeconds,
    context?.liveIdleSeconds,
    context?.liveBreakSeconds,
    context?.liveProductiveSeconds,
    context?.activityStatus,
    context?.idleAnchorTime,
    context?.productivityPercentage,
    context?.lastContextSwitchApp,
  ]);
  const { refresh } = query;
  const [syncActiveProject] = useState(() => (project: ProjectRecord) => setActive({ id: project.id, name: project.name }));
  const refreshProjects = useMemo(
    () => async () => {
      await refresh();
      return activeOnly(setProjects(await fetchCachedQuery(PROJECTS_KEY, loadProjects, PROJECT_KINDS)));
    },
    [refresh],
  );
  return { tracking, projects, templates: NONE, records, notes, refreshProjects, syncActiveProject };
}
