// What the clock needs of the local store, so tests can hand it a fake one.
import * as db from '../localDb';
import type { ActiveAppWindow, AppSegment, InputCounters, NewTimeEntry, TimeEntry, TimeEntryFields } from '../localDb';

export type MetricsSnapshot = Record<string, unknown>;

export interface TrackerStore {
  createTimeEntry(entry: NewTimeEntry): Promise<TimeEntry>;
  getActiveTimeEntry(): Promise<TimeEntry | null>;
  checkpointTracking(id: string, fields: TimeEntryFields, counters?: InputCounters): Promise<void>;
  startActivityMetrics(): Promise<void>;
  getActivityMetrics(): Promise<MetricsSnapshot | null>;
  stopActivityMetrics(): Promise<void>;
  getActiveAppWindow(): Promise<ActiveAppWindow | null>;
  getAppIconKey(input: { appName: string; exePath?: string | null }): Promise<string | null>;
  insertAppEntry(segment: AppSegment): Promise<void>;
}

export const localTrackerStore: TrackerStore = {
  createTimeEntry: db.createTimeEntry,
  getActiveTimeEntry: db.getActiveTimeEntry,
  checkpointTracking: db.checkpointTracking,
  startActivityMetrics: db.startActivityMetrics,
  getActivityMetrics: db.getActivityMetrics,
  stopActivityMetrics: db.stopActivityMetrics,
  getActiveAppWindow: db.getActiveAppWindow,
  getAppIconKey: db.getAppIconKey,
  insertAppEntry: db.insertAppEntry,
};

export const counterOf = (snapshot: MetricsSnapshot | null | undefined, key: string): number => {
  const value = snapshot?.[key];
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
};

/** Increase of one counter since a baseline, never negative (the counters may have been reset). */
export const increase = (now: MetricsSnapshot, base: MetricsSnapshot, key: string): number =>
  Math.max(0, counterOf(now, key) - counterOf(base, key));
