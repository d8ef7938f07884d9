// What a selected timeline item shows: its apps, its check-in spans and its stretches.
import { formatHHMM } from '../dateKeys';
import type { AppMinutes, SegmentType, SessionRecord } from './sessionAdapter';
import { spansInWindow, type CheckInSpan, type SpanNote } from './checkInSpans';
import type { SessionGroup, SessionItem } from './sessionGroups';
import { recordStretches } from './typeStretches';
import { MINUTE_MS, isNum } from './segmentationRules';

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
