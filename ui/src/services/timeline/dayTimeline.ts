// The one-day timeline's model: the window it shows, its slots (sessions cut at check-ins and
// short pieces folded into their neighbours), the untracked gaps, and the texts a slot reads as.
// Pure: the current time and every input are passed in.
import { dateKeyStartMs } from '../dateKeys';
import { appDisplayName, canonicalAppId } from './apps';
import type { SegmentType, SessionRecord } from './sessionAdapter';
import {
  MINUTE_MS,
  longStretches,
  mergeStretches,
  recordStretches,
  spansInWindow,
  splitVisibleSessions,
  timelineGaps,
  type CheckInSpan,
  type SpanNote,
  type TypeStretch,
} from './sessionSegmentation';

// A day is taken as 1,440 minutes, so on a daylight-saving day the window is off by an hour.
export const DAY_MINUTES = 1440;
export const DEFAULT_WORK_START = 540;
export const DEFAULT_WORK_END = 1020;
export const LEAD_IN_MINUTES = 120;
export const ROOM_AFTER_NOW_MINUTES = 15;
export const SMALLEST_WINDOW_MINUTES = 180;
export const REACH_MS = 2 * MINUTE_MS;
export const SMALLEST_GAP_MS = 2 * MINUTE_MS;
export const MERGE_DIVISOR = 150;
export const HEADLINE_ACTIVE_MINUTES = 1;
export const HEADLINE_SHARE = 0.2;
export const CARD_APPS = 4;
export const CARD_NOTE_LINES = 3;
/** Shorter than a threshold t means shorter than t − 1 ms, as the segmentation counts it. */
const TOLERANCE_MS = 1;

export const IDLE_TITLE = 'Idle';
export const BREAK_TITLE = 'Break';

export type DisplayType = 'productive' | 'idle' | 'break';

const DISPLAY_TYPE: Record<SegmentType, DisplayType> = { active: 'productive', idle: 'idle', break: 'break' };

export interface WorkWindow {
  startMinutes: number;
  endMinutes: number;
}

export interface TimelineNote extends SpanNote {
  text?: string | null;
}

export type TimelineSpan = CheckInSpan<TimelineNote>;

/** The fields of an app usage row the timeline reads. */
export interface TimelineRow {
  time_entry_id: string;
  app_name: string;
  icon_key?: string | null;
  start_time: string;
  end_time?: string | null;
  duration?: number | null;
  productive_time?: number | null;
  idle_time?: number | null;
  break_time?: number | null;
}

export interface TimelineFrame {
  start: number;
  end: number;
  hours: number;
  startMs: number;
  endMs: number;
  ticks: number[];
}

export interface SlotPart {
  startMs: number;
  endMs: number;
  type: DisplayType;
}

export interface SlotApp {
  id: string;
  name: string;
  iconKey?: string;
  /** Active minutes. */
  minutes: number;
  tracked: number;
}

export interface TimelineSlot {
  kind: 'slot';
  key: string;
  startMs: number;
  endMs: number;
  type: DisplayType;
  parts: SlotPart[];
  active: number;
  idle: number;
  break: number;
  minutes: number;
  description: string | null;
  title: string;
  fallback: string;
  notes: TimelineSpan[];
  app: SlotApp | null;
  apps: SlotApp[];
  projects: Array<{ id: string; minutes: number }>;
  recordIds: string[];
  entryIds: string[];
  recordId: string;
  isLive: boolean;
}

export interface TimelineGap {
  kind: 'gap';
  key: string;
  startMs: number;
  endMs: number;
  minutes: number;
  notes: TimelineSpan[];
  trailing: boolean;
}

export interface DayTimeline {
  frame: TimelineFrame;
  slots: TimelineSlot[];
  gaps: TimelineGap[];
  minMs: number;
}

export interface DayTimelineInput {
  records: readonly SessionRecord[];
  spans?: readonly TimelineSpan[] | null;
  rows?: readonly TimelineRow[] | null;
  nowMs: number;
  today: string;
  workWindow?: WorkWindow | null;
  minSessionMs?: number;
}

const isNum = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const seconds = (value: unknown): number => (isNum(value) && value > 0 ? value : 0);
const shorter = (length: number, threshold: number) => length < threshold - TOLERANCE_MS;
const clamp = (value: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, value));

export const noteText = (span: TimelineSpan): string => (typeof span.note.text === 'string' ? span.note.text.trim() : '');
const sameText = (a: string, b: string) => a.replace(/\s+/g, ' ').trim().toLowerCase() === b.replace(/\s+/g, ' ').trim().toLowerCase();

export function tickStep(hours: number): number {
  return hours <= 12 ? 1 : hours <= 18 ? 2 : 3;
}

/** The window in minutes of the day: the day's activity, else the work day around now, else now. */
export function timelineFrame(
  today: string,
  nowMs: number,
  activity: { start: number; end: number } | null,
  workWindow: WorkWindow | null | undefined,
): TimelineFrame {
  const dayStartMs = dateKeyStartMs(today);
  const now = clamp((nowMs - dayStartMs) / MINUTE_MS, 0, DAY_MINUTES);
  const work = workWindow ?? null;
  let start: number;
  let end: number;
  if (activity) {
    start = activity.start;
    end = Math.max(activity.end, now + ROOM_AFTER_NOW_MINUTES);
  } else if (work && now >= work.startMinutes - LEAD_IN_MINUTES && now <= work.endMinutes) {
    start = Math.min(work.startMinutes, now);
    end = Math.max(work.endMinutes, now + ROOM_AFTER_NOW_MINUTES);
  } else if (!work && now >= DEFAULT_WORK_START && now <= DEFAULT_WORK_END) {
    start = DEFAULT_WORK_START;
    end = Math.max(DEFAULT_WORK_END, now + ROOM_AFTER_NOW_MINUTES);
  } else {
    start = now;
    end = now + ROOM_AFTER_NOW_MINUTES;
  }
  if (work && now >= work.startMinutes && now <= work.endMinutes) {
    start = Math.min(start, work.startMinutes);
    end = Math.max(end, work.endMinutes);
  }
  start = Math.max(0, Math.floor(start / 60) * 60);
  end = Math.min(DAY_MINUTES, Math.ceil(Math.min(end, DAY_MINUTES) / 60) * 60);
  if (end - start < SMALLEST_WINDOW_MINUTES) {
    start = Math.max(0, end - SMALLEST_WINDOW_MINUTES);
    end = Math.min(DAY_MINUTES, start + SMALLEST_WINDOW_MINUTES);
  }
  const hours = Math.round((end - start) / 60);
  const step = tickStep(hours);
  const ticks: number[] = [];
  for (let hour = start / 60; hour <= end / 60; hour += step) ticks.push(hour);
  return { start, end, hours, startMs: dayStartMs + start * MINUTE_MS, endMs: dayStartMs + end * MINUTE_MS, ticks };
}

interface Piece {
  records: SessionRecord[];
  startMs: number;
  endMs: number;
  stretches: TypeStretch[];
  text: string | null;
  live: boolean;
}

function clipStretches(stretches: readonly TypeStretch[], from: number, to: number): TypeStretch[] {
  const out: TypeStretch[] = [];
  for (const stretch of stretches) {
    const startMs = Math.max(stretch.startMs, from);
    const endMs = Math.min(stretch.endMs, to);
    if (endMs > startMs) out.push({ ...stretch, startMs, endMs });
  }
  return out;
}

/** One session cut into pieces at its check-in spans; touching spans of one text make one piece. */
export function sliceAtCheckIns(record: SessionRecord, stretches: readonly TypeStretch[], spans: readonly TimelineSpan[]): Piece[] {
  const sessionStart = stretches[0]!.startMs;
  const sessionEnd = stretches[stretches.length - 1]!.endMs;
  const own = spans
    .filter((span) => span.kind === 'check_in' && span.homeId === record.entryId && span.endMs > span.startMs && noteText(span))
    .map((span) => ({ startMs: Math.max(span.startMs, sessionStart), endMs: Math.min(span.endMs, sessionEnd), text: noteText(span) }))
    .filter((span) => span.endMs > span.startMs)
    .sort((a, b) => a.startMs - b.startMs || a.endMs - b.endMs);
  const pieces: Piece[] = [];
  const add = (startMs: number, endMs: number, text: string | null) =>
    pieces.push({ records: [record], startMs, endMs, stretches: clipStretches(stretches, startMs, endMs), text, live: false });
  let cursor = sessionStart;
  for (const span of own) {
    if (span.endMs <= cursor) continue;
    const begin = Math.max(span.startMs, cursor);
    const last = pieces[pieces.length - 1];
    if (begin > cursor) add(cursor, begin, null);
    else if (last && last.text !== null && last.endMs === begin && sameText(last.text, span.text)) {
      last.endMs = span.endMs;
      last.stretches = clipStretches(stretches, last.startMs, last.endMs);
      cursor = span.endMs;
      continue;
    }
    add(begin, span.endMs, span.text);
    cursor = span.endMs;
  }
  if (sessionEnd > cursor) add(cursor, sessionEnd, null);
  if (record.isLive && pieces.length) pieces[pieces.length - 1]!.live = true;
  return pieces.filter((piece) => piece.stretches.length > 0);
}

const byStartThenEnd = (a: Piece, b: Piece) => a.startMs - b.startMs || a.endMs - b.endMs;

/** Folds pieces shorter than `minMs` into a neighbour at most `reachMs` away, shortest first. */
export function mergeShortSlots<P extends Piece>(input: readonly P[], minMs: number, reachMs = REACH_MS): P[] {
  const pieces = [...input].sort(byStartThenEnd);
  for (;;) {
    let pick = -1;
    let into = -1;
    for (let i = 0; i < pieces.length; i++) {
      const piece = pieces[i]!;
      const length = piece.endMs - piece.startMs;
      if (!shorter(length, minMs)) continue;
      if (pick >= 0 && length >= pieces[pick]!.endMs - pieces[pick]!.startMs) continue;
      const prev = pieces[i - 1];
      const next = pieces[i + 1];
      const toPrev = prev !== undefined && piece.startMs - prev.endMs <= reachMs;
      const toNext = next !== undefined && next.startMs - piece.endMs <= reachMs;
      if (!toPrev && !toNext) continue;
      pick = i;
      into = toPrev && toNext ? (next!.endMs - next!.startMs > prev!.endMs - prev!.startMs ? i + 1 : i - 1) : toPrev ? i - 1 : i + 1;
    }
    if (pick < 0) return pieces;
    const piece = pieces[pick]!;
    const target = pieces[into]!;
    const records = [...target.records];
    for (const record of piece.records) if (!records.includes(record)) records.push(record);
    records.sort((a, b) => a.startMs - b.startMs);
    const merged = {
      ...target,
      records,
      startMs: Math.min(target.startMs, piece.startMs),
      endMs: Math.max(target.endMs, piece.endMs),
      stretches: into < pick ? [...target.stretches, ...piece.stretches] : [...piece.stretches, ...target.stretches],
      live: target.live || piece.live,
    };
    pieces.splice(Math.max(pick, into), 1);
    pieces.splice(Math.min(pick, into), 1, merged);
    pieces.sort(byStartThenEnd);
  }
}

const byAppOrder = (a: SlotApp, b: SlotApp) => b.tracked - a.tracked || b.minutes - a.minutes || a.name.localeCompare(b.name);

/** Each row's share inside the slot, per app, scaled down to the slot's own minutes. */
export function slotAppsFromRows(
  rows: readonly TimelineRow[],
  slot: { startMs: number; endMs: number; entryIds: readonly string[]; active: number; minutes: number },
): SlotApp[] {
  const entries = new Set(slot.entryIds);
  const byId = new Map<string, SlotApp>();
  for (const row of rows) {
    if (!entries.has(row.time_entry_id)) continue;
    const startMs = row.start_time ? Date.parse(row.start_time) : NaN;
    if (!Number.isFinite(startMs)) continue;
    const parts = seconds(row.productive_time) + seconds(row.idle_time) + seconds(row.break_time);
    const length = parts > 0 ? parts : seconds(row.duration);
    if (!(length > 0)) continue;
    const stated = row.end_time ? Date.parse(row.end_time) : NaN;
    const endMs = Number.isFinite(stated) && stated > startMs ? stated : startMs + length * 1000;
    const overlap = Math.min(endMs, slot.endMs) - Math.max(startMs, slot.startMs);
    if (!(overlap > 0)) continue;
    const share = overlap / (endMs - startMs);
    const id = canonicalAppId(row.app_name);
    let app = byId.get(id);
    if (!app) {
      app = { id, name: (row.app_name ?? '').trim() || appDisplayName(id), minutes: 0, tracked: 0 };
      byId.set(id, app);
    }
    if (!app.iconKey && row.icon_key) app.iconKey = row.icon_key;
    app.minutes += (seconds(row.productive_time) / 60) * share;
    app.tracked += (length / 60) * share;
  }
  const apps = [...byId.values()];
  const activeSum = apps.reduce((sum, app) => sum + app.minutes, 0);
  const trackedSum = apps.reduce((sum, app) => sum + app.tracked, 0);
  const activeScale = activeSum > slot.active ? slot.active / activeSum : 1;
  const trackedScale = trackedSum > slot.minutes ? slot.minutes / trackedSum : 1;
  for (const app of apps) {
    app.minutes *= activeScale;
    app.tracked *= trackedScale;
  }
  return apps.filter((app) => app.minutes > 0 || app.tracked > 0).sort(byAppOrder);
}

function appsOfRecords(records: readonly SessionRecord[]): SlotApp[] {
  const byId = new Map<string, SlotApp>();
  for (const record of records) {
    for (const app of record.apps ?? []) {
      const held = byId.get(app.id);
      if (!held) byId.set(app.id, { id: app.id, name: app.name, iconKey: app.iconKey, minutes: app.minutes || 0, tracked: app.tracked || 0 });
      else {
        held.minutes += app.minutes || 0;
        held.tracked += app.tracked || 0;
        if (!held.iconKey && app.iconKey) held.iconKey = app.iconKey;
      }
    }
  }
  return [...byId.values()].filter((app) => app.minutes > 0 || app.tracked > 0).sort(byAppOrder);
}

function dominantOf(active: number, idle: number, brk: number): DisplayType {
  if (active >= idle && active >= brk) return 'productive';
  return idle >= brk ? 'idle' : 'break';
}

/** The check-in with text that covers most of the window (the first on a tie), trimmed. */
function descriptionOf(notes: readonly TimelineSpan[], startMs: number, endMs: number): string | null {
  let best: string | null = null;
  let most = 0;
  for (const span of notes) {
    const text = noteText(span);
    if (span.kind !== 'check_in' || !text) continue;
    const overlap = Math.min(span.endMs, endMs) - Math.max(span.startMs, startMs);
    if (overlap > most) {
      most = overlap;
      best = text;
    }
  }
  return best;
}

function hiddenStartingIn(hidden: readonly SessionRecord[], startMs: number, endMs: number): string[] {
  return hidden.filter((record) => record.startMs >= startMs && record.startMs < endMs).map((record) => record.entryId);
}

function slotOf(piece: Piece, minMs: number, spans: readonly TimelineSpan[], rows: readonly TimelineRow[] | null, hidden: readonly SessionRecord[]): TimelineSlot {
  // One session's blocks, whatever records the stretches came from.
  const blocks = mergeStretches(
    piece.stretches.map((stretch) => ({ ...stretch, recordId: undefined })),
    minMs,
    { maxJoinGapMs: REACH_MS },
  );
  const parts = blocks.map((block) => ({ startMs: block.startMs, endMs: block.endMs, type: DISPLAY_TYPE[block.type] }));
  const totals: Record<SegmentType, number> = { active: 0, idle: 0, break: 0 };
  const perRecord = new Map<string, number>();
  for (const stretch of piece.stretches) {
    const minutes = (stretch.endMs - stretch.startMs) / MINUTE_MS;
    totals[stretch.type] += minutes;
    if (stretch.recordId !== undefined) perRecord.set(stretch.recordId, (perRecord.get(stretch.recordId) ?? 0) + minutes);
  }
  const minutes = totals.active + totals.idle + totals.break;
  const type = dominantOf(totals.active, totals.idle, totals.break);
  const byProject = new Map<string, number>();
  let main = piece.records[0]!;
  let mainMinutes = -Infinity;
  for (const record of piece.records) {
    const own = perRecord.get(record.id) ?? 0;
    byProject.set(record.projectId, (byProject.get(record.projectId) ?? 0) + own);
    if (own > mainMinutes) {
      mainMinutes = own;
      main = record;
    }
  }
  const projects = [...byProject.entries()].map(([id, m]) => ({ id, minutes: m })).sort((a, b) => b.minutes - a.minutes);
  const entryIds = piece.records.map((record) => record.entryId);
  const apps = rows
    ? slotAppsFromRows(rows, { startMs: piece.startMs, endMs: piece.endMs, entryIds, active: totals.active, minutes })
    : appsOfRecords(piece.records);
  const notes = spansInWindow(spans, piece.startMs, piece.endMs, {
    homeIds: [...entryIds, ...hiddenStartingIn(hidden, piece.startMs, piece.endMs)],
  });
  const description = descriptionOf(notes, piece.startMs, piece.endMs);
  const headline =
    totals.active >= HEADLINE_ACTIVE_MINUTES && totals.active >= HEADLINE_SHARE * minutes ? (apps.find((app) => app.minutes > 0) ?? null) : null;
  const fallback = headline ? headline.name : type === 'productive' ? main.title : type === 'idle' ? IDLE_TITLE : BREAK_TITLE;
  return {
    kind: 'slot',
    key: `${piece.records[0]!.id}:${piece.startMs}`,
    startMs: piece.startMs,
    endMs: piece.endMs,
    type,
    parts,
    active: totals.active,
    idle: totals.idle,
    break: totals.break,
    minutes,
    description,
    title: description ?? fallback,
    fallback,
    notes,
    app: headline,
    apps,
    projects,
    recordIds: piece.records.map((record) => record.id),
    entryIds,
    recordId: main.id,
    isLive: piece.live,
  };
}

function gapOf(startMs: number, endMs: number, spans: readonly TimelineSpan[], hidden: readonly SessionRecord[], trailing: boolean): TimelineGap {
  const notes = spansInWindow(spans, startMs, endMs, { homeIds: hiddenStartingIn(hidden, startMs, endMs) }).filter((span) => !span.reached);
  return { kind: 'gap', key: `gap:${startMs}`, startMs, endMs, minutes: (endMs - startMs) / MINUTE_MS, notes, trailing };
}

export function buildDayTimeline(input: DayTimelineInput): DayTimeline {
  const { nowMs, today } = input;
  const spans = input.spans ?? [];
  const rows = input.rows ?? null;
  const { visible, hidden } = splitVisibleSessions(input.records, input.minSessionMs ?? MINUTE_MS);
  const sessions = visible
    .filter((record) => isNum(record.startMs))
    .sort((a, b) => a.startMs - b.startMs)
    .map((record) => ({ record, stretches: recordStretches(record, { nowMs }) }))
    .filter((session) => session.stretches.length > 0);
  const dayStartMs = dateKeyStartMs(today);
  let activity: { start: number; end: number } | null = null;
  if (sessions.length) {
    const first = Math.min(...sessions.map((s) => s.stretches[0]!.startMs));
    const last = Math.max(...sessions.map((s) => s.stretches[s.stretches.length - 1]!.endMs));
    activity = { start: (first - dayStartMs) / MINUTE_MS, end: (last - dayStartMs) / MINUTE_MS };
  }
  const frame = timelineFrame(today, nowMs, activity, input.workWindow);
  const minMs = Math.max(MINUTE_MS, (frame.endMs - frame.startMs) / MERGE_DIVISOR);
  const pieces = mergeShortSlots(
    sessions.flatMap(({ record, stretches }) => sliceAtCheckIns(record, stretches, spans)),
    minMs,
  );
  const slots = pieces.map((piece) => slotOf(piece, minMs, spans, rows, hidden));
  const leastGap = Math.max(SMALLEST_GAP_MS, minMs);
  const gaps = longStretches(timelineGaps(slots), leastGap).map((gap) => gapOf(gap.startMs, gap.endMs, spans, hidden, false));
  const last = slots.reduce<TimelineSlot | null>((latest, slot) => (!latest || slot.endMs > latest.endMs ? slot : latest), null);
  if (last && !last.isLive && !shorter(nowMs - last.endMs, leastGap)) {
    const endMs = Math.min(nowMs, frame.endMs);
    if (endMs > last.endMs) gaps.push(gapOf(last.endMs, endMs, spans, hidden, true));
  }
  return { frame, slots, gaps, minMs };
}

export interface NoteLine {
  span: TimelineSpan;
  text: string;
  startMs: number;
  endMs: number;
}

export interface SlotNoteLines {
  lines: NoteLine[];
  /** What the main note covers, when it does not cover the whole slot. */
  noted: { startMs: number; endMs: number } | null;
}

/** The slot's notes with text, runs of one check-in text joined, the main note's own lines taken out. */
export function noteLinesOf(slot: Pick<TimelineSlot, 'notes' | 'description' | 'startMs' | 'endMs'>): SlotNoteLines {
  const lines: NoteLine[] = [];
  for (const span of slot.notes) {
    const text = noteText(span);
    if (!text) continue;
    const prev = lines[lines.length - 1];
    if (
      prev && span.kind === 'check_in' && prev.span.kind === 'check_in' &&
      sameText(prev.text, text) && span.startMs <= prev.endMs + MINUTE_MS
    ) {
      prev.endMs = Math.max(prev.endMs, span.endMs);
      continue;
    }
    lines.push({ span, text, startMs: span.startMs, endMs: span.endMs });
  }
  if (!slot.description) return { lines, noted: null };
  const description = slot.description;
  const own = lines.filter((line) => line.span.kind === 'check_in' && sameText(line.text, description));
  const rest = lines.filter((line) => !own.includes(line));
  if (!own.length) return { lines: rest, noted: null };
  const startMs = Math.min(...own.map((line) => line.startMs));
  const endMs = Math.max(...own.map((line) => line.endMs));
  const covers = startMs <= slot.startMs + MINUTE_MS && endMs >= slot.endMs - MINUTE_MS;
  return { lines: rest, noted: covers ? null : { startMs, endMs } };
}

/** "1 hour 5 minutes", "2 hours", "0 minutes". */
export function minutesInWords(minutes: number): string {
  const whole = Math.max(0, Math.round(isNum(minutes) ? minutes : 0));
  const hours = Math.floor(whole / 60);
  const rest = whole % 60;
  const words: string[] = [];
  if (hours > 0) words.push(`${hours} ${hours === 1 ? 'hour' : 'hours'}`);
  if (rest > 0 || hours === 0) words.push(`${rest} ${rest === 1 ? 'minute' : 'minutes'}`);
  return words.join(' ');
}
