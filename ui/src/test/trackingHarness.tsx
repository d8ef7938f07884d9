// Mounts a tracking context on a manual clock and an in-memory store, and hands its live value out.
import { act, render } from '@testing-library/react';
import { StrictMode, type ReactNode } from 'react';
import type { Project } from '../services/localDb';
import { TimeTracker, type TimeTrackerConfig } from '../services/tracking/timeTracker';
import { TimeTrackingProvider, useTimeTracking, type TimeTrackingValue, type TrackingAutomations, type TrackingProfile } from '../services/tracking/TimeTrackingProvider';
import type { TrackingDeps } from '../services/tracking/trackingDeps';
import { FakeTrackerStore } from './fakeTrackerStore';
import { ManualClock, settle } from './manualClock';

export const project = (id: string, status = 'active', name = id): Project => ({
  id,
  user_id: 'owner',
  name,
  color: '#C77D4C',
  billing_method: 'none',
  status,
  created_at: '',
  updated_at: '',
  synced: 0,
  sync_version: 1,
});

export class EventBus {
  private handlers = new Map<string, Set<(payload: unknown) => void>>();
  broadcasts: string[] = [];

  listen = async (event: string, handler: (payload: unknown) => void) => {
    const set = this.handlers.get(event) ?? new Set();
    set.add(handler);
    this.handlers.set(event, set);
    return () => set.delete(handler);
  };

  fire(event: string, payload: unknown) {
    for (const handler of this.handlers.get(event) ?? []) handler(payload);
  }

  listening(event: string): number {
    return this.handlers.get(event)?.size ?? 0;
  }
}

export interface Harness {
  clock: ManualClock;
  store: FakeTrackerStore;
  tracker: TimeTracker;
  bus: EventBus;
  projects: Project[];
  monitorCalls: string[];
  value(): TimeTrackingValue;
  advance(ms: number): Promise<void>;
  act<T>(work: () => Promise<T>): Promise<T>;
  rerender(profile: TrackingProfile | null): void;
  unmount(): void;
  projectLoads(): number;
  fireDataChanged(kind: string): Promise<void>;
}

export async function mountTracking(options: {
  view?: string;
  profile?: TrackingProfile | null;
  config?: Partial<TimeTrackerConfig>;
  projects?: Project[];
  automations?: TrackingAutomations;
  store?: FakeTrackerStore;
  clock?: ManualClock;
  children?: ReactNode;
  strict?: boolean;
} = {}): Promise<Harness> {
  // The provider loads this on demand; loaded here, a fake-clock step never waits on a real import.
  await import('../services/tracking/dailyBaseline');
  const clock = options.clock ?? new ManualClock();
  const store = options.store ?? new FakeTrackerStore();
  const tracker = new TimeTracker({ clock, store, config: options.config });
  const bus = new EventBus();
  const projects = options.projects ?? [project('p1'), project('p2')];
  const monitorCalls: string[] = [];
  const changeListeners: { run: () => void; kinds: readonly string[] }[] = [];
  let projectLoads = 0;
  const deps: Partial<TrackingDeps> = {
    getTodayTimeEntries: async () => store.entries.map((e) => ({ ...e })),
    getActiveTimeEntry: () => store.getActiveTimeEntry(),
    getProjects: async () => {
      projectLoads += 1;
      return [...projects];
    },
    startActivityMonitoring: async () => void monitorCalls.push('start'),
    stopActivityMonitoring: async () => void monitorCalls.push('stop'),
    listen: bus.listen,
    broadcastDataChanged: (kind) => void bus.broadcasts.push(kind),
    listenDataChanged: ((run: () => void, kinds: readonly string[] = []) => {
      const entry = { run, kinds };
      changeListeners.push(entry);
      return () => void changeListeners.splice(changeListeners.indexOf(entry), 1);
    }) as TrackingDeps['listenDataChanged'],
  };
  let current: TimeTrackingValue | null = null;
  function Probe() {
    current = useTimeTracking();
    return <>{options.children}</>;
  }
  const tree = (profile: TrackingProfile | null) => {
    const provider = (
    <TimeTrackingProvider view={options.view ?? 'main'} profile={profile} tracker={tracker} clock={clock} deps={deps} automations={options.automations}>
      <Probe />
    </TimeTrackingProvider>
    );
    return options.strict ? <StrictMode>{provider}</StrictMode> : provider;
  };
  const profile = options.profile === undefined ? { id: 'owner' } : options.profile;
  const rendered = render(tree(profile));
  const h: Harness = {
    clock,
    store,
    tracker,
    bus,
    projects,
    monitorCalls,
    value: () => current!,
    projectLoads: () => projectLoads,
    fireDataChanged: (kind) =>
      act(async () => {
        for (const l of [...changeListeners]) if (l.kinds.length === 0 || l.kinds.includes(kind)) l.run();
        await settle();
      }),
    advance: (ms) => act(() => clock.advance(ms)),
    act: (work) => act(work),
    rerender: (next) => rendered.rerender(tree(next)),
    unmount: () => rendered.unmount(),
  };
  await act(async () => {
    await settle();
    await settle();
  });
  return h;
}
