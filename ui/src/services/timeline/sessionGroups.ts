// Hidden and grouped short sessions, and the lanes overlapping items are drawn in.
import { formatHHMM } from '../dateKeys';
import type { SessionRecord } from './sessionAdapter';
import { MINUTE_MS, MIN_SHORT_RUN, SHORT_GROUP_GAP_MS, SHORT_SESSION_MS, TOLERANCE_MS, isNum, shorter } from './segmentationRules';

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
