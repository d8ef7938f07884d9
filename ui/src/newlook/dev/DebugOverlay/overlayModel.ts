// The debug overlay's rules that need no screen: the stage steps, the sync texts, the entry cards'
// figures and the notification log's lines.
import type { CloudPullSummary, CloudSyncStatus } from '../../../services/cloudSync';
import type { NotificationLogEntry } from '../../../services/notifications/notificationManager';

export const TIMER_SPEEDS = [1, 5, 100] as const;
export const STAGE_MIN = 1;
export const STAGE_MAX = 12;
export const LIST_REFRESH_MS = 5000;
export const STATUS_REFRESH_MS = 5000;
export const LOG_SHOWN = 12;
export const PROGRESS_STEP_MS = 500;
export const PROGRESS_STEP = 0.1;

export type OverlayTab = 'tracking' | 'notifications' | 'database' | 'sync';

export const OVERLAY_TABS: ReadonlyArray<{ id: OverlayTab; label: string }> = [
  { id: 'tracking', label: '⏱️ Tracking' },
  { id: 'notifications', label: '🔔 Notifications' },
  { id: 'database', label: '🗄️ Database' },
  { id: 'sync', label: '☁️ Sync' },
];

/** "Prev" (−1) or "Next" (+1) from the current override; no override counts as stage 1. */
export function stepStage(current: number | null, step: -1 | 1): number {
  const from = current ?? STAGE_MIN;
  return Math.min(STAGE_MAX, Math.max(STAGE_MIN, from + step));
}

export function stageText(override: number | null): string {
  return override === null ? 'Auto' : `${override}/${STAGE_MAX}`;
}

/** A number input's value; anything that is not a number counts as 0. */
export function inputNumber(value: string): number {
  const n = Number(value);
  return value.trim() !== '' && Number.isFinite(n) ? n : 0;
}

/** Whole minutes, "m ", seconds and "s" ("4m 7s"); "0s" when absent or not above 0. */
export function minutesSeconds(seconds: number | null | undefined): string {
  if (typeof seconds !== 'number' || !Number.isFinite(seconds) || seconds <= 0) return '0s';
  const whole = Math.floor(seconds);
  const minutes = Math.floor(whole / 60);
  return minutes > 0 ? `${minutes}m ${whole % 60}s` : `${whole % 60}s`;
}

export function syncLine(status: CloudSyncStatus | null): string {
  switch (status?.mode) {
    case 'ready':
      return 'Signed in and ready for push/pull sync.';
    case 'signed-out':
      return 'Sign in to run cloud sync.';
    case 'error':
      return 'Sync status error.';
    default:
      return 'Sync service unavailable in this runtime.';
  }
}

export function summaryText(summary: Pick<CloudPullSummary, 'appliedCount' | 'skippedCount' | 'deletedCount'> | null): string {
  if (!summary) return 'Sync cycle finished. No cloud pull was needed.';
  return `Pulled ${summary.appliedCount} changes, skipped ${summary.skippedCount}, deleted ${summary.deletedCount}.`;
}

const short = (value: string | null | undefined, absent: string) => (value ? value.slice(0, 8) : absent);
const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

function localTime(value: string | null | undefined): string | null {
  if (!value) return null;
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? null : new Date(ms).toLocaleString();
}

/** The "Sync Status" tiles, in order. */
export function statusTiles(status: CloudSyncStatus | null): Array<[string, string]> {
  return [
    ['Mode', status?.mode ?? 'unknown'],
    ['Pending outbox', String(count(status?.outbox?.pendingCount))],
    ['Failed outbox', String(count(status?.outbox?.failedCount))],
    ['Dead-lettered', String(count(status?.outbox?.deadCount))],
    ['Oldest pending', localTime(status?.outbox?.oldestPendingAt) ?? 'None'],
    ['Profile DB', short(status?.localCacheProfileId, 'N/A')],
    ['Cloud auth', short(status?.authUserId, 'N/A')],
    ['Projects', String(count(status?.tableCounts?.project))],
    ['Time entries', String(count(status?.tableCounts?.time_entry))],
  ];
}

/** A time entry as the list shows it, local or hosted. */
export interface EntryLike {
  id?: unknown;
  entry_type?: unknown;
  is_active?: unknown;
  synced?: unknown;
  start_time?: unknown;
  end_time?: unknown;
  duration?: unknown;
  productive_time?: unknown;
  idle_time?: unknown;
  break_time?: unknown;
  context_switches_count?: unknown;
}

export interface EntryCard {
  key: string;
  icon: string;
  type: string;
  active: boolean;
  unsynced: boolean;
  start: string | null;
  end: string | null;
  duration: string;
  productive: string;
  idle: string;
  switches: number | null;
}

const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : null);

function entryIcon(type: string): string {
  if (type === 'work') return '💼';
  if (type === 'break') return '☕';
  return '📞';
}

export function entryCard(entry: EntryLike, index: number): EntryCard {
  const type = typeof entry.entry_type === 'string' && entry.entry_type ? entry.entry_type : 'work';
  const start = typeof entry.start_time === 'string' ? localTime(entry.start_time) : null;
  const end = typeof entry.end_time === 'string' && entry.end_time ? localTime(entry.end_time) : null;
  return {
    key: typeof entry.id === 'string' ? entry.id : `entry-${index}`,
    icon: entryIcon(type),
    type,
    active: entry.is_active === true || entry.is_active === 1,
    unsynced: entry.synced === 0 || entry.synced === false,
    start,
    end,
    duration: minutesSeconds(num(entry.duration)),
    productive: minutesSeconds(num(entry.productive_time)),
    idle: minutesSeconds(num(entry.idle_time)),
    switches: num(entry.context_switches_count),
  };
}

export function unsyncedCount(entries: readonly EntryLike[]): number {
  return entries.filter((entry) => entry.synced === 0 || entry.synced === false).length;
}

export interface LogLine {
  key: string;
  type: string;
  status: string;
  time: string;
  id: string | null;
  detail: string;
}

/** The newest twelve; the manager keeps its log newest first. */
export function logLines(log: readonly NotificationLogEntry[]): LogLine[] {
  return log
    .slice(0, LOG_SHOWN)
    .map((entry) => ({
      key: entry.id,
      type: entry.type,
      status: entry.status ?? entry.source,
      time: Number.isNaN(Date.parse(entry.timestamp)) ? entry.timestamp : new Date(entry.timestamp).toLocaleTimeString(),
      id: entry.notificationId ? entry.notificationId.slice(0, 8) : null,
      detail: [entry.title, entry.detail].filter(Boolean).join(' · '),
    }));
}

export function lastIdText(id: string | null): string | null {
  return id ? `${id.slice(0, 20)}...` : null;
}
