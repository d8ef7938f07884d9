// A keyed cache of loaded data for the dashboard's pages: one load shared by every reader of a key,
// requests during a load collapsed into one more, and listened entries reloaded when another
// window reports a change of a kind they name. At most QUERY_CACHE_LIMIT idle entries are kept.
import { useCallback, useEffect, useSyncExternalStore } from 'react';
import { listenDataChanged } from '../../services/dataChanged';
import { systemClock, type TimerHandle, type TrackingClock } from '../../services/tracking/clock';

export const QUERY_CACHE_LIMIT = 40;

/**
 * After a reload on a data-changed kind, further changes wait until the kinds have been quiet this
 * long and then cost one load, so a burst broadcast one load apart folds into a second load.
 */
export const CHANGE_QUIET_MS = 50;
/** A steady stream of changes still reloads this often, so a busy window never shows stale data. */
export const CHANGE_MAX_WAIT_MS = 500;

export interface QuerySnapshot<T> {
  data: T | undefined;
  loading: boolean;
  error: string | null;
}

export type Loader<T> = () => Promise<T> | T;

interface Entry<T = unknown> {
  key: string;
  loader: Loader<T>;
  kinds: readonly string[];
  snapshot: QuerySnapshot<T>;
  listeners: Set<() => void>;
  inFlight: Promise<T> | null;
  again: boolean;
  loaded: boolean;
  loadedAt: number;
  /** A change arrived that the running load or the last one may not show. */
  dirty: boolean;
  /** The quiet window after a reload on a change, while it is open. */
  quiet: TimerHandle | null;
  quietSince: number;
  /** The load that runs now answers a change, so a quiet window follows it. */
  forChange: boolean;
}

const EMPTY: QuerySnapshot<never> = Object.freeze({ data: undefined, loading: false, error: null });
const NO_KINDS: readonly string[] = Object.freeze([]);

// Map order is creation order, which is the eviction order.
const cache = new Map<string, Entry>();
let stopped = false;
let stopListening: (() => void) | null = null;
let clock: TrackingClock = systemClock;

/** The timers and "now" the cache reads (the system's unless a test hands its own). */
export function setQueryCacheClock(source: TrackingClock | null): void {
  clock = source ?? systemClock;
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));
const ignore = () => undefined;

/** Never removes `keep`: the entry the current get answers must stay the one its reader uses. */
function evict(keep: Entry): void {
  if (cache.size <= QUERY_CACHE_LIMIT) return;
  for (const [key, entry] of cache) {
    if (cache.size <= QUERY_CACHE_LIMIT) break;
    if (entry === keep || entry.listeners.size > 0 || entry.inFlight) continue;
    cache.delete(key);
  }
}

function getEntry<T>(key: string, loader: Loader<T>, kinds: readonly string[] = NO_KINDS): Entry<T> {
  let entry = cache.get(key) as Entry<T> | undefined;
  if (entry) {
    // Every render passes its loader again, so the latest one (and its closure) is used.
    entry.loader = loader;
    entry.kinds = kinds;
    return entry;
  }
  entry = {
    key, loader, kinds, snapshot: EMPTY, listeners: new Set(), inFlight: null, again: false, loaded: false, loadedAt: 0,
    dirty: false, quiet: null, quietSince: 0, forChange: false,
  };
  cache.set(key, entry as Entry);
  evict(entry as Entry);
  return entry;
}

function publish<T>(entry: Entry<T>, snapshot: QuerySnapshot<T>): void {
  entry.snapshot = snapshot;
  for (const listener of [...entry.listeners]) listener();
}

function load<T>(entry: Entry<T>): Promise<T> {
  if (entry.inFlight) {
    entry.again = true;
    return entry.inFlight;
  }
  // A load that starts now reads every change that came before it.
  entry.dirty = false;
  publish(entry, { ...entry.snapshot, loading: true });
  let started: Promise<T>;
  try {
    started = Promise.resolve(entry.loader());
  } catch (error) {
    started = Promise.reject(error);
  }
  const run = started.then(
    (data) => {
      entry.loaded = true;
      entry.loadedAt = clock.now();
      publish(entry, { data, loading: false, error: null });
      return data;
    },
    (error: unknown) => {
      publish(entry, { data: entry.snapshot.data, loading: false, error: messageOf(error) });
      throw error;
    },
  );
  entry.inFlight = run;
  const settle = () => {
    entry.inFlight = null;
    const forChange = entry.forChange;
    entry.forChange = false;
    if (entry.again) {
      entry.again = false;
      load(entry).catch(ignore);
    } else if (forChange || entry.dirty) {
      openQuietWindow(entry);
    }
  };
  run.then(settle, settle);
  return run;
}

function loadForChange(entry: Entry): void {
  entry.forChange = true;
  load(entry).catch(ignore);
}

function openQuietWindow(entry: Entry): void {
  entry.quietSince = clock.now();
  entry.quiet = clock.setTimeout(() => quietWindowEnded(entry), CHANGE_QUIET_MS);
}

function quietWindowEnded(entry: Entry): void {
  entry.quiet = null;
  if (!entry.dirty) return;
  entry.dirty = false;
  // Like any change, it reloads only what is on screen; an idle entry keeps its data until asked.
  if (entry.listeners.size > 0 && cache.get(entry.key) === entry) loadForChange(entry);
}

/** The first change reloads at once; the rest of its burst waits for the kinds to go quiet. */
function reloadOnChange(entry: Entry): void {
  if (entry.inFlight) {
    entry.dirty = true;
    return;
  }
  if (entry.quiet === null) {
    loadForChange(entry);
    return;
  }
  entry.dirty = true;
  const waited = clock.now() - entry.quietSince;
  if (waited >= CHANGE_MAX_WAIT_MS) return;
  clock.clearTimeout(entry.quiet);
  entry.quiet = clock.setTimeout(() => quietWindowEnded(entry), Math.min(CHANGE_QUIET_MS, CHANGE_MAX_WAIT_MS - waited));
}

function installDataChangedRefetch(): void {
  if (stopped || stopListening) return;
  stopListening = listenDataChanged((kind) => {
    for (const entry of cache.values()) {
      if (entry.listeners.size > 0 && entry.kinds.includes(kind)) reloadOnChange(entry);
    }
  });
}

/** For a window that must never reload on other windows' changes (a read-only frame). */
export function stopDataChangedRefetch(): void {
  stopped = true;
  stopListening?.();
  stopListening = null;
}

/** Holds data a window was handed (not loaded): readers of the key see it and do not load. */
export function setCachedQueryData<T>(key: string, data: T): void {
  const entry = getEntry<T>(key, () => data);
  entry.loaded = true;
  entry.loadedAt = clock.now();
  publish(entry, { data, loading: false, error: null });
}

export function fetchCachedQuery<T>(key: string, loader: Loader<T>, kinds?: readonly string[]): Promise<T> {
  const entry = getEntry(key, loader, kinds);
  if (entry.inFlight) return entry.inFlight;
  if (entry.loaded) return Promise.resolve(entry.snapshot.data as T);
  return load(entry);
}

export function refreshCachedQueries(prefix: string): void {
  for (const entry of cache.values()) {
    if (entry.key.startsWith(prefix) && entry.listeners.size > 0) load(entry).catch(ignore);
  }
}

/** Subscribes to the entry that holds the key now; an entry dropped before its reader committed is put back. */
function attach(entry: Entry, onChange: () => void): () => void {
  let target = cache.get(entry.key);
  if (!target) {
    cache.set(entry.key, entry);
    evict(entry);
    target = entry;
  }
  const held = target;
  held.listeners.add(onChange);
  if (held !== entry) onChange();
  return () => held.listeners.delete(onChange);
}

export interface CachedQueryOptions {
  kinds?: readonly string[];
  pollMs?: number | null;
  enabled?: boolean;
}

export interface CachedQuery<T> extends QuerySnapshot<T> {
  refresh: () => Promise<void>;
}

export function useCachedQuery<T>(key: string, loader: Loader<T>, options: CachedQueryOptions = {}): CachedQuery<T> {
  const { kinds, pollMs, enabled = true } = options;
  const entry = enabled ? getEntry(key, loader, kinds) : null;
  const subscribe = useCallback((onChange: () => void) => (entry ? attach(entry as Entry, onChange) : ignore), [entry]);
  const snapshot = useSyncExternalStore(subscribe, () =>
    entry ? ((cache.get(entry.key) as Entry<T> | undefined) ?? entry).snapshot : (EMPTY as QuerySnapshot<T>),
  );
  const live = () => (entry ? ((cache.get(entry.key) as Entry<T> | undefined) ?? entry) : null);

  useEffect(() => {
    if (!entry) return;
    installDataChangedRefetch();
    const current = live()!;
    // A remount on cached data shows it at once and does not load again.
    if (!current.loaded && !current.inFlight) load(current).catch(ignore);
  }, [entry]);

  useEffect(() => {
    if (!entry || !pollMs || pollMs <= 0) return;
    const timer = clock.setInterval(() => void load(live()!).catch(ignore), pollMs);
    return () => clock.clearInterval(timer);
  }, [entry, pollMs]);

  const refresh = useCallback(async () => {
    const current = entry ? ((cache.get(entry.key) as Entry<T> | undefined) ?? entry) : null;
    if (current) await load(current).catch(ignore);
  }, [entry]);

  return { data: snapshot.data, loading: snapshot.loading, error: snapshot.error, refresh };
}
