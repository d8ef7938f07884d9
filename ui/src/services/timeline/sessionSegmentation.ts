// What the timeline views draw, from session records and notes: check-in spans, hidden and
// grouped short sessions, lanes, activity stretches and their folding, gaps and item details.
// Pure functions; the current time is always passed in.
import { dateKeyStartMs, formatHHMM, toDateKey } from '../dateKeys';
import { clampCheckInInterval } from '../checkIns/checkInInterval';
import type { AppMinutes, SegmentType, SessionRecord } from './sessionAdapter';
import { UNASSIGNED_PROJECT_ID } from './sessionAdapter';

export const MINUTE_MS = 60_000;
/** Shorter than a threshold t always means shorter than t − 1 ms. */
const TOLERANCE_MS = 1;
export const SHORT_SESSION_MS = 300_000;
export const SHORT_GROUP_GAP_MS = 600_000;
export const MIN_SHORT_RUN = 2;
export const STRETCH_JOIN_GAP_MS = 120_000;
export const LONG_STRETCH_MS = 120_000;

const isNum = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const shorter = (length: number, threshold: number) => length < threshold - TOLERANCE_MS;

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

function isHidden(record: SessionRecord, thresholdMs: number): boolean {
  if (record.isLive) return false;
  const minutes = isNum(record.duration) ? Math.max(0, record.duration) : 0;
  return shorter(minutes * MINUTE_MS, thresholdMs);
}

export function visibleSessions(records: readonly SessionRecord[], thresholdMs = MINUTE_MS): SessionRecord[] {
  return records.filter((record) => !isHidden(record, thresholdMs));
}

export function splitVisibleSessions(records: readonly SessionRecord[], thresholdMs = MINUTE_MS) {
  const visible: SessionRecord[] = [];
  const hidden: SessionRecord[] = [];
  for (const record of records) (isHidden(record, thresholdMs) ? hidden : visible).push(record);
  return { visible, hidden };
}

export interface SessionItem {
  kind: 'session';
  key: string;
  record: SessionRecord;
  startMs: number;
  endMs: number;
}

export interface SessionGroup {
  kind: 'group';
  key: string;
  count: number;
  start: string;
  end: string;
  startMs: number;
  endMs: number;
  members: SessionRecord[];
  minutes: number;
  projectIds: string[];
}

const sessionItem = (record: SessionRecord): SessionItem => ({
  kind: 'session',
  key: record.id,
  record,
  startMs: record.startMs,
  endMs: record.endMs,
});

function projectIdsByMinutes(members: readonly SessionRecord[]): string[] {
  const minutes = new Map<string, number>();
  for (const member of members) {
    minutes.set(member.projectId, (minutes.get(member.projectId) ?? 0) + Math.max(0, member.duration || 0));
  }
  // Map keeps first-appearance order and the sort is stable, so ties keep it.
  return [...minutes.entries()].sort((a, b) => b[1] - a[1]).map(([id]) => id);
}

function groupOf(members: SessionRecord[]): SessionGroup {
  const startMs = members[0]!.startMs;
  const endMs = Math.max(startMs, ...members.map((member) => (isNum(member.endMs) ? member.endMs : member.startMs)));
  return {
    kind: 'group',
    key: `group:${members[0]!.id}`,
    count: members.length,
    start: formatHHMM(startMs),
    end: formatHHMM(endMs),
    startMs,
    endMs,
    members,
    minutes: members.reduce((sum, member) => sum + Math.max(0, member.duration || 0), 0),
    projectIds: projectIdsByMinutes(members),
  };
}

export function groupShortSessions(
  records: readonly SessionRecord[],
  options: { maxEachMs?: number; maxGapMs?: number; minRun?: number } = {},
): Array<SessionItem | SessionGroup> {
  const maxEach = options.maxEachMs ?? SHORT_SESSION_MS;
  const maxGap = options.maxGapMs ?? SHORT_GROUP_GAP_MS;
  const minRun = Math.max(MIN_SHORT_RUN, Math.trunc(options.minRun ?? MIN_SHORT_RUN));
  const lengthOf = (record: SessionRecord) =>
    Math.max(Math.max(0, (record.duration || 0) * MINUTE_MS), isNum(record.endMs) ? record.endMs - record.startMs : 0);
  const sorted = records
    .filter((record) => isNum(record.startMs))
    .sort((a, b) => a.startMs - b.startMs || (a.endMs ?? 0) - (b.endMs ?? 0));
  const out: Array<SessionItem | SessionGroup> = [];
  let run: SessionRecord[] = [];
  let runEnd = -Infinity;
  const close = () => {
    if (run.length >= minRun) out.push(groupOf(run));
    else for (const member of run) out.push(sessionItem(member));
    run = [];
    runEnd = -Infinity;
  };
  for (const record of sorted) {
    const short = !record.isLive && shorter(lengthOf(record), maxEach);
    if (!short) {
      close();
      out.push(sessionItem(record));
      continue;
    }
    if (run.length && record.startMs > runEnd + maxGap + TOLERANCE_MS) close();
    run.push(record);
    runEnd = Math.max(runEnd, isNum(record.endMs) ? record.endMs : record.startMs);
  }
  close();
  return out;
}

export function assignLanes<T extends { startMs?: unknown; endMs?: unknown }>(
  items: readonly T[],
  options: { minDurationMs?: number } = {},
): Array<T & { lane: number; lanes: number }> {
  const minDuration = options.minDurationMs ?? 0;
  const out = items.map((item) => ({ ...item, lane: 0, lanes: 1 }));
  const intervals = out
    .map((item, index) => ({ item, index, start: item.startMs, end: item.endMs }))
    .filter((entry): entry is { item: (typeof out)[number]; index: number; start: number; end: number } => isNum(entry.start) && isNum(entry.end))
    .map((entry) => ({ ...entry, end: Math.max(entry.end, entry.start + minDuration) }))
    .sort((a, b) => a.start - b.start || b.end - a.end || a.index - b.index);
  let cluster: typeof intervals = [];
  let clusterEnd = -Infinity;
  let laneEnds: number[] = [];
  const closeCluster = () => {
    for (const member of cluster) member.item.lanes = laneEnds.length;
    cluster = [];
    laneEnds = [];
    clusterEnd = -Infinity;
  };
  for (const interval of intervals) {
    if (cluster.length && interval.start >= clusterEnd) closeCluster();
    let lane = laneEnds.findIndex((end) => end <= interval.start);
    if (lane < 0) {
      lane = laneEnds.length;
      laneEnds.push(interval.end);
    } else laneEnds[lane] = interval.end;
    interval.item.lane = lane;
    cluster.push(interval);
    clusterEnd = Math.max(clusterEnd, interval.end);
  }
  closeCluster();
  return out;
}

export interface TypeStretch {
  startMs: number;
  endMs: number;
  type: SegmentType;
  recordId?: string;
}

export function recordStretches(record: SessionRecord, options: { nowMs?: number } = {}): TypeStretch[] {
  if (!isNum(record.startMs)) return [];
  const segmented = record.segments?.some((segment) => segment.minutes > 0);
  const pieces: Array<{ type: SegmentType; minutes: number }> = segmented
    ? record.segments
    : [
        { type: 'active', minutes: record.active },
        { type: 'idle', minutes: record.idle },
        { type: 'break', minutes: record.break },
      ];
  const stretches: TypeStretch[] = [];
  let sofar = 0;
  for (const piece of pieces) {
    if (!(piece.minutes > 0)) continue;
    const startMs = Math.round(record.startMs + sofar * MINUTE_MS);
    sofar += piece.minutes;
    const endMs = Math.round(record.startMs + sofar * MINUTE_MS);
    const last = stretches[stretches.length - 1];
    if (last && last.type === piece.type) last.endMs = endMs;
    else stretches.push({ startMs, endMs, type: piece.type, recordId: record.id });
  }
  const last = stretches[stretches.length - 1];
  if (record.isLive) {
    if (last) last.endMs = Math.max(last.endMs, record.endMs, options.nowMs ?? record.endMs);
    return stretches;
  }
  if (!isNum(record.endMs)) return stretches;
  const kept = stretches.filter((stretch) => stretch.startMs < record.endMs);
  for (const stretch of kept) stretch.endMs = Math.min(stretch.endMs, record.endMs);
  return kept;
}

type Split = Partial<Record<SegmentType, number>>;

export type StretchBlock<S extends TypeStretch = TypeStretch> = S & {
  split: Split;
  members: S[];
};

interface Block {
  start: number;
  end: number;
  real: number;
  split: Map<SegmentType, number>;
  first: number;
  last: number;
  recordId: string | undefined;
  alive: boolean;
  prev: number;
  next: number;
}

function dominant(split: Map<SegmentType, number>): SegmentType {
  let best: SegmentType = 'active';
  let most = -Infinity;
  // Map order is entry order, so on equal values the type that entered first stays.
  for (const [type, ms] of split) {
    if (ms > most) {
      most = ms;
      best = type;
    }
  }
  return best;
}

function absorb(into: Block, from: Block): void {
  into.start = Math.min(into.start, from.start);
  into.end = Math.max(into.end, from.end);
  into.real += from.real;
  for (const [type, ms] of from.split) into.split.set(type, (into.split.get(type) ?? 0) + ms);
  into.first = Math.min(into.first, from.first);
  into.last = Math.max(into.last, from.last);
  from.alive = false;
}

export function mergeStretches<S extends TypeStretch>(
  stretches: readonly S[],
  thresholdMs = MINUTE_MS,
  options: { maxJoinGapMs?: number } = {},
): Array<StretchBlock<S>> {
  const maxGap = options.maxJoinGapMs ?? STRETCH_JOIN_GAP_MS;
  const sorted = stretches
    .filter((s) => isNum(s.startMs) && isNum(s.endMs) && s.endMs > s.startMs)
    .sort((a, b) => a.startMs - b.startMs || a.endMs - b.endMs);
  let blocks: Block[] = sorted.map((s, i) => ({
    start: s.startMs,
    end: s.endMs,
    real: s.endMs - s.startMs,
    split: new Map([[s.type, s.endMs - s.startMs]]),
    first: i,
    last: i,
    recordId: s.recordId,
    alive: true,
    prev: i - 1,
    next: i + 1,
  }));
  const joinable = (a: Block | undefined, b: Block | undefined) =>
    Boolean(a && b) && a!.recordId === b!.recordId && b!.start - a!.end <= maxGap;

  const equalNeighbours = (list: Block[]): Block[] => {
    const kept: Block[] = [];
    for (const block of list) {
      const prev = kept[kept.length - 1];
      if (prev && joinable(prev, block) && dominant(prev.split) === dominant(block.split)) absorb(prev, block);
      else kept.push(block);
    }
    kept.forEach((block, i) => {
      block.alive = true;
      block.prev = i - 1;
      block.next = i + 1 < kept.length ? i + 1 : -1;
    });
    return kept;
  };

  blocks = equalNeighbours(blocks);
  const at = (i: number) => (i >= 0 ? blocks[i] : undefined);
  const isSmall = (i: number) => {
    const block = blocks[i]!;
    return shorter(block.real, thresholdMs) && (joinable(at(block.prev), block) || joinable(block, at(block.next)));
  };
  // Small blocks wait ordered by real length, then by first position.
  const queue: Array<{ index: number; real: number; first: number }> = [];
  const enqueue = (index: number) => queue.push({ index, real: blocks[index]!.real, first: blocks[index]!.first });
  blocks.forEach((_, i) => isSmall(i) && enqueue(i));
  while (queue.length) {
    let head = 0;
    for (let q = 1; q < queue.length; q++) {
      const a = queue[q]!;
      const b = queue[head]!;
      if (a.real < b.real || (a.real === b.real && a.first < b.first)) head = q;
    }
    const { index, real, first } = queue.splice(head, 1)[0]!;
    const block = blocks[index]!;
    if (!block.alive || block.real !== real || block.first !== first) continue;
    const prev = at(block.prev);
    const next = at(block.next);
    const toPrev = joinable(prev, block);
    const toNext = joinable(block, next);
    if (!toPrev && !toNext) continue;
    const targetIndex = toPrev && toNext ? (next!.real > prev!.real ? block.next : block.prev) : toPrev ? block.prev : block.next;
    const target = blocks[targetIndex]!;
    absorb(target, block);
    if (block.prev >= 0) blocks[block.prev]!.next = block.next;
    if (block.next >= 0) blocks[block.next]!.prev = block.prev;
    if (isSmall(targetIndex)) enqueue(targetIndex);
  }
  blocks = equalNeighbours(blocks.filter((block) => block.alive));

  return blocks.map((block) => {
    const type = dominant(block.split);
    const members = sorted.slice(block.first, block.last + 1);
    let representative = members[0]!;
    let longest = -Infinity;
    for (const member of members) {
      const length = member.endMs - member.startMs;
      if (member.type === type && length > longest) {
        longest = length;
        representative = member;
      }
    }
    return {
      ...representative,
      startMs: block.start,
      endMs: block.end,
      type,
      split: Object.fromEntries(block.split) as Split,
      members,
    };
  });
}

export function timelineGaps(items: ReadonlyArray<{ startMs?: unknown; endMs?: unknown }>): Array<{ startMs: number; endMs: number }> {
  const timed = items
    .filter((item): item is { startMs: number; endMs: number } => isNum(item.startMs) && isNum(item.endMs) && item.endMs >= item.startMs)
    .sort((a, b) => a.startMs - b.startMs || a.endMs - b.endMs);
  const gaps: Array<{ startMs: number; endMs: number }> = [];
  let reach = -Infinity;
  for (const item of timed) {
    if (reach !== -Infinity && item.startMs > reach) gaps.push({ startMs: reach, endMs: item.startMs });
    reach = Math.max(reach, item.endMs);
  }
  return gaps;
}

export function longStretches<T extends { startMs?: unknown; endMs?: unknown }>(items: readonly T[], leastMs = LONG_STRETCH_MS): T[] {
  return items.filter(
    (item) => isNum(item.startMs) && isNum(item.endMs) && item.endMs >= item.startMs && !shorter(item.endMs - item.startMs, leastMs),
  );
}

const byTopAppOrder = (a: AppMinutes, b: AppMinutes) =>
  (b.minutes || 0) - (a.minutes || 0) || (b.tracked || 0) - (a.tracked || 0) || a.name.localeCompare(b.name);

export function topApps(apps: readonly AppMinutes[], n = 3) {
  const qualified = apps.filter((app) => app.minutes > 0 || app.tracked > 0).sort(byTopAppOrder);
  const shown = qualified.slice(0, Math.max(0, Math.trunc(n)));
  const more = qualified.length - shown.length;
  return { shown, more, label: more > 0 ? `+${more}` : null, total: qualified.length };
}

export interface ItemDetail<N extends SpanNote = SpanNote> {
  kind: 'group' | 'session';
  record?: SessionRecord;
  title: string;
  recordIds: string[];
  count: number;
  projectId: string | null;
  projectIds: string[];
  startMs: number;
  endMs: number;
  start: string;
  end: string;
  active: number;
  idle: number;
  break: number;
  minutes: number;
  apps: AppMinutes[];
  notes: Array<CheckInSpan<N>>;
  hasNote: boolean;
  isLive: boolean;
}

function mergedApps(members: readonly SessionRecord[]): AppMinutes[] {
  const byId = new Map<string, AppMinutes>();
  for (const member of members) {
    for (const app of member.apps ?? []) {
      const held = byId.get(app.id);
      if (!held) byId.set(app.id, { ...app });
      else {
        held.minutes += app.minutes || 0;
        held.tracked += app.tracked || 0;
        if (!held.iconKey && app.iconKey) held.iconKey = app.iconKey;
      }
    }
  }
  return [...byId.values()].sort(byTopAppOrder);
}

export function itemDetail<N extends SpanNote>(
  item: SessionItem | SessionGroup | SessionRecord,
  apps?: readonly AppMinutes[] | null,
  spans?: ReadonlyArray<CheckInSpan<N>> | null,
  options: { nowMs?: number; range?: { startMs: number; endMs: number } | null } = {},
): ItemDetail<N> {
  const allSpans = spans ?? [];
  if ('kind' in item && item.kind === 'group') {
    const sum = (pick: (r: SessionRecord) => number) => item.members.reduce((total, member) => total + (pick(member) || 0), 0);
    const active = sum((r) => r.active);
    const idle = sum((r) => r.idle);
    const brk = sum((r) => r.break);
    const notes = spansInWindow(allSpans, item.startMs, item.endMs, { homeIds: item.members.map((m) => m.entryId) });
    return {
      kind: 'group',
      title: `${item.count} short sessions`,
      recordIds: item.members.map((m) => m.id),
      count: item.count,
      projectId: item.projectIds.length === 1 ? item.projectIds[0]! : null,
      projectIds: item.projectIds,
      startMs: item.startMs,
      endMs: item.endMs,
      start: item.start,
      end: item.end,
      active,
      idle,
      break: brk,
      minutes: active + idle + brk,
      apps: apps ? [...apps].sort(byTopAppOrder) : mergedApps(item.members),
      notes,
      hasNote: notes.length > 0,
      isLive: item.members.some((m) => m.isLive),
    };
  }
  const record = 'kind' in item && item.kind === 'session' ? item.record : (item as SessionRecord);
  const nowMs = options.nowMs;
  const moved = record.isLive && isNum(nowMs) && nowMs > record.endMs;
  const end = moved ? nowMs! : record.endMs;
  const window = options.range ?? { startMs: record.startMs, endMs: end };
  let active = record.active;
  let idle = record.idle;
  let brk = record.break;
  if (options.range || moved) {
    const inside: Record<SegmentType, number> = { active: 0, idle: 0, break: 0 };
    for (const stretch of recordStretches(record, { nowMs })) {
      const overlap = Math.min(stretch.endMs, window.endMs) - Math.max(stretch.startMs, window.startMs);
      if (overlap > 0) inside[stretch.type] += overlap / MINUTE_MS;
    }
    ({ active, idle, break: brk } = inside);
  }
  const notes = spansInWindow(allSpans, window.startMs, window.endMs, { homeIds: record.entryId });
  return {
    kind: 'session',
    record,
    title: record.title,
    recordIds: [record.id],
    count: 1,
    projectId: record.projectId,
    projectIds: [record.projectId],
    startMs: window.startMs,
    endMs: window.endMs,
    start: formatHHMM(window.startMs),
    end: formatHHMM(window.endMs),
    active,
    idle,
    break: brk,
    minutes: active + idle + brk,
    apps: [...(record.apps ?? [])].sort(byTopAppOrder),
    notes,
    hasNote: notes.length > 0,
    isLive: record.isLive,
  };
}
