// The one translation from stored time entries and app usage segments to the session records
// every analytics view draws. No state, no side effects: the current time comes in as an option.
import { dateKeyStartMs, formatHHMM, toDateKey } from '../dateKeys';
import { appDisplayName, canonicalAppId } from './apps';

/** The project id of time without a project (the Unassigned pseudo-project's id). */
export const UNASSIGNED_PROJECT_ID = 'unassigned';

export interface SessionEntry {
  id: string;
  project_id?: string | null;
  entry_type?: string | null;
  date_local?: string | null;
  start_time: string;
  end_time?: string | null;
  duration?: number | null;
  productive_time?: number | null;
  idle_time?: number | null;
  break_time?: number | null;
  note?: string | null;
  user_id?: string;
}

export interface SessionAppRow {
  time_entry_id: string;
  app_name: string;
  icon_key?: string | null;
  start_time: string;
  duration?: number | null;
  productive_time?: number | null;
  idle_time?: number | null;
  break_time?: number | null;
}

export interface LiveSession {
  id?: string | null;
  startTime: string;
  projectId?: string | null;
  entryType?: string | null;
  productive?: number;
  idle?: number;
  break?: number;
}

export interface AppMinutes {
  id: string;
  name: string;
  minutes: number;
  tracked: number;
  iconKey?: string;
}

export type SegmentType = 'active' | 'idle' | 'break';

export interface SessionSegment {
  start: number;
  minutes: number;
  type: SegmentType;
}

export interface SessionRecord {
  id: string;
  date: string;
  projectId: string;
  title: string;
  start: string;
  end: string;
  duration: number;
  active: number;
  idle: number;
  break: number;
  apps: AppMinutes[];
  segments: SessionSegment[];
  note?: string;
  entryId: string;
  entryType: string;
  isLive: boolean;
  startMs: number;
  endMs: number;
}

export interface BuildOptions {
  nowMs?: number;
  projectName?: (projectId: string) => string | null | undefined;
  live?: LiveSession | null;
}

export interface EntryParts {
  duration: number;
  productive: number;
  idle: number;
  breakTime: number;
}

const positive = (value: unknown): number => (typeof value === 'number' && value > 0 ? value : 0);
const isRunning = (entry: SessionEntry): boolean => !entry.end_time;

/** Live-aware seconds of one entry: what the stored parts leave unexplained counts as idle. */
export function entryParts(entry: SessionEntry, nowMs: number = Date.now()): EntryParts {
  const start = Date.parse(entry.start_time);
  const end = entry.end_time ? Date.parse(entry.end_time) : NaN;
  const stored = entry.duration;
  let seconds =
    typeof stored === 'number' && Number.isFinite(stored)
      ? Math.max(0, stored)
      : Number.isFinite(start) && Number.isFinite(end)
        ? Math.max(0, (end - start) / 1000)
        : 0;
  const productive = positive(entry.productive_time);
  const idle = positive(entry.idle_time);
  const isBreak = entry.entry_type === 'break';
  const rawBreak = typeof entry.break_time === 'number' && Number.isFinite(entry.break_time) ? entry.break_time : 0;
  let breakTime = Math.max(0, rawBreak !== 0 ? rawBreak : isBreak ? seconds : 0);
  const unaccounted = Math.max(0, seconds - (productive + idle + breakTime));
  let extra = 0;
  if (isRunning(entry) && Number.isFinite(start)) {
    const elapsed = Math.max(0, (nowMs - start) / 1000);
    const known = productive + idle + breakTime + unaccounted;
    if (elapsed > known) {
      if (isBreak) breakTime += elapsed - known;
      else extra = elapsed - known;
      seconds = elapsed;
    }
  }
  return {
    duration: Math.max(seconds, productive + extra + idle + unaccounted + breakTime),
    productive: productive + extra,
    idle: idle + unaccounted,
    breakTime,
  };
}

function withLive(entries: readonly SessionEntry[], live: LiveSession | null | undefined): SessionEntry[] {
  const list = [...entries];
  if (!live?.startTime) return list;
  const liveStart = Date.parse(live.startTime);
  const index = list.findIndex(
    (entry) => (live.id ? entry.id === live.id : false) || Date.parse(entry.start_time) === liveStart,
  );
  const liveProductive = positive(live.productive);
  const liveIdle = positive(live.idle);
  const liveBreak = positive(live.break);
  if (index < 0) {
    list.push({
      id: live.id || `live-${live.startTime}`,
      user_id: '',
      project_id: live.projectId || undefined,
      entry_type: live.entryType || 'work',
      start_time: live.startTime,
      end_time: undefined,
      productive_time: liveProductive,
      idle_time: liveIdle,
      break_time: liveBreak,
    });
    return list;
  }
  const found = list[index]!;
  if (isRunning(found)) {
    list[index] = {
      ...found,
      productive_time: Math.max(positive(found.productive_time), liveProductive),
      idle_time: Math.max(positive(found.idle_time), liveIdle),
      break_time: Math.max(positive(found.break_time), liveBreak),
    };
  }
  return list;
}

function rowLength(row: SessionAppRow): number {
  const sum = (row.productive_time ?? 0) + (row.idle_time ?? 0) + (row.break_time ?? 0);
  return sum !== 0 ? sum : (row.duration ?? 0);
}

function appsOf(rows: readonly SessionAppRow[]): AppMinutes[] {
  const byKey = new Map<string, AppMinutes>();
  for (const row of rows) {
    const id = canonicalAppId(row.app_name);
    let app = byKey.get(id);
    if (!app) {
      app = { id, name: appDisplayName(id, row.app_name), minutes: 0, tracked: 0 };
      byKey.set(id, app);
    }
    app.minutes += positive(row.productive_time) / 60;
    app.tracked += Math.max(0, rowLength(row)) / 60;
    if (!app.iconKey && row.icon_key) app.iconKey = row.icon_key;
  }
  return [...byKey.values()]
    .filter((app) => app.tracked > 0 || app.minutes > 0)
    .sort((a, b) => b.minutes - a.minutes || b.tracked - a.tracked);
}

function mergePieces(pieces: readonly SessionSegment[]): SessionSegment[] {
  const kept: SessionSegment[] = [];
  for (const piece of pieces) {
    if (!(piece.minutes > 0)) continue;
    const last = kept[kept.length - 1];
    if (last && last.type === piece.type && Math.abs(piece.start - (last.start + last.minutes)) < 0.5) {
      last.minutes += piece.minutes;
    } else {
      kept.push({ ...piece });
    }
  }
  return kept;
}

function segmentsOf(rows: readonly SessionAppRow[], midnightMs: number, startMs: number, parts: EntryParts): SessionSegment[] {
  const pieces: SessionSegment[] = [];
  let cursor = (startMs - midnightMs) / 60_000;
  const push = (type: SegmentType, minutes: number) => {
    if (!(minutes > 0)) return;
    pieces.push({ start: cursor, minutes, type });
    cursor += minutes;
  };
  const timed = rows.map((row) => ({ row, at: Date.parse(row.start_time) }));
  timed.sort((a, b) => (Number.isNaN(a.at) ? Infinity : a.at) - (Number.isNaN(b.at) ? Infinity : b.at));
  let rowActive = 0;
  let rowIdle = 0;
  let rowBreak = 0;
  for (const { row, at } of timed) {
    // Rows never move the cursor backwards, so overlapping rows are laid end to end.
    if (!Number.isNaN(at)) cursor = Math.max(cursor, (at - midnightMs) / 60_000);
    const active = positive(row.productive_time) / 60;
    const idle = positive(row.idle_time) / 60;
    const brk = positive(row.break_time) / 60;
    push('active', active);
    push('idle', idle);
    push('break', brk);
    rowActive += active;
    rowIdle += idle;
    rowBreak += brk;
  }
  push('active', Math.max(0, parts.productive / 60 - rowActive));
  push('idle', Math.max(0, parts.idle / 60 - rowIdle));
  push('break', Math.max(0, parts.breakTime / 60 - rowBreak));
  return mergePieces(pieces);
}

function recordOf(entry: SessionEntry, rows: readonly SessionAppRow[], startMs: number, options: BuildOptions, now: number): SessionRecord {
  const live = isRunning(entry);
  const parts = entryParts(entry, now);
  let endMs: number;
  if (live) endMs = Math.max(startMs, now);
  else {
    const parsed = Date.parse(entry.end_time ?? '');
    endMs = Number.isFinite(parsed) ? parsed : startMs + parts.duration * 1000;
  }
  const date = entry.date_local || toDateKey(new Date(startMs));
  const projectId = entry.project_id || UNASSIGNED_PROJECT_ID;
  const note = (entry.note ?? '').trim() || undefined;
  const isBreak = entry.entry_type === 'break';
  const apps = isBreak ? [] : appsOf(rows);
  const title =
    note ?? (isBreak ? 'Break' : apps[0]?.name ?? (options.projectName ? options.projectName(projectId) || 'Session' : 'Session'));
  const record: SessionRecord = {
    id: entry.id,
    date,
    projectId,
    title,
    start: formatHHMM(startMs),
    end: formatHHMM(endMs),
    duration: parts.duration / 60,
    active: parts.productive / 60,
    idle: parts.idle / 60,
    break: parts.breakTime / 60,
    apps,
    segments: segmentsOf(isBreak ? [] : rows, dateKeyStartMs(date), startMs, parts),
    entryId: entry.id,
    entryType: entry.entry_type || 'work',
    isLive: live,
    startMs,
    endMs,
  };
  if (note !== undefined) record.note = note;
  return record;
}

export function buildSessionRecords(
  entries: readonly SessionEntry[],
  appRows: readonly SessionAppRow[],
  options: BuildOptions = {},
): SessionRecord[] {
  const now = options.nowMs ?? Date.now();
  const rowsByEntry = new Map<string, SessionAppRow[]>();
  for (const row of appRows) {
    const list = rowsByEntry.get(row.time_entry_id);
    if (list) list.push(row);
    else rowsByEntry.set(row.time_entry_id, [row]);
  }
  const records: SessionRecord[] = [];
  for (const entry of withLive(entries, options.live)) {
    const startMs = Date.parse(entry.start_time);
    if (!Number.isFinite(startMs)) continue;
    records.push(recordOf(entry, rowsByEntry.get(entry.id) ?? [], startMs, options, now));
  }
  // Array.prototype.sort is stable: equal starts keep their input order.
  return records.sort((a, b) => a.startMs - b.startMs);
}
