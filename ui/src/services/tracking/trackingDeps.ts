// What the tracking context needs of the store, the host and the other windows, so tests can
// hand it fakes and the mirror windows can share the code.
import { invoke, isDesktopHost, listen, NO_HOST_TEXT, type EventHandler, type Unlisten } from '../../platform';
import { broadcastDataChanged, listenDataChanged } from '../dataChanged';
import * as db from '../localDb';
import type { Project, TimeEntry } from '../localDb';

export interface TrackingDeps {
  getTodayTimeEntries(): Promise<TimeEntry[]>;
  getActiveTimeEntry(): Promise<TimeEntry | null>;
  getProjects(): Promise<Project[]>;
  startActivityMonitoring(): Promise<void>;
  stopActivityMonitoring(): Promise<void>;
  listen(event: string, handler: EventHandler): Promise<Unlisten>;
  broadcastDataChanged(kind: string): void;
  listenDataChanged(handler: (kind: string) => void, kinds?: readonly string[]): () => void;
}

export const defaultTrackingDeps: TrackingDeps = {
  getTodayTimeEntries: db.getTodayTimeEntries,
  getActiveTimeEntry: db.getActiveTimeEntry,
  getProjects: db.getProjects,
  startActivityMonitoring: async () => {
    await invoke('start_activity_monitoring');
  },
  stopActivityMonitoring: async () => {
    await invoke('stop_activity_monitoring');
  },
  listen: (event, handler) => (isDesktopHost() ? listen(event, handler) : Promise.reject(new Error(NO_HOST_TEXT))),
  broadcastDataChanged,
  listenDataChanged,
};
