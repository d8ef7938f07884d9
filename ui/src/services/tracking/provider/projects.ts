import { useCallback, useEffect } from 'react';
import type { Project } from '../../localDb';
import type { ProviderCore } from './core';
import { errorText } from './helpers';
import { LOG } from './shared';

/** The project list and the selected project. */
export function useProjects(core: ProviderCore) {
  const { deps, mirror, setProjects, setActiveProjectState, latest } = core;
  const selectFrom = useCallback((list: Project[]) => {
    setActiveProjectState((selected) => {
      const fresh = selected ? list.find((p) => p.id === selected.id && p.status === 'active') : undefined;
      if (fresh) return fresh;
      return list.find((p) => p.status === 'active') ?? list[0] ?? null;
    });
  }, []);

  const refreshProjects = useCallback(async (): Promise<Project[]> => {
    try {
      const list = await deps.getProjects();
      if (list.length === 0) {
        setProjects([]);
        setActiveProjectState(null);
        return [];
      }
      setProjects(list);
      selectFrom(list);
      return list;
    } catch (error) {
      console.warn(LOG, 'Failed to refresh projects:', errorText(error));
      return [];
    }
  }, [deps, selectFrom]);

  useEffect(() => {
    // A mirror's tracked project comes with main's snapshots and the follower reloads on an id it
    // does not know; the dashboard's pages hold their own cached list. Reloading here too would
    // double every burst of project changes in those windows.
    if (mirror) return undefined;
    return deps.listenDataChanged(() => {
        if (!latest.current.isTracking) {
          void refreshProjects();
          return;
        }
        // While tracking only the copy changes; the selection stays on the tracked project.
        deps
          .getProjects()
          .then((list) => {
            setProjects(list);
            setActiveProjectState((selected) => (selected ? list.find((p) => p.id === selected.id) ?? selected : selected));
          })
          .catch((error: unknown) => console.warn(LOG, 'Failed to refresh projects:', errorText(error)));
      }, ['projects']);
  }, [deps, mirror, refreshProjects]);

  return { selectFrom, refreshProjects };
}

export type ProjectsPart = ReturnType<typeof useProjects>;
