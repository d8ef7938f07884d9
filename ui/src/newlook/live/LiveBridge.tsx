// Mounted once around the dashboard shell: turns the mirrored tracking state into the two live
// stores every second and on every change, before any page reads them.
import { createContext, useContext, useEffect, useLayoutEffect, useRef, type ReactNode } from 'react';
import { clockStore, sessionStore, shallowEqual } from '../data/liveStores';
import type { Technique } from './liveTypes';
import { projectById } from '../data/projectModel';
import { computeLive } from './liveModel';
import { useLiveSources, type LiveSources } from './liveSources';
import { resolveTechnique } from './technique';

const SourcesContext = createContext<LiveSources | null>(null);

export function useLiveSourcesContext(): LiveSources | null {
  return useContext(SourcesContext);
}

export function runLivePass(sources: Omit<LiveSources, 'refreshProjects' | 'syncActiveProject'>, now: number, previous: { technique: Technique | null }) {
  const fresh = resolveTechnique(sources.templates, sources.tracking.activeTemplateId, sources.tracking.focusSessionInfo);
  // The store compares shallowly: an equal technique keeps its object so still values notify nobody.
  const technique = previous.technique && shallowEqual(previous.technique, fresh) ? previous.technique : fresh;
  previous.technique = technique;
  const { session, clock } = computeLive({
    tracking: sources.tracking,
    projects: sources.projects,
    realProject: (id) => {
      const found = projectById(id);
      return found.real ? found : null;
    },
    technique,
    records: sources.records,
    notes: sources.notes,
    now,
  });
  const current = sessionStore.get();
  if (session.project && shallowEqual(session.project, current.project)) session.project = current.project;
  sessionStore.update(session);
  clockStore.set(clock);
}

export function LiveBridge({ children }: { children: ReactNode }) {
  const sources = useLiveSources();
  const latest = useRef(sources);
  latest.current = sources;
  const previous = useRef<{ technique: Technique | null }>({ technique: null });

  useLayoutEffect(() => {
    runLivePass(sources, Date.now(), previous.current);
  }, [sources.tracking, sources.projects, sources.templates, sources.records, sources.notes]);

  useEffect(() => {
    const timer = setInterval(() => runLivePass(latest.current, Date.now(), previous.current), 1000);
    return () => clearInterval(timer);
  }, []);

  return <SourcesContext.Provider value={sources}>{children}</SourcesContext.Provider>;
}
