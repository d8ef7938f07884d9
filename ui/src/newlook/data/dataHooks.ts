// The hooks every dashboard page reads through. Each answers a refresh that loads its entry again;
// `loading` holds while a load runs or no data has arrived yet (useProjects: its entry's flag).
import { useEffect, useMemo, useRef } from 'react';
import type { Client, Project } from '../../services/localDb';
import { useUser } from '../../services/user';
import { getPlanBlocksRange, getTasks } from '../../services/localDb/plan';
import {
  APP_KINDS,
  CLIENTS_KEY,
  CLIENT_KINDS,
  ICONS_DIR_KEY,
  LIVE_POLL_MS,
  NOTE_KINDS,
  PLAN_KINDS,
  PROJECTS_KEY,
  PROJECT_KINDS,
  RECORD_KINDS,
  TASKS_KEY,
  loadClients,
  loadIconsDir,
  loadProjects,
  loadRangeApps,
  loadRangeNotes,
  loadRangeRecords,
  rangeKey,
} from './loaders';
import { sessionStore, useLiveStore } from './liveStores';
import {
  DEFAULT_CURRENCY,
  UNASSIGNED_PROJECT,
  getAllProjects,
  projectById,
  setBillingSettings,
  setClients,
  setProjects,
  type ProjectRecord,
} from './projectModel';
import { currentDayKey, resolveRangePreset, type Range } from './rangeAggregates';
import { fetchCachedQuery, useCachedQuery, type CachedQuery } from './queryCache';

export type RangeArg = string | Range;

function useRange(arg: RangeArg): Range {
  const start = typeof arg === 'string' ? resolveRangePreset(arg).start : arg.start;
  const end = typeof arg === 'string' ? resolveRangePreset(arg).end : arg.end;
  return useMemo(() => ({ start, end }), [start, end]);
}

const pending = <T,>(query: CachedQuery<T>) => query.loading || query.data === undefined;

export function useIsTracking(): boolean {
  return useLiveStore(sessionStore, (state) => state.tracking);
}

export function useProjects() {
  const { currentUser } = useUser();
  const currency = typeof currentUser?.currency === 'string' && currentUser.currency ? currentUser.currency : DEFAULT_CURRENCY;
  const billIdle = typeof currentUser?.bill_idle_time === 'boolean' ? currentUser.bill_idle_time : true;
  setBillingSettings({ billIdle });
  const clients = useCachedQuery(CLIENTS_KEY, loadClients, { kinds: CLIENT_KINDS });
  const query = useCachedQuery(PROJECTS_KEY, loadProjects, { kinds: PROJECT_KINDS });
  const all = useMemo(() => {
    // Clients first, so the projects' client names resolve.
    if (clients.data) setClients(clients.data);
    return query.data ? setProjects(query.data, currency) : getAllProjects();
  }, [clients.data, query.data, currency]);
  return useMemo(() => {
    const projects = all.filter((project) => project.appStatus !== 'system');
    return {
      projects,
      active: all.filter((project) => project.appStatus === 'active'),
      withUnassigned: [...projects, UNASSIGNED_PROJECT as ProjectRecord],
      byId: projectById,
      loading: query.loading,
      error: query.error,
      refresh: query.refresh,
    };
  }, [all, query.loading, query.error, query.refresh]);
}

export function useClients() {
  const query = useCachedQuery<Client[]>(CLIENTS_KEY, loadClients, { kinds: CLIENT_KINDS });
  const clients = useMemo(() => setClients(query.data ?? []), [query.data]);
  return {
    clients,
    active: clients.filter((client) => client.status === 'Active'),
    loading: pending(query),
    error: query.error,
    refresh: query.refresh,
  };
}

export function useRecords(arg: RangeArg) {
  const range = useRange(arg);
  const tracking = useIsTracking();
  const reachesToday = range.end >= currentDayKey();
  const query = useCachedQuery(rangeKey('records', range), () => loadRangeRecords(range), {
    kinds: RECORD_KINDS,
    pollMs: tracking && reachesToday ? LIVE_POLL_MS : null,
  });
  const seen = useRef(tracking);
  const { refresh } = query;
  useEffect(() => {
    if (seen.current === tracking) return;
    seen.current = tracking;
    // Starting or stopping a session adds or closes today's live record.
    if (reachesToday) void refresh();
  }, [tracking, reachesToday, refresh]);
  return { records: query.data ?? [], loading: pending(query), error: query.error, refresh };
}

export function useIconsDir(enabled = true): string | null {
  return useCachedQuery<string | null>(ICONS_DIR_KEY, loadIconsDir, { enabled }).data ?? null;
}

export function useAppUsage(arg: RangeArg) {
  const range = useRange(arg);
  const tracking = useIsTracking();
  const query = useCachedQuery(rangeKey('apps', range), () => loadRangeApps(range), {
    kinds: APP_KINDS,
    pollMs: tracking && range.end >= currentDayKey() ? LIVE_POLL_MS : null,
  });
  const iconsDir = useIconsDir();
  return { apps: query.data ?? [], iconsDir, loading: pending(query), error: query.error, refresh: query.refresh };
}

export function useNotes(arg: RangeArg) {
  const range = useRange(arg);
  const query = useCachedQuery(rangeKey('notes', range), () => loadRangeNotes(range), { kinds: NOTE_KINDS });
  return { notes: query.data ?? [], loading: pending(query), error: query.error, refresh: query.refresh };
}

export function usePlanBlocks(arg: RangeArg) {
  const range = useRange(arg);
  const query = useCachedQuery(rangeKey('plan', range), () => getPlanBlocksRange(range.start, range.end), { kinds: PLAN_KINDS });
  return { blocks: query.data ?? [], loading: pending(query), error: query.error, refresh: query.refresh };
}

/** Starts the tasks read that `useTasks` answers, for a page to begin it beside its own chunk's load. */
export function prefetchTasks(): void {
  fetchCachedQuery(TASKS_KEY, getTasks, PLAN_KINDS).catch(() => undefined);
}

export function useTasks() {
  const query = useCachedQuery(TASKS_KEY, getTasks, { kinds: PLAN_KINDS });
  return { tasks: query.data ?? [], loading: pending(query), error: query.error, refresh: query.refresh };
}

export type { Project };
