// What the calendar's grid and table draw of each tracked session: its label, notes and note
// slices, where its card sits in a lane, how big the card is and what it has room for. Pure.
import { dateKeyStartMs, formatTimeOfDay, type TimeFormat } from '../../../services/dateKeys';
import type { SessionRecord } from '../../../services/timeline/sessionAdapter';
import {
  MINUTE_MS,
  assignLanes,
  groupShortSessions,
  spansInWindow,
  visibleSessions,
  type CheckInSpan,
  type SessionGroup,
  type SessionItem,
  type SpanNote,
} from '../../../services/timeline/sessionSegmentation';
import { formatMinutesShort } from '../../data/rangeAggregates';
import { CARD_GAP_PX, MIN_CARD_PX, pixelsPerMinute, type TimeFrame } from '../planGeometry';

export type CalendarNote = SpanNote & { text?: string | null };
export type NoteSpan = CheckInSpan<CalendarNote>;
export type GridView = 'day' | 'week';

export const NO_NOTE = 'No note';
export const IN_PROGRESS = 'In progress';
export const UNCATEGORIZED = 'Uncategorized';
export const NOTE_GAP_MINUTES = 2;
/** Longest session a Day view groups as short. */
export const SHORT_SESSION_MINUTES = 5;
const EN_DASH = '\u2013';
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export interface NoteSlice {
  key: string;
  kind: 'check_in' | 'manual' | 'gap';
  /** Gaps only: "open" is the live session's trailing stretch. */
  gap?: 'open' | 'none';
  point: boolean;
  startMs: number;
  endMs: number;
  text: string;
  /** The slice carries a note's own words. */
  noted: boolean;
  noteId: string | null;
}

export interface EnrichedSession extends SessionRecord {
  projectName: string;
  startMinute: number;
  wallMinutes: number;
  detail: string;
  durationLabel: string;
  notes: NoteSpan[];
  slices: NoteSlice[];
  described: string | null;
  describedId: string | null;
  appName: string | null;
}

/** "<1m" under half a minute, else hours and minutes (1h 5m, 45m, 2h). */
export function shortMinutes(minutes: number): string {
  return minutes > 0 && minutes < 0.5 ? '<1m' : formatMinutesShort(minutes);
}

const noteText = (span: NoteSpan): string => String(span.note.text ?? '').trim();

export function partsDetail(parts: { active: number; idle: number; break: number }): string {
  return (
    [
      ['active', parts.active],
      ['idle', parts.idle],
      ['break', parts.break],
    ] as const
  )
    .filter(([, m]) => finite(m) && m > 0)
    .map(([name, m]) => `${shortMinutes(m)} ${name}`)
    .join(' / ');
}

export function enrichSessions(
  sessions: readonly SessionRecord[],
  projectName: (id: string) => string | null | undefined,
  spans: readonly NoteSpan[],
): EnrichedSession[] {
  // Each session reads only the spans that can touch it: its own, the homeless and the reaching ones.
  const byHome = new Map<string, NoteSpan[]>();
  const everywhere: NoteSpan[] = [];
  for (const span of spans) {
    if (span.homeId === null || span.reachIds?.length) everywhere.push(span);
    else {
      const list = byHome.get(span.homeId);
      if (list) list.push(span);
      else byHome.set(span.homeId, [span]);
    }
  }
  const dayStarts = new Map<string, number>();
  const dayStartOf = (key: string) => {
    let ms = dayStarts.get(key);
    if (ms === undefined) dayStarts.set(key, (ms = dateKeyStartMs(key)));
    return ms;
  };
  return sessions
    .map((session): EnrichedSession => {
      const dayStart = dayStartOf(session.date);
      const startMinute = finite(session.startMs) && finite(dayStart) ? (session.startMs - dayStart) / MINUTE_MS : 0;
      const readable = finite(session.startMs) && finite(session.endMs);
      const wallMinutes = readable ? Math.max(0, session.endMs - session.startMs) / MINUTE_MS : Math.max(0, session.duration || 0);
      const own = byHome.get(session.entryId);
      const candidates = own ? (everywhere.length ? [...own, ...everywhere] : own) : everywhere;
      const notes = readable ? spansInWindow(candidates, session.startMs, session.endMs, { homeIds: session.entryId }) : [];
      let described: NoteSpan | null = null;
      for (const span of notes) if (span.kind === 'check_in' && !span.reached && noteText(span)) described = span;
      const name = session.projectId ? projectName(session.projectId) : null;
      return Object.assign({}, session, {
        projectName: name || 'Unassigned',
        startMinute,
        wallMinutes,
        detail: partsDetail(session),
        durationLabel: shortMinutes(session.duration),
        notes,
        slices: readable ? noteSlices(notes, session.startMs, session.endMs, NOTE_GAP_MINUTES, session.isLive) : [],
        described: described ? noteText(described) : null,
        describedId: described ? described.id : null,
        appName: session.apps[0]?.name ?? null,
      });
    })
    .sort((a, b) => (finite(a.startMs) ? a.startMs : Infinity) - (finite(b.startMs) ? b.startMs : Infinity));
}

/** A session's note slices: its check-ins as stretches, the gaps between them, other notes as points. */
export function noteSlices(notes: readonly NoteSpan[], fromMs: number, toMs: number, minGapMinutes = NOTE_GAP_MINUTES, live = false): NoteSlice[] {
  const minGap = minGapMinutes * MINUTE_MS;
  const stretches = notes
    .filter((span) => span.kind === 'check_in' && span.endMs > span.startMs)
    .map((span) => ({ span, start: Math.max(span.startMs, fromMs), end: Math.min(span.endMs, toMs) }))
    .filter((s) => s.end > s.start)
    .sort((a, b) => a.start - b.start || a.end - b.end);
  const slices: NoteSlice[] = [];
  const gaps: NoteSlice[] = [];
  const gap = (start: number, end: number, trailing: boolean) => {
    if (end - start < minGap) return;
    const open = trailing && live;
    gaps.push({ key: `gap:${start}`, kind: 'gap', gap: open ? 'open' : 'none', point: false, startMs: start, endMs: end, text: open ? IN_PROGRESS : NO_NOTE, noted: false, noteId: null });
  };
  let cursor = fromMs;
  for (const { span, start, end } of stretches) {
    if (start > cursor) gap(cursor, start, false);
    const from = Math.max(start, cursor);
    if (end > from) {
      const text = noteText(span);
      slices.push({ key: `note:${span.id}`, kind: 'check_in', point: false, startMs: from, endMs: end, text: text || NO_NOTE, noted: Boolean(text), noteId: span.id });
    }
    cursor = Math.max(cursor, end);
  }
  if (toMs > cursor) gap(cursor, toMs, true);
  const points = notes
    .filter((span) => !(span.kind === 'check_in' && span.endMs > span.startMs))
    .map((span): NoteSlice => {
      const at = Math.min(toMs, Math.max(fromMs, span.endMs));
      const text = noteText(span);
      return { key: `note:${span.id}`, kind: span.kind, point: true, startMs: at, endMs: at, text: text || NO_NOTE, noted: Boolean(text), noteId: span.id };
    });
  const keptGaps = gaps.filter((g) => g.gap === 'open' || !points.some((p) => p.startMs >= g.startMs && p.startMs <= g.endMs));
  return [...slices, ...keptGaps, ...points].sort((a, b) => a.startMs - b.startMs || b.endMs - b.startMs - (a.endMs - a.startMs));
}

/** A slice's time: the point's time of day, or its stretch. */
export function sliceTime(slice: NoteSlice, format: TimeFormat): string {
  if (slice.point) return formatTimeOfDay(slice.startMs, format);
  return `${formatTimeOfDay(slice.startMs, format)}${EN_DASH}${formatTimeOfDay(slice.endMs, format)}`;
}

export function sessionLabel(session: EnrichedSession): { text: string; noted: boolean } {
  if (session.described) return { text: session.described, noted: true };
  const own = String(session.note ?? '').trim();
  if (own) return { text: own, noted: true };
  if (session.entryType === 'break') return { text: 'Break', noted: true };
  return { text: NO_NOTE, noted: false };
}

export function sessionTitle(session: EnrichedSession): string {
  return session.described ?? session.title;
}

/** "9:00–9:30 AM" or, while it runs, "9:00 AM – now". */
export function sessionTimeText(session: { startMs: number; endMs: number; isLive?: boolean }, format: TimeFormat): string {
  if (session.isLive) return `${formatTimeOfDay(session.startMs, format)} ${EN_DASH} now`;
  return timeRange(session.startMs, session.endMs, format);
}

export function timeRange(startMs: number, endMs: number, format: TimeFormat): string {
  const start = formatTimeOfDay(startMs, format);
  const end = formatTimeOfDay(endMs, format);
  if (format === '12h') {
    const [startText, startSuffix] = start.split(' ');
    const [, endSuffix] = end.split(' ');
    if (startSuffix === endSuffix) return `${startText}${EN_DASH}${end}`;
  }
  return `${start}${EN_DASH}${end}`;
}

// Every card's accessible name carries its day: a locale date format per call cost a week of 300
// cards most of a frame, and a week holds seven day keys.
const dayMonths = new Map<string, string>();

export function dayMonth(key: string): string {
  let text = dayMonths.get(key);
  if (text === undefined) {
    text = new Date(dateKeyStartMs(key) + 12 * 3_600_000).toLocaleDateString('en-GB', { day: 'numeric', month: 'short' }).replace('Sept', 'Sep');
    if (dayMonths.size > 400) dayMonths.clear();
    dayMonths.set(key, text);
  }
  return text;
}

export function cardProjectName(session: EnrichedSession, isReal: (id: string) => boolean): string {
  return isReal(session.projectId) ? session.projectName : UNCATEGORIZED;
}

export function sessionCardName(session: EnrichedSession, projectName: string, format: TimeFormat): string {
  const label = sessionLabel(session).text;
  const n = session.notes.length;
  const notes = n ? `, ${n} ${n === 1 ? 'note' : 'notes'}` : '';
  return `${label}, ${projectName}, ${dayMonth(session.date)}, ${sessionTimeText(session, format)}, ${session.detail || session.durationLabel}${notes}`;
}

export function groupTitle(group: SessionGroup): string {
  return `${group.count} short sessions`;
}

export function groupCardName(group: SessionGroup, projectNames: readonly string[], format: TimeFormat): string {
  return `${groupTitle(group)}, ${timeRange(group.startMs, group.endMs, format)}, ${shortMinutes(group.minutes)} tracked, ${projectNames.join(', ')}. Show them.`;
}

// Card layout.

export interface SessionCardLayout {
  key: string;
  kind: 'session' | 'group';
  item: SessionItem | SessionGroup;
  /** The session of a single card. */
  session: EnrichedSession | null;
  group: SessionGroup | null;
  startMs: number;
  endMs: number;
  lane: number;
  lanes: number;
  top: number;
  height: number;
}

export interface LaneLayout {
  cards: SessionCardLayout[];
  byKey: Map<string, SessionCardLayout>;
}

/** The longest "short" session of a view: 5 minutes, and in Week view at least 32 px of the frame. */
export function maxShortMs(view: GridView, frame: TimeFrame): number {
  const base = SHORT_SESSION_MINUTES * MINUTE_MS;
  if (view === 'day') return base;
  const ppm = pixelsPerMinute(frame);
  return ppm > 0 ? Math.max(base, ((MIN_CARD_PX + CARD_GAP_PX) / ppm) * MINUTE_MS) : base;
}

export function layoutSessionCards(sessions: readonly EnrichedSession[], frame: TimeFrame, day: string, maxShort: number): LaneLayout {
  const ppm = pixelsPerMinute(frame);
  // A session whose start or end cannot be read draws nothing and takes no lane.
  const readable = sessions.filter((s) => finite(s.startMs) && finite(s.endMs));
  const items = groupShortSessions(visibleSessions(readable), {
    maxEachMs: maxShort,
    maxGapMs: ppm > 0 ? ((MIN_CARD_PX + CARD_GAP_PX) / ppm) * MINUTE_MS : 0,
  });
  const laned = assignLanes(items);
  const origin = dateKeyStartMs(day) + frame.startHour * 3_600_000;
  const y = (t: number) => Math.min(frame.span, Math.max(0, (t - origin) / MINUTE_MS)) * ppm;
  const cards = laned.map((entry): SessionCardLayout => {
    const height = Math.min(frame.height, Math.max(MIN_CARD_PX, y(entry.endMs) - y(entry.startMs) - CARD_GAP_PX));
    const top = Math.max(0, Math.min(y(entry.startMs), frame.height - height));
    const group = entry.kind === 'group' ? (entry as SessionGroup) : null;
    const { lane, lanes, ...item } = entry;
    return {
      key: entry.key,
      kind: entry.kind,
      item: item as SessionItem | SessionGroup,
      session: group ? null : ((entry as SessionItem).record as EnrichedSession),
      group: group ? (item as SessionGroup) : null,
      startMs: entry.startMs,
      endMs: entry.endMs,
      lane,
      lanes,
      top,
      height,
    };
  });
  // Cards of one lane that would run into the next one move up, and shrink when there is no room.
  const columns = new Map<string, SessionCardLayout[]>();
  for (const card of cards) {
    const id = `${card.lane}/${card.lanes}`;
    const list = columns.get(id);
    if (list) list.push(card);
    else columns.set(id, [card]);
  }
  for (const column of columns.values()) {
    column.sort((a, b) => a.top - b.top);
    for (let i = 0; i < column.length - 1; i++) {
      const card = column[i]!;
      const limit = column[i + 1]!.top - CARD_GAP_PX;
      if (card.top + card.height <= limit) continue;
      const above = i > 0 ? column[i - 1]!.top + column[i - 1]!.height + CARD_GAP_PX : 0;
      card.top = Math.max(above, limit - card.height);
      card.height = Math.max(10, limit - card.top);
    }
  }
  return { cards, byKey: new Map(cards.map((card) => [card.key, card])) };
}

// Card sizes.

export type SizeClass = 'slim' | 'short' | 'medium' | 'tall';

const SIZES: Record<GridView, { short: number; medium: number; tall: number; noteLine: number }> = {
  day: { short: 48, medium: 72, tall: 98, noteLine: 16 },
  week: { short: 44, medium: 64, tall: 90, noteLine: 15 },
};

export function sizeClass(height: number, view: GridView): SizeClass {
  const s = SIZES[view];
  if (height >= s.tall) return 'tall';
  if (height >= s.medium) return 'medium';
  if (height >= s.short) return 'short';
  return 'slim';
}

export function noteRows(height: number, view: GridView): number {
  const s = SIZES[view];
  if (height < s.tall) return 0;
  return Math.max(0, Math.floor((height - s.tall - 6) / s.noteLine));
}

/** A list in n rows: all of it when it fits, else its first n - 1 entries and a "+<k> more" row. */
export function listInRows<T>(entries: readonly T[], rows: number): { shown: T[]; more: number } {
  const n = Math.max(0, Math.floor(rows));
  if (entries.length <= n) return { shown: [...entries], more: 0 };
  if (n === 0) return { shown: [], more: 0 };
  return { shown: entries.slice(0, n - 1), more: entries.length - (n - 1) };
}

/** In a task: at least half the card's time lies inside the plan's task slots. */
export function inTask(card: { startMs: number; endMs: number }, slots: ReadonlyArray<{ startMs: number; endMs: number }>): boolean {
  const length = card.endMs - card.startMs;
  if (!(length > 0) || slots.length === 0) return false;
  const pieces = slots
    .map((s) => ({ start: Math.max(s.startMs, card.startMs), end: Math.min(s.endMs, card.endMs) }))
    .filter((p) => p.end > p.start)
    .sort((a, b) => a.start - b.start);
  let covered = 0;
  let reach = -Infinity;
  for (const piece of pieces) {
    const start = Math.max(piece.start, reach);
    if (piece.end > start) covered += piece.end - start;
    reach = Math.max(reach, piece.end);
  }
  return covered >= length / 2;
}
