// What the live bridge reads. The tracking context does not reach this window yet, so it reads
// "not tracking"; projects come from the local store and follow the "projects" broadcast.
import { useEffect, useState } from 'react';
import { getProjects } from '../../services/localDb';
import { listenDataChanged } from '../../services/dataChanged';
import { isDesktopHost } from '../../platform';
import { setProjects, type ProjectRecord } from '../data/projectModel';
import type { LiveRecord } from './liveModel';
import { NOT_TRACKING, type FocusTemplate, type TrackingInput } from './trackingInput';
import type { SessionNote } from '../data/liveStores';

export interface LiveSources {
  tracking: TrackingInput;
  projects: ProjectRecord[];
  templates: FocusTemplate[];
  records: LiveRecord[];
  notes: SessionNote[];
  /** Reads the project list again (the shell does on mount and for an unknown active project). */
  refreshProjects: () => Promise<ProjectRecord[]>;
  /** Makes the project main chose the dashboard's active one. */
  syncActiveProject: (project: ProjectRecord) => void;
}

const NONE: never[] = [];

async function loadActiveProjects(): Promise<ProjectRecord[]> {
  const rows = await getProjects();
  return setProjects(rows).filter((p) => p.appStatus === 'active');
}

export function useLiveSources(): LiveSources {
  const [projects, setList] = useState<ProjectRecord[]>(NONE);
  const [active, setActive] = useState<{ id: string; name: string } | null>(null);
  const [tracking, setTracking] = useState<TrackingInput>(NOT_TRACKING);
  useEffect(() => setTracking(active ? { ...NOT_TRACKING, activeProject: active } : NOT_TRACKING), [active]);
  const [syncActiveProject] = useState(() => (project: ProjectRecord) => setActive({ id: project.id, name: project.name }));
  const [refresh] = useState(() => async () => {
    try {
      const list = await loadActiveProjects();
      setList(list);
      return list;
    } catch (error) {
      console.warn('[NEW_LOOK] projects not loaded', error);
      return [];
    }
  });
  useEffect(() => {
    if (!isDesktopHost()) return;
    void refresh();
    return listenDataChanged(() => void refresh(), ['projects']);
  }, [refresh]);
  return { tracking, projects, templates: NONE, records: NONE, notes: NONE, refreshProjects: refresh, syncActiveProject };
}
