// An in-memory local store for the session clock: one open entry per owner, checkpoints applied
// to the row, app rows kept, and hooks to make a call fail or hang.
import type { ActiveAppWindow, AppSegment, InputCounters, NewTimeEntry, TimeEntry, TimeEntryFields } from '../services/localDb';
import type { MetricsSnapshot, TrackerStore } from '../services/tracking/trackerStore';

export interface Checkpoint {
  id: string;
  fields: TimeEntryFields;
  counters?: InputCounters;
}

export class FakeTrackerStore implements TrackerStore {
  entries: TimeEntry[] = [];
  checkpoints: Checkpoint[] = [];
  appRows: AppSegment[] = [];
  frontmost: ActiveAppWindow | null = null;
  metrics: MetricsSnapshot | null = { keystrokes: 0, mouse_clicks: 0, scroll_events: 0, mouse_distance_px: 0 };
  iconKeys = new Map<string, string>();
  iconLookups = 0;
  frontmostReads = 0;
  /** Called before a checkpoint lands; throw to fail it, return a promise to hold it. */
  beforeCheckpoint: ((checkpoint: Checkpoint) => void | Promise<void>) | null = null;
  /** Called before a create; throw to fail it. */
  beforeCreate: ((entry: NewTimeEntry) => void) | null = null;
  private ids = 0;

  /** An open entry unless the fields say otherwise. */
  seedEntry(fields: Partial<TimeEntry>): TimeEntry {
    const entry: TimeEntry = {
      id: `seed-${++this.ids}`,
      user_id: 'owner',
      entry_type: 'work',
      date_local: '2026-03-10',
      start_time: '2026-03-10T08:00:00.000Z',
      is_active: true,
      productive_time: 0,
      idle_time: 0,
      break_time: 0,
      context_switches_count: 0,
      created_at: '2026-03-10T08:00:00.000Z',
      updated_at: '2026-03-10T08:00:00.000Z',
      synced: 0,
      sync_version: 1,
      ...fields,
    };
    this.entries.push(entry);
    return entry;
  }

  open(): TimeEntry | undefined {
    return this.entries.find((e) => e.is_active && !e.end_time);
  }

  async createTimeEntry(request: NewTimeEntry): Promise<TimeEntry> {
    this.beforeCreate?.(request);
    if (this.open()) throw new Error('UNIQUE constraint failed: time_entries.user_id');
    const entry: TimeEntry = {
      id: `entry-${++this.ids}`,
      user_id: 'owner',
      project_id: request.project_id ?? undefined,
      entry_type: request.entry_type ?? 'work',
      date_local: request.start_time.slice(0, 10),
      start_time: request.start_time,
      is_active: true,
      productive_time: 0,
      idle_time: 0,
      break_time: 0,
      context_switches_count: 0,
      template_id: request.template_id ?? undefined,
      created_at: request.start_time,
      updated_at: request.start_time,
      synced: 0,
      sync_version: 1,
    };
    this.entries.push(entry);
    return { ...entry };
  }

  async getActiveTimeEntry(): Promise<TimeEntry | null> {
    const open = this.open();
    return open ? { ...open } : null;
  }

  async checkpointTracking(id: string, fields: TimeEntryFields, counters?: InputCounters): Promise<void> {
    const checkpoint = { id, fields, counters };
    await this.beforeCheckpoint?.(checkpoint);
    this.checkpoints.push(checkpoint);
    const entry = this.entries.find((e) => e.id === id);
    if (!entry) throw new Error('Time entry not found');
    Object.assign(entry, {
      ...(fields.end_time ? { end_time: fields.end_time } : {}),
      ...(fields.duration !== undefined ? { duration: fields.duration } : {}),
      ...(fields.productive_time !== undefined ? { productive_time: fields.productive_time } : {}),
      ...(fields.idle_time !== undefined ? { idle_time: fields.idle_time } : {}),
      ...(fields.break_time !== undefined ? { break_time: fields.break_time } : {}),
      ...(fields.is_active !== undefined ? { is_active: fields.is_active } : {}),
    });
  }

  async startActivityMetrics(): Promise<void> {}
  async getActivityMetrics(): Promise<MetricsSnapshot | null> {
    return this.metrics ? { ...this.metrics } : null;
  }
  async stopActivityMetrics(): Promise<void> {}

  async getActiveAppWindow(): Promise<ActiveAppWindow | null> {
    this.frontmostReads += 1;
    return this.frontmost ? { ...this.frontmost } : null;
  }

  async getAppIconKey(input: { appName: string; exePath?: string | null }): Promise<string | null> {
    this.iconLookups += 1;
    return this.iconKeys.get(input.exePath || input.appName) ?? null;
  }

  async insertAppEntry(segment: AppSegment): Promise<void> {
    this.appRows.push(segment);
  }
}
