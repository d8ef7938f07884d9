// Check-in spans: how far back each note's check-in reaches over the sessions it covers.
import { dateKeyStartMs, toDateKey } from '../dateKeys';
import { clampCheckInInterval } from '../checkIns/checkInInterval';
import type { SessionRecord } from './sessionAdapter';
import { UNASSIGNED_PROJECT_ID } from './sessionAdapter';
import { MINUTE_MS } from './segmentationRules';

export interface SpanNote {
  id: string;
  noteTime: string;
  source?: string | null;
  timeEntryId?: string | null;
  projectId?: string | null;
}

export type SpanBound = 'point' | 'previous-check-in' | 'session-start' | 'interval';

export interface CheckInSpan<N extends SpanNote = SpanNote> {
  note: N;
  id: string;
  kind: 'check_in' | 'manual';
  atMs: number;
  homeId: string | null;
  projectId: string | null;
  startMs: number;
  endMs: number;
  bound: SpanBound;
  reachIds?: string[];
  reached?: true;
}

interface NoteItem<N extends SpanNote> {
  note: N;
  atMs: number;
  kind: 'check_in' | 'manual';
  home: SessionRecord | null;
  projectId: string | null;
  projectKey: string | null;
}

function homeOf(note: SpanNote, atMs: number, records: readonly SessionRecord[]): SessionRecord | null {
  if (note.timeEntryId) {
    const byEntry = records.find((record) => record.entryId === note.timeEntryId);
    if (byEntry) return byEntry;
  }
  return records.find((record) => record.startMs <= atMs && (atMs <= record.endMs || record.isLive)) ?? null;
}

const realProject = (id: string | null | undefined): string | null => (id && id !== UNASSIGNED_PROJECT_ID ? id : null);

function noteItems<N extends SpanNote>(notes: readonly N[], records: readonly SessionRecord[]): NoteItem<N>[] {
  const items: NoteItem<N>[] = [];
  for (const note of notes) {
    const atMs = Date.parse(note.noteTime);
    if (!Number.isFinite(atMs)) continue;
    const home = homeOf(note, atMs, records);
    items.push({
      note,
      atMs,
      kind: note.source === 'check_in' ? 'check_in' : 'manual',
      home,
      projectId: note.projectId || home?.projectId || null,
      projectKey: realProject(note.projectId) ?? realProject(home?.projectId),
    });
  }
  return items.sort((a, b) => a.atMs - b.atMs || (String(a.note.id) < String(b.note.id) ? -1 : String(a.note.id) > String(b.note.id) ? 1 : 0));
}

function anchorOf(item: NoteItem<SpanNote>): number {
  const home = item.home;
  if (!home) return item.atMs;
  let at = Math.max(item.atMs, home.startMs);
  if (!home.isLive) at = Math.min(at, Math.max(home.endMs, home.startMs));
  return at;
}

function previousCheckIn(items: readonly NoteItem<SpanNote>[], k: number, windowStart: number): number | null {
  const item = items[k]!;
  for (let j = k - 1; j >= 0 && items[j]!.atMs >= windowStart; j--) {
    const other = items[j]!;
    if (other.kind !== 'check_in' || !(other.atMs < item.atMs)) continue;
    const sameHome = item.home && other.home && item.home.entryId === other.home.entryId;
    const sameProject = item.projectKey !== null && item.projectKey === other.projectKey;
    if (sameHome || sameProject) return other.atMs;
  }
  return null;
}

interface Reach {
  start: number;
  full: boolean;
}

/** Earlier work of the note's day before the home session, walked back until one interval is covered. */
function reachBack(home: SessionRecord, atMs: number, need: number, records: readonly SessionRecord[]): Reach | null {
  const dayStart = dateKeyStartMs(toDateKey(new Date(atMs)));
  const pieces = records
    .filter((record) => record.entryId !== home.entryId && record.entryType !== 'break')
    .map((record) => ({ start: Math.max(record.startMs, dayStart), end: Math.min(record.endMs, home.startMs) }))
    .filter((piece) => piece.end > piece.start)
    .sort((a, b) => b.end - a.end || b.start - a.start);
  let cursor = home.startMs;
  let left = need;
  let lastUsed: { start: number } | null = null;
  for (const piece of pieces) {
    if (piece.start >= cursor) continue;
    const cutEnd = Math.min(piece.end, cursor);
    const length = cutEnd - piece.start;
    if (length >= left) return { start: cutEnd - left, full: true };
    left -= length;
    cursor = piece.start;
    lastUsed = piece;
  }
  return lastUsed ? { start: lastUsed.start, full: false } : null;
}

function reachIdsOf(home: SessionRecord, from: number, records: readonly SessionRecord[]): string[] {
  const ids: string[] = [];
  for (const record of records) {
    if (record.entryId === home.entryId || record.entryType === 'break') continue;
    if (record.startMs < home.startMs && record.endMs > from && !ids.includes(record.entryId)) ids.push(record.entryId);
  }
  return ids;
}

export function checkInSpans<N extends SpanNote>(
  notes: readonly N[],
  records: readonly SessionRecord[],
  options: { checkInIntervalMin?: unknown } = {},
): CheckInSpan<N>[] {
  const interval = clampCheckInInterval(options.checkInIntervalMin) * MINUTE_MS;
  const items = noteItems(notes, records);
  return items.map((item, k) => {
    const anchor = anchorOf(item);
    const base = {
      note: item.note,
      id: item.note.id,
      kind: item.kind,
      atMs: item.atMs,
      homeId: item.home?.entryId ?? null,
      projectId: item.projectId,
    };
    const point = (): CheckInSpan<N> => ({ ...base, startMs: anchor, endMs: anchor, bound: 'point' });
    if (item.kind === 'manual') return point();
    const windowStart = item.atMs - interval;
    const candidates: Array<[number | null, SpanBound]> = [
      [previousCheckIn(items, k, windowStart), 'previous-check-in'],
      [item.home?.startMs ?? null, 'session-start'],
      [windowStart, 'interval'],
    ];
    let start = windowStart;
    let bound: SpanBound = 'interval';
    let best = -Infinity;
    for (const [value, name] of candidates) {
      if (value !== null && value > best) {
        best = value;
        start = value;
        bound = name;
      }
    }
    let reachIds: string[] = [];
    const home = item.home;
    if (home && bound === 'session-start') {
      const need = interval - Math.max(0, anchor - home.startMs);
      const reach = need > 0 ? reachBack(home, item.atMs, need, records) : null;
      if (reach) {
        let earlier: number | null = null;
        for (let j = k - 1; j >= 0 && items[j]!.atMs >= reach.start; j--) {
          if (items[j]!.kind === 'check_in' && items[j]!.atMs < home.startMs) {
            earlier = items[j]!.atMs;
            break;
          }
        }
        if (earlier !== null) {
          start = earlier;
          bound = 'previous-check-in';
        } else {
          start = reach.start;
          bound = reach.full ? 'interval' : 'session-start';
        }
        reachIds = reachIdsOf(home, start, records);
      }
    }
    if (!(start < anchor)) return point();
    const span: CheckInSpan<N> = { ...base, startMs: start, endMs: anchor, bound };
    if (reachIds.length) span.reachIds = reachIds;
    return span;
  });
}

export function spansInWindow<S extends CheckInSpan>(
  spans: readonly S[],
  fromMs: number,
  toMs: number,
  options: { homeIds?: string | readonly string[] | null } = {},
): S[] {
  const lo = Math.min(fromMs, toMs);
  const hi = Math.max(fromMs, toMs);
  const overlaps = (span: S) =>
    span.endMs - span.startMs > 0 && hi - lo > 0
      ? span.startMs < hi && span.endMs > lo
      : span.startMs <= hi && span.endMs >= lo;
  const wanted =
    options.homeIds == null ? null : new Set(typeof options.homeIds === 'string' ? [options.homeIds] : options.homeIds);
  const picked: S[] = [];
  for (const span of spans) {
    if (!overlaps(span)) continue;
    if (!wanted || span.homeId === null || wanted.has(span.homeId)) picked.push(span);
    else if (span.reachIds?.some((id) => wanted.has(id))) picked.push({ ...span, reached: true });
  }
  return picked.sort((a, b) => a.atMs - b.atMs || a.startMs - b.startMs || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}
