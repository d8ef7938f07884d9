// Two small observable stores mirroring the main window's live tracking state. They notify only
// on a real change, so the once-a-second snapshot re-renders only what changed.
import { useSyncExternalStore } from 'react';
import { UNASSIGNED_PROJECT, type ProjectRecord } from './projectModel';

export type Equality<T> = (current: T, next: T) => boolean;

export interface LiveStore<T> {
  get(): T;
  set(next: T): void;
  update(patch: Partial<T>): void;
  subscribe(listener: () => void): () => void;
}

export function shallowEqual(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (!a || !b || typeof a !== 'object' || typeof b !== 'object') return false;
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  if (ka.length !== kb.length) return false;
  return ka.every((key) => Object.prototype.hasOwnProperty.call(b, key) && Object.is((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key]));
}

/** One level deeper than shallow: nested objects compare by their own keys. */
export function perKeyEqual(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (!a || !b || typeof a !== 'object' || typeof b !== 'object') return false;
  const ra = a as Record<string, unknown>;
  const rb = b as Record<string, unknown>;
  return Object.keys(ra).every((key) => {
    const x = ra[key];
    const y = rb[key];
    if (x && y && typeof x === 'object' && typeof y === 'object') return shallowEqual(x, y);
    return Object.is(x, y);
  });
}

export function createLiveStore<T extends object>(initial: T, equal: Equality<T> = shallowEqual): LiveStore<T> {
  let value = initial;
  const listeners = new Set<() => void>();
  const store: LiveStore<T> = {
    get: () => value,
    set(next) {
      if (equal(value, next)) return;
      value = next;
      for (const listener of [...listeners]) listener();
    },
    update(patch) {
      store.set({ ...value, ...patch });
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
  return store;
}

export function useLiveStore<T extends object, S>(store: LiveStore<T>, select: (value: T) => S): S {
  return useSyncExternalStore(store.subscribe, () => select(store.get()));
}

export interface FocusTechnique {
  id: string;
  name: string;
  label: string;
  workSeconds: number | null;
  breakSeconds: number | null;
  color: string;
}

export interface SessionState {
  tracking: boolean;
  onBreak: boolean;
  project: ProjectRecord;
  projectId: string;
  projects: ProjectRecord[];
  goalSeconds: number;
  technique: FocusTechnique;
  notes: unknown[];
  notifications: unknown[];
  unread: number;
  toast: string;
  sessionTitle: string;
  activity: string;
  entryId: string | null;
  sessionStart: string | null;
  thread: unknown[];
  bubble: unknown | null;
  surface: string | null;
  chime: boolean;
  heard: number;
}

export const INITIAL_SESSION: SessionState = {
  tracking: false,
  onBreak: false,
  project: UNASSIGNED_PROJECT as ProjectRecord,
  projectId: UNASSIGNED_PROJECT.id,
  projects: [],
  goalSeconds: 28_800,
  technique: { id: 'custom', name: 'Freeform', label: 'Freeform', workSeconds: null, breakSeconds: null, color: '#c77d4c' },
  notes: [],
  notifications: [],
  unread: 0,
  toast: '',
  sessionTitle: 'Untitled session',
  activity: 'active',
  entryId: null,
  sessionStart: null,
  thread: [],
  bubble: null,
  surface: null,
  chime: false,
  heard: 0,
};

export interface ClockState {
  sessionSeconds: number;
  breakSeconds: number;
  totalSeconds: number;
  goalPct: number;
  blockSeconds: number;
  blockLeft: number;
  blockPct: number;
  idleToday: number;
  breakToday: number;
  activeToday: number;
  activePct: number;
  awaySeconds: number;
  clock: string;
  breakLabel: string;
  projectTotals: Record<string, number>;
  context: { project: string; total: string; activePct: number; away: string };
}

export const INITIAL_CLOCK: ClockState = {
  sessionSeconds: 0,
  breakSeconds: 0,
  totalSeconds: 0,
  goalPct: 0,
  blockSeconds: 0,
  blockLeft: 0,
  blockPct: 0,
  idleToday: 0,
  breakToday: 0,
  activeToday: 0,
  activePct: 0,
  awaySeconds: 0,
  clock: '00:00',
  breakLabel: '',
  projectTotals: {},
  context: { project: '', total: '0m', activePct: 0, away: '0m' },
};

export const sessionStore = createLiveStore<SessionState>(INITIAL_SESSION, shallowEqual);
export const clockStore = createLiveStore<ClockState>(INITIAL_CLOCK, perKeyEqual);
