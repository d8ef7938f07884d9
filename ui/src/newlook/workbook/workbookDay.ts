// One local day of work as the workbook shows it: sessions as blocks with their top apps and
// pinned notes, untracked gaps, loose notes, the timesheet rows and the timesheet CSV. Pure: the
// page hands in what it read and renders what comes back.
import { formatHHMM, toDateKey } from '../../services/dateKeys';
import { guardFormula } from '../../services/sessionsCsv';
import type { WorkbookNote } from '../../services/workbookNotes';

export const MIN_GAP_SECONDS = 60;
export const TOP_APPS_PER_BLOCK = 3;
export const PAST_DAY_NOTE_TIME = '12:00';
// Stored entries carry UUIDs; the tracker's temporary ids do not.
const STORED_ID = /^[0-9a-f]{8}-[0-9a-f]{4}-/i;

export interface DayEntry {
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
}

export interface DaySegment {
  time_entry_id?: string | null;
  app_name: string;
  icon_key?: string | null;
  duration?: number | null;
  productive_time?: number | null;
  idle_time?: number | null;
  break_time?: number | null;
}

export interface LiveSessionRef {
  id: string;
  projectId?: string | null;
  entryType: string;
  startTime: string;
}

export interface TopApp {
  appName: string;
  iconKey?: string;
  seconds: number;
}

export interface PlacedNote {
  note: WorkbookNote;
  atMs: number;
}

export interface WorkbookBlock {
  kind: 'block';
  id: string;
  projectId?: string;
  entryType: string;
  startMs: number;
  /** null for the live block. */
  endMs: number | null;
  durationSeconds: number;
  productiveSeconds: number;
  idleSeconds: number;
  breakSeconds: number;
  topApps: TopApp[];
  notes: PlacedNote[];
  isLive: boolean;
  sessionNote?: string;
}

export interface WorkbookGap {
  kind: 'gap';
  startMs: number;
  endMs: number;
  seconds: number;
}

export interface LooseNote {
  kind: 'note';
  note: WorkbookNote;
  atMs: number;
}

export type WorkbookItem = WorkbookBlock | WorkbookGap | LooseNote;

export interface WorkbookTotals {
  trackedSeconds: number;
  idleSeconds: number;
  breakSeconds: number;
  sessions: number;
  notes: number;
}

export interface WorkbookDay {
  dateKey: string;
  items: WorkbookItem[];
  blocks: WorkbookBlock[];
  liveBlockId: string | null;
  totals: WorkbookTotals;
}

export interface TimesheetRow {
  noteId: string;
  atMs: number;
  blockId: string | null;
  periodStartMs: number | null;
  periodEndMs: number | null;
  periodSeconds: number | null;
  projectId: string | null;
  source: WorkbookNote['source'];
  body: string;
  noteTimeUtc: string;
}

const nonNegative = (value: number | null | undefined): number =>
  typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0;

const timeMs = (value: string | null | undefined): number => (value ? Date.parse(value) : Number.NaN);

export function entryDay(entry: DayEntry): string {
  if (entry.date_local) return entry.date_local;
  const start = timeMs(entry.start_time);
  return Number.isFinite(start) ? toDateKey(new Date(start)) : '';
}

export function entryDurationSeconds(entry: DayEntry): number {
  const parts = nonNegative(entry.productive_time) + nonNegative(entry.idle_time) + nonNegative(entry.break_time);
  if (parts > 0) return parts;
  if (nonNegative(entry.duration) > 0) return nonNegative(entry.duration);
  const end = timeMs(entry.end_time);
  const start = timeMs(entry.start_time);
  if (Number.isFinite(end) && Number.isFinite(start)) {
    const seconds = Math.round((end - start) / 1000);
    if (seconds > 0) return seconds;
  }
  return 0;
}

function segmentSeconds(segment: DaySegment): number {
  const parts = nonNegative(segment.productive_time) + nonNegative(segment.idle_time) + nonNegative(segment.break_time);
  return parts > 0 ? parts : nonNegative(segment.duration);
}

export function topAppsOf(entryId: string, segments: readonly DaySegment[]): TopApp[] {
  const byApp = new Map<string, TopApp>();
  for (const segment of segments) {
    if (segment.time_entry_id !== entryId) continue;
    const app = byApp.get(segment.app_name) ?? { appName: segment.app_name, seconds: 0 };
    app.seconds += segmentSeconds(segment);
    if (!app.iconKey && segment.icon_key) app.iconKey = segment.icon_key;
    byApp.set(segment.app_name, app);
  }
  return [...byApp.values()]
    .filter((app) => app.seconds > 0)
    .sort((a, b) => b.seconds - a.seconds || a.appName.localeCompare(b.appName))
    .slice(0, TOP_APPS_PER_BLOCK);
}

const contains = (block: WorkbookBlock, at: number): boolean => block.startMs <= at && (block.endMs === null || at <= block.endMs);

export function findBlockAt(day: WorkbookDay, at: number): WorkbookBlock | null {
  return day.blocks.find((block) => contains(block, at)) ?? null;
}

export function buildWorkbookDay(
  dateKey: string,
  entries: readonly DayEntry[],
  segments: readonly DaySegment[],
  notes: readonly WorkbookNote[],
  live: LiveSessionRef | null | undefined,
): WorkbookDay {
  const kept = entries.filter((entry) => entryDay(entry) === dateKey);

  let liveId: string | null = live ? live.id : null;
  if (live && !STORED_ID.test(live.id)) {
    const open = kept.filter((entry) => !entry.end_time);
    if (open.length === 1) liveId = open[0]!.id;
  }
  const isLiveEntry = (entry: DayEntry) => Boolean(live) && (entry.id === liveId || entry.start_time === live!.startTime);
  const liveStartMs = live ? timeMs(live.startTime) : Number.NaN;
  const showLive =
    Boolean(live) &&
    Number.isFinite(liveStartMs) &&
    toDateKey(new Date(liveStartMs)) === dateKey &&
    !kept.some((entry) => isLiveEntry(entry) && entry.end_time);

  const blocks: WorkbookBlock[] = [];
  for (const entry of kept) {
    if (showLive && isLiveEntry(entry)) continue;
    const startMs = timeMs(entry.start_time);
    if (!Number.isFinite(startMs)) continue;
    const durationSeconds = entryDurationSeconds(entry);
    const end = timeMs(entry.end_time);
    const block: WorkbookBlock = {
      kind: 'block',
      id: entry.id,
      entryType: entry.entry_type || 'work',
      startMs,
      endMs: Number.isFinite(end) ? end : startMs + durationSeconds * 1000,
      durationSeconds,
      productiveSeconds: nonNegative(entry.productive_time),
      idleSeconds: nonNegative(entry.idle_time),
      breakSeconds: nonNegative(entry.break_time),
      topApps: topAppsOf(entry.id, segments),
      notes: [],
      isLive: false,
    };
    if (entry.project_id) block.projectId = entry.project_id;
    if (entry.note) block.sessionNote = entry.note;
    blocks.push(block);
  }
  if (showLive && live && liveId) {
    const block: WorkbookBlock = {
      kind: 'block',
      id: liveId,
      entryType: live.entryType || 'work',
      startMs: liveStartMs,
      endMs: null,
      durationSeconds: 0,
      productiveSeconds: 0,
      idleSeconds: 0,
      breakSeconds: 0,
      topApps: topAppsOf(liveId, segments),
      notes: [],
      isLive: true,
    };
    if (live.projectId) block.projectId = live.projectId;
    blocks.push(block);
  }
  blocks.sort((a, b) => a.startMs - b.startMs || a.id.localeCompare(b.id));

  const loose: LooseNote[] = [];
  for (const note of notes) {
    const atMs = timeMs(note.noteTime);
    if (!Number.isFinite(atMs)) continue;
    const holders = blocks.filter((block) => contains(block, atMs));
    const home = holders.find((block) => note.timeEntryId && block.id === note.timeEntryId) ?? holders[0];
    if (home) home.notes.push({ note, atMs });
    else loose.push({ kind: 'note', note, atMs });
  }
  for (const block of blocks) block.notes.sort((a, b) => a.atMs - b.atMs);

  const gaps: WorkbookGap[] = [];
  let covered: number | null = null;
  for (const block of blocks) {
    if (covered !== null && block.startMs > covered) {
      const seconds = Math.round((block.startMs - covered) / 1000);
      if (seconds >= MIN_GAP_SECONDS) gaps.push({ kind: 'gap', startMs: covered, endMs: block.startMs, seconds });
    }
    if (block.isLive) break;
    const end = block.endMs ?? block.startMs;
    covered = covered === null ? end : Math.max(covered, end);
  }

  const at = (item: WorkbookItem) => (item.kind === 'note' ? item.atMs : item.startMs);
  const rank = (item: WorkbookItem) => (item.kind === 'note' ? 1 : 0);
  const items: WorkbookItem[] = [...blocks, ...gaps, ...loose].sort((a, b) => at(a) - at(b) || rank(a) - rank(b));

  const totals: WorkbookTotals = { trackedSeconds: 0, idleSeconds: 0, breakSeconds: 0, sessions: 0, notes: notes.length };
  for (const block of blocks) {
    if (!block.isLive) {
      totals.trackedSeconds += block.durationSeconds;
      totals.idleSeconds += block.idleSeconds;
      totals.breakSeconds += block.breakSeconds;
    }
    if (block.entryType !== 'break') totals.sessions += 1;
  }

  return { dateKey, items, blocks, liveBlockId: showLive ? liveId : null, totals };
}

export function buildTimesheetRows(day: WorkbookDay): TimesheetRow[] {
  const rows: TimesheetRow[] = [];
  for (const block of day.blocks) {
    let previous = block.startMs;
    for (const { note, atMs } of block.notes) {
      rows.push({
        noteId: note.id,
        atMs,
        blockId: block.id,
        periodStartMs: previous,
        periodEndMs: atMs,
        periodSeconds: Math.max(0, Math.round((atMs - previous) / 1000)),
        projectId: note.projectId ?? block.projectId ?? null,
        source: note.source,
        body: note.body,
        noteTimeUtc: note.noteTime,
      });
      previous = atMs;
    }
  }
  for (const item of day.items) {
    if (item.kind !== 'note') continue;
    rows.push({
      noteId: item.note.id,
      atMs: item.atMs,
      blockId: null,
      periodStartMs: null,
      periodEndMs: null,
      periodSeconds: null,
      projectId: item.note.projectId ?? null,
      source: item.note.source,
      body: item.note.body,
      noteTimeUtc: item.note.noteTime,
    });
  }
  return rows.sort((a, b) => a.atMs - b.atMs);
}

export const TIMESHEET_COLUMNS = [
  'date', 'time', 'period_start', 'period_end', 'period_minutes_in_session', 'project', 'source', 'note', 'note_time_utc',
] as const;

const BOM = '\uFEFF';
const NEEDS_QUOTES = /[",\n\r]/;
const csvField = (value: string): string => (NEEDS_QUOTES.test(value) ? `"${value.replace(/"/g, '""')}"` : value);

export function timesheetCsv(rows: readonly TimesheetRow[], dateKey: string, projectName: (projectId: string | null) => string | null | undefined): string {
  const lines = [TIMESHEET_COLUMNS.join(',')];
  for (const row of rows) {
    const fields = [
      dateKey,
      clockLabel(row.atMs),
      row.periodStartMs === null ? '' : clockLabel(row.periodStartMs),
      row.periodEndMs === null ? '' : clockLabel(row.periodEndMs),
      row.periodSeconds === null ? '' : String(Math.floor(row.periodSeconds / 60 + 0.5)),
      guardFormula(projectName(row.projectId) ?? ''),
      row.source,
      guardFormula(row.body),
      row.noteTimeUtc,
    ];
    lines.push(fields.map(csvField).join(','));
  }
  return `${BOM}${lines.join('\n')}\n`;
}

export function defaultNoteTime(dateKey: string, today: string, now: number | Date, day: WorkbookDay): string {
  if (dateKey === today) return clockLabel(now);
  const ended = day.blocks.filter((block) => block.endMs !== null);
  const last = ended[ended.length - 1];
  return last ? clockLabel(last.endMs!) : PAST_DAY_NOTE_TIME;
}

export function clockLabel(at: number | Date): string {
  return formatHHMM(at);
}

export function durationLabel(seconds: number): string {
  const total = Math.max(0, Math.round(Number.isFinite(seconds) ? seconds : 0));
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  if (hours > 0) return `${hours}h ${minutes}m`;
  if (minutes > 0) return `${minutes}m`;
  return `${total}s`;
}
