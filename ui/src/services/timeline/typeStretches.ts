// Activity stretches of a session by type, their folding into blocks, and the gaps between items.
import type { SegmentType, SessionRecord } from './sessionAdapter';
import { LONG_STRETCH_MS, MINUTE_MS, STRETCH_JOIN_GAP_MS, isNum, shorter } from './segmentationRules';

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
