// What the tracking debugger shows, as pure functions: the pills against the last tick, the time
// formats, and the table browser's ordering, rows and columns.
import { BridgeError } from '../../platform/bridge';
import type { TableRow } from '../../services/localDb/dataManagement';

export type { TableRow };

/** Away comes this long after idle (the page's own figure). */
export const AWAY_AFTER_IDLE_S = 60;
/** The tracker's constants, shown here. */
export const SWITCH_COOLDOWN_S = 10;
export const APP_SEGMENT_MIN_S = 5;
export const TABLE_ROW_LIMIT = 100;
export const TABLE_ROWS_SHOWN = 15;
export const ENTRIES_SHOWN = 6;
export const EVENTS_SHOWN = 12;
export const FAILED_TABLE_TEXT = 'Failed to load table';
const NONE = '--';

export interface PillInputs {
  isTracking: boolean;
  activityStatus: string;
  idleThresholdSeconds: number;
  idleAnchorTime: number;
  lastActivityTime: number;
  contextSwitchesEffective: number;
  lastContextSwitchAt?: string | number | null;
  /** The tracking context's last tick. */
  nowMs: number;
}

export interface Pill {
  label: string;
  value: string;
}

const wholeSecondsSince = (at: number, nowMs: number) => Math.floor((nowMs - at) / 1000);

function instantMs(value: string | number | null | undefined): number | null {
  if (value === null || value === undefined || value === '') return null;
  const ms = typeof value === 'number' ? value : Date.parse(value);
  return Number.isFinite(ms) && ms > 0 ? ms : null;
}

export function ruleText(thresholdSeconds: number): string {
  return `Active < ${thresholdSeconds}s | Idle >= ${thresholdSeconds}s | Away >= ${thresholdSeconds + AWAY_AFTER_IDLE_S}s`;
}

/** Seconds since the last activity, while tracking and known; else null. */
export function lastActivityAge(input: Pick<PillInputs, 'isTracking' | 'lastActivityTime' | 'nowMs'>): number | null {
  const at = instantMs(input.lastActivityTime);
  return input.isTracking && at !== null ? wholeSecondsSince(at, input.nowMs) : null;
}

/** Seconds left of the switch cooldown, while tracking and after a switch; else null. */
export function cooldownRemaining(input: Pick<PillInputs, 'isTracking' | 'lastContextSwitchAt' | 'nowMs'>): number | null {
  const at = instantMs(input.lastContextSwitchAt);
  if (!input.isTracking || at === null) return null;
  return Math.max(0, SWITCH_COOLDOWN_S - wholeSecondsSince(at, input.nowMs));
}

export function debuggerPills(input: PillInputs): Pill[] {
  const { isTracking, idleThresholdSeconds: t, nowMs } = input;
  const idleLeft = isTracking ? Math.max(0, t - wholeSecondsSince(input.idleAnchorTime, nowMs)) : null;
  const age = lastActivityAge(input);
  const cooldown = cooldownRemaining(input);
  return [
    { label: 'Tracking', value: isTracking ? 'Active' : 'Inactive' },
    { label: 'Activity state', value: isTracking ? input.activityStatus : 'inactive' },
    { label: 'Idle countdown', value: idleLeft === null ? NONE : `${idleLeft}s` },
    { label: 'Last activity age', value: age === null ? NONE : `${age}s ago` },
    { label: 'Rule', value: ruleText(t) },
    { label: 'Context switches', value: isTracking ? String(input.contextSwitchesEffective) : NONE },
    { label: 'Cooldown remaining', value: cooldown === null ? NONE : `${cooldown}s` },
  ];
}

const two = (n: number) => String(n).padStart(2, '0');

/** A counter as hours:minutes:seconds. */
export function clockText(seconds: number): string {
  const s = Math.max(0, Math.floor(Number.isFinite(seconds) ? seconds : 0));
  return `${two(Math.floor(s / 3600))}:${two(Math.floor((s % 3600) / 60))}:${two(s % 60)}`;
}

/** A part of an entry: "1h 2m 3s", "2m 3s", "3s"; "0s" when 0 or absent. */
export function partText(seconds: number | null | undefined): string {
  const s = Math.max(0, Math.floor(typeof seconds === 'number' && Number.isFinite(seconds) ? seconds : 0));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  if (h > 0) return `${h}h ${m}m ${s % 60}s`;
  if (m > 0) return `${m}m ${s % 60}s`;
  return `${s}s`;
}

/** An instant as the locale's time of day, or `absent`. */
export function timeOfDay(value: string | number | null | undefined, absent = '\u2014'): string {
  const ms = instantMs(value);
  return ms === null ? absent : new Date(ms).toLocaleTimeString();
}

// --- table browser ------------------------------------------------------------------------

export type BrowserRow = Record<string, unknown>;

export const PREFERRED_COLUMNS: Record<string, string[]> = {
  time_entries: ['id', 'user_id', 'project_id', 'entry_type', 'date_local', 'start_time', 'end_time', 'duration', 'productive_time', 'idle_time', 'break_time', 'context_switches_count', 'template_id', 'is_active', 'status', 'updated_at'],
  focus_templates: ['id', 'user_id', 'name', 'template_type', 'work_minutes', 'break_minutes', 'short_label', 'color', 'is_default', 'updated_at'],
  activity_entries: ['id', 'time_entry_id', 'total_clicks', 'left_clicks', 'right_clicks', 'middle_clicks', 'keystrokes', 'scroll_count', 'mouse_distance', 'avg_intensity', 'peak_intensity', 'created_at'],
};

const FIRST_TABLES = ['time_entries', 'activity_entries'];
export const FALLBACK_TABLE = 'time_entries';

/** time_entries first, activity_entries second, the rest by name. */
export function orderTables(names: readonly string[]): string[] {
  const rank = (name: string) => {
    const at = FIRST_TABLES.indexOf(name);
    return at === -1 ? FIRST_TABLES.length : at;
  };
  return [...new Set(names)].sort((a, b) => rank(a) - rank(b) || (a < b ? -1 : a > b ? 1 : 0));
}

/** The selection after a listing: time_entries when listed, else the first name. */
export function initialTable(ordered: readonly string[]): string {
  return ordered.includes(FALLBACK_TABLE) || ordered.length === 0 ? FALLBACK_TABLE : ordered[0];
}

/** The names the selector offers: the listing, or only time_entries when there is none. */
export function offeredTables(ordered: readonly string[]): string[] {
  return ordered.length > 0 ? [...ordered] : [FALLBACK_TABLE];
}

/** Each row as an object from column name to the value at its place (a missing one is ""). */
export function rowsToObjects(rows: readonly TableRow[]): BrowserRow[] {
  return rows.map((r) => Object.fromEntries((r.columns ?? []).map((column, i) => [column, r.values?.[i] ?? ''])));
}

/** The known tables' preferred columns that the first row has; else the first row's first 8 keys. */
export function shownColumns(table: string, rows: readonly BrowserRow[]): string[] {
  const first = rows[0];
  if (!first) return [];
  const preferred = PREFERRED_COLUMNS[table];
  if (preferred) return preferred.filter((column) => Object.prototype.hasOwnProperty.call(first, column));
  return Object.keys(first).slice(0, 8);
}

export function cellText(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'object') return JSON.stringify(value);
  return String(value);
}

/**
 * The error's message, or the fixed text when it has none. A command's refusal is the native
 * side's plain text (carried here as a BridgeError), which has none.
 */
export function tableErrorText(error: unknown): string {
  if (error instanceof BridgeError) return FAILED_TABLE_TEXT;
  const message = error instanceof Error ? error.message : error && typeof error === 'object' ? (error as { message?: unknown }).message : undefined;
  return typeof message === 'string' && message ? message : FAILED_TABLE_TEXT;
}
