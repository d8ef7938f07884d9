// The one translation from stored time entries and app usage segments to the session records
// every analytics view draws. No state, no side effects: the current time comes in as an option.
import { addDaysToKey, dateKeyStartMs, formatHHMM, toDateKey } from '../dateKeys';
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

const parseTimeMs = (text: string | null | undefined): number => (text ? Date.parse(text) : NaN);

function partsOf(entry: SessionEntry, start: number, end: number, nowMs: number): EntryParts {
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

/** Live-aware seconds of one entry: what the stored parts leave unexplained counts as idle. */
export function entryParts(entry: SessionEntry, nowMs: number = Date.now()): EntryParts {
  return partsOf(entry, parseTimeMs(entry.start_time), entry.end_time ? parseTimeMs(entry.end_time) : NaN, nowMs);
}

function withLive(entries: readonly SessionEntry[], live: LiveSession | null | undefined): SessionEntry[] {
  const list = [...entries];
  if (!live?.startTime) return list;
  const liveStart = parseTimeMs(live.startTime);
  const index = list.findIndex(
    (entry) => (live.id ? entry.id === live.id : false) || parseTimeMs(entry.start_time) === liveStart,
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

// An entry names a handful of apps: a linear search beats a Map built per entry.
function appsOf(rows: readonly SessionAppRow[]): AppMinutes[] {
  const apps: AppMinutes[] = [];
  for (let r = 0; r < rows.length; r++) {
    const row = rows[r]!;
    const id = canonicalAppId(row.app_name);
    let app: AppMinutes | undefined;
    for (let a = 0; a < apps.length; a++) {
      if (apps[a]!.id === id) {
        app = apps[a];
        break;
      }
    }
    if (app === undefined) {
      // Built whole: a key added later would move the object to a slower shape.
      const name = appDisplayName(id, row.app_name);
      app = row.icon_key ? { id, name, minutes: 0, tracked: 0, iconKey: row.icon_key } : { id, name, minutes: 0, tracked: 0 };
      apps.push(app);
    } else if (!app.iconKey && row.icon_key) {
      app.iconKey = row.icon_key;
    }
    app.minutes += positive(row.productive_time) / 60;
    app.tracked += Math.max(0, rowLength(row)) / 60;
  }
  let kept = 0;
  for (let a = 0; a < apps.length; a++) {
    const app = apps[a]!;
    if (app.tracked > 0 || app.minutes > 0) apps[kept++] = app;
  }
  apps.length = kept;
  return apps.sort((a, b) => b.minutes - a.minutes || b.tracked - a.tracked);
}

const SEGMENT_TYPES: readonly SegmentType[] = ['active', 'idle', 'break'];

/**
 * Appends a piece at the cursor and answers the moved cursor. A piece of the last kept type that
 * starts within half a minute of its end joins it. (No closure: a captured, reassigned cursor
 * would be boxed on every move, which a year of rows feels.)
 */
function addPiece(segments: SessionSegment[], cursor: number, type: SegmentType, minutes: number): number {
  if (!(minutes > 0)) return cursor;
  const last = segments.length > 0 ? segments[segments.length - 1]! : null;
  if (last !== null && last.type === type && Math.abs(cursor - (last.start + last.minutes)) < 0.5) last.minutes += minutes;
  else segments.push({ start: cursor, minutes, type });
  return cursor + minutes;
}

// Row start times of the entry being laid out: one buffer for the whole build, not one per entry.
let starts = new Float64Array(64);

function segmentsOf(rows: readonly SessionAppRow[], midnightMs: number, startMs: number, parts: EntryParts): SessionSegment[] {
  const segments: SessionSegment[] = [];
  let cursor = (startMs - midnightMs) / 60_000;
  if (starts.length < rows.length) starts = new Float64Array(Math.max(rows.length, 2 * starts.length));
  let ordered = true;
  for (let i = 0; i < rows.length; i++) {
    starts[i] = parseTimeMs(rows[i]!.start_time);
    if (i > 0 && !(starts[i - 1]! <= starts[i]!)) ordered = false;
  }
  // The read answers rows oldest first; only an unordered list pays for a sort.
  let order: number[] | null = null;
  if (!ordered) {
    const key = (n: number) => (Number.isNaN(starts[n]!) ? Infinity : starts[n]!);
    order = Array.from({ length: rows.length }, (_, n) => n).sort((a, b) => key(a) - key(b));
  }
  let rowActive = 0;
  let rowIdle = 0;
  let rowBreak = 0;
  for (let k = 0; k < rows.length; k++) {
    const n = order ? order[k]! : k;
    const row = rows[n]!;
    const at = starts[n]!;
    // Rows never move the cursor backwards, so overlapping rows are laid end to end.
    if (!Number.isNaN(at)) cursor = Math.max(cursor, (at - midnightMs) / 60_000);
    const active = positive(row.productive_time) / 60;
    const idle = positive(row.idle_time) / 60;
    const brk = positive(row.break_time) / 60;
    cursor = addPiece(segments, cursor, 'active', active);
    cursor = addPiece(segments, cursor, 'idle', idle);
    cursor = addPiece(segments, cursor, 'break', brk);
    rowActive += active;
    rowIdle += idle;
    rowBreak += brk;
  }
  const rest = [parts.productive / 60 - rowActive, parts.idle / 60 - rowIdle, parts.breakTime / 60 - rowBreak];
  for (let t = 0; t < 3; t++) cursor = addPiece(segments, cursor, SEGMENT_TYPES[t]!, Math.max(0, rest[t]!));
  return segments;
}

// Local midnights of the days a build meets, each worked out once: local-time conversions, not the
// arithmetic, are what a year of entries costs. A day of exactly 24 hours has no clock change, so
// its clock texts follow from the time since its midnight.
interface DayFrame {
  midnight: number;
  next: number;
  steady: boolean;
}

const DAY_MS = 86_400_000;
const pad2 = (n: number) => (n < 10 ? `0${n}` : String(n));

function frameOf(frames: Map<string, DayFrame>, date: string): DayFrame {
  let frame = frames.get(date);
  if (!frame) {
    const midnight = dateKeyStartMs(date);
    const next = dateKeyStartMs(addDaysToKey(date, 1));
    frame = { midnight, next, steady: next - midnight === DAY_MS };
    frames.set(date, frame);
  }
  return frame;
}

// Every "HH:MM" of a day, made once: two clock texts per record would otherwise be built afresh.
let clockTexts: string[] | null = null;

function clockText(ms: number, frame: DayFrame): string {
  if (!frame.steady || !(ms >= frame.midnight && ms < frame.next)) return formatHHMM(ms);
  if (clockTexts === null) {
    clockTexts = new Array<string>(1440);
    for (let m = 0; m < 1440; m++) clockTexts[m] = `${pad2(Math.floor(m / 60))}:${pad2(m % 60)}`;
  }
  return clockTexts[Math.floor((ms - frame.midnight) / 60_000)]!;
}

function recordOf(
  entry: SessionEntry,
  rows: readonly SessionAppRow[],
  startMs: number,
  options: BuildOptions,
  now: number,
  frames: Map<string, DayFrame>,
): SessionRecord {
  const live = isRunning(entry);
  const parsedEnd = live ? NaN : parseTimeMs(entry.end_time);
  const parts = partsOf(entry, startMs, parsedEnd, now);
  let endMs: number;
  if (live) endMs = Math.max(startMs, now);
  else endMs = Number.isFinite(parsedEnd) ? parsedEnd : startMs + parts.duration * 1000;
  const date = entry.date_local || toDateKey(new Date(startMs));
  const projectId = entry.project_id || UNASSIGNED_PROJECT_ID;
  const note = (entry.note ?? '').trim() || undefined;
  const frame = frameOf(frames, date);
  const isBreak = entry.entry_type === 'break';
  const apps = isBreak ? [] : appsOf(rows);
  const title =
    note ?? (isBreak ? 'Break' : apps[0]?.name ?? (options.projectName ? options.projectName(projectId) || 'Session' : 'Session'));
  const record: SessionRecord = {
    id: entry.id,
    date,
    projectId,
    title,
    start: clockText(startMs, frame),
    end: clockText(endMs, frame),
    duration: parts.duration / 60,
    active: parts.productive / 60,
    idle: parts.idle / 60,
    break: parts.breakTime / 60,
    apps,
    segments: segmentsOf(isBreak ? [] : rows, frame.midnight, startMs, parts),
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
  const frames = new Map<string, DayFrame>();
  for (const entry of withLive(entries, options.live)) {
    const startMs = parseTimeMs(entry.start_time);
    if (!Number.isFinite(startMs)) continue;
    records.push(recordOf(entry, rowsByEntry.get(entry.id) ?? [], startMs, options, now, frames));
  }
  // Array.prototype.sort is stable: equal starts keep their input order.
  return records.sort((a, b) => a.startMs - b.startMs);
}
