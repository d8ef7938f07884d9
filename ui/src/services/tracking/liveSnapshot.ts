// The main window's tracking state as it is sent once a second to the dashboard and the widget,
// and how a mirror window turns it back into a running entry.
import type { TimeEntry } from '../localDb';
import type { ActivityStatus } from './activityStatus';
import type { FocusSessionInfo } from '../debug/DebugProvider';

export const LIVE_SNAPSHOT_EVENT = 'tracking:live-snapshot';
export const LIVE_ENTRY_ID = 'live-entry';

export interface RecentActivityEvent {
  type: string;
  timestamp: number;
  label: string;
}

export interface TrackingLiveSnapshot {
  isTracking: boolean;
  activityStatus: ActivityStatus;
  productiveTime: number;
  idleTime: number;
  breakTime: number;
  sessionDuration: number;
  sessionStart?: string;
  entryId?: string;
  entryType?: string;
  projectId?: string;
  lastActivityAt?: string;
  sessionProductiveTime?: number;
  sessionIdleTime?: number;
  sessionBreakTime?: number;
  templateBreakActive: boolean;
  micHoldActive: boolean;
  idleAnchorAt?: number;
  dailyGoalHours: number;
  contextSwitchesRaw: number;
  contextSwitchesEffective: number;
  lastContextSwitchAt?: string;
  lastContextSwitchApp?: string;
  recentActivityEvents: RecentActivityEvent[];
  focusSessionInfo: FocusSessionInfo | null;
}

export interface SnapshotSource {
  isTracking: boolean;
  activityStatus: ActivityStatus;
  liveProductiveSeconds: number;
  liveIdleSeconds: number;
  liveBreakSeconds: number;
  liveSessionSeconds: number;
  currentEntry: TimeEntry | null;
  lastActivityTime: number;
  templateBreakActive: boolean;
  micHoldActive: boolean;
  idleAnchorTime: number;
  dailyGoalHours: number;
  contextSwitchesRaw: number;
  contextSwitchesEffective: number;
  lastContextSwitchAt?: string;
  lastContextSwitchApp?: string;
  recentActivityEvents: RecentActivityEvent[];
  focusSessionInfo: FocusSessionInfo | null;
}

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

export function buildLiveSnapshot(source: SnapshotSource): TrackingLiveSnapshot {
  const entry = source.currentEntry;
  const snapshot: TrackingLiveSnapshot = {
    isTracking: source.isTracking,
    activityStatus: source.activityStatus,
    productiveTime: source.liveProductiveSeconds,
    idleTime: source.liveIdleSeconds,
    breakTime: source.liveBreakSeconds,
    sessionDuration: source.liveSessionSeconds,
    sessionStart: entry?.start_time,
    entryId: entry?.id,
    entryType: entry?.entry_type,
    projectId: entry?.project_id,
    lastActivityAt: finite(source.lastActivityTime) && source.lastActivityTime > 0 ? new Date(source.lastActivityTime).toISOString() : entry?.last_activity_at,
    sessionProductiveTime: entry?.productive_time,
    sessionIdleTime: entry?.idle_time,
    sessionBreakTime: entry?.break_time,
    templateBreakActive: source.templateBreakActive,
    micHoldActive: source.micHoldActive,
    idleAnchorAt: finite(source.idleAnchorTime) ? source.idleAnchorTime : undefined,
    dailyGoalHours: source.dailyGoalHours,
    contextSwitchesRaw: source.contextSwitchesRaw,
    contextSwitchesEffective: source.contextSwitchesEffective,
    lastContextSwitchAt: source.lastContextSwitchAt,
    lastContextSwitchApp: source.lastContextSwitchApp,
    recentActivityEvents: source.recentActivityEvents.slice(0, 50),
    focusSessionInfo: source.focusSessionInfo,
  };
  for (const key of Object.keys(snapshot) as Array<keyof TrackingLiveSnapshot>) if (snapshot[key] === undefined) delete snapshot[key];
  return snapshot;
}

/** Reads a payload defensively: another window's message is outside input. */
export function readLiveSnapshot(payload: unknown): Partial<TrackingLiveSnapshot> | null {
  return payload && typeof payload === 'object' && !Array.isArray(payload) ? (payload as Partial<TrackingLiveSnapshot>) : null;
}

const str = (value: unknown): string | undefined => (typeof value === 'string' && value !== '' ? value : undefined);
const num = (value: unknown): number | undefined => (finite(value) ? value : undefined);

/** The running entry a mirror window shows while the main window tracks. */
export function liveEntryFromSnapshot(snapshot: Partial<TrackingLiveSnapshot>, previous: TimeEntry | null, nowMs: number): TimeEntry {
  const nowIso = new Date(nowMs).toISOString();
  const start = str(snapshot.sessionStart) ?? previous?.start_time ?? nowIso;
  const entry: TimeEntry = {
    id: str(snapshot.entryId) ?? previous?.id ?? LIVE_ENTRY_ID,
    user_id: previous?.user_id ?? '',
    project_id: str(snapshot.projectId) ?? previous?.project_id,
    entry_type: str(snapshot.entryType) ?? previous?.entry_type ?? 'work',
    date_local: previous?.date_local ?? '',
    start_time: start,
    end_time: previous?.end_time,
    duration: previous?.duration,
    is_active: true,
    last_activity_at: str(snapshot.lastActivityAt) ?? previous?.last_activity_at ?? start,
    productive_time: num(snapshot.sessionProductiveTime) ?? previous?.productive_time ?? 0,
    idle_time: num(snapshot.sessionIdleTime) ?? previous?.idle_time ?? 0,
    break_time: num(snapshot.sessionBreakTime) ?? previous?.break_time ?? 0,
    context_switches_count: num(snapshot.contextSwitchesEffective) ?? previous?.context_switches_count ?? 0,
    template_id: previous?.template_id,
    note: previous?.note,
    tags: previous?.tags,
    created_at: previous?.created_at ?? start,
    updated_at: nowIso,
    synced: previous?.synced ?? 0,
    sync_version: previous?.sync_version ?? 0,
  };
  for (const key of Object.keys(entry) as Array<keyof TimeEntry>) if (entry[key] === undefined) delete entry[key];
  return entry;
}
