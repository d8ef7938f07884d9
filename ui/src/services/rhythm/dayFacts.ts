// One tracked day measured: when it began and wrapped up, its active stretches and the pauses
// between them, its sessions, breaks, projects and the session that opened it.
import { dateKeyStartMs } from '../dateKeys';
import { UNASSIGNED_PROJECT_ID, type SessionRecord } from '../timeline/sessionAdapter';
import { DAY_MINUTES, DAY_START_MINUTE, SPLIT_GAP_MINUTES, STRETCH_PAUSE_MINUTES } from './rhythmConstants';
import { minutesOf } from './rhythmMath';

export interface Stretch {
  /** Minutes from the day's midnight. */
  start: number;
  end: number;
  active: number;
}

export interface DayOpener {
  appId: string | null;
  appName: string | null;
  iconKey: string | null;
  projectId: string;
}

export interface DayFacts {
  date: string;
  active: number;
  tracked: number;
  firstStart: number;
  lastEnd: number;
  stretches: Stretch[];
  pauses: number[];
  sessions: number;
  breakEntries: number;
  projects: string[];
  projectChanges: number;
  split: boolean;
  opener: DayOpener | null;
}

/** Work before 04:00 is the end of the night before. */
export const adjustedMinute = (minute: number): number => (minute < DAY_START_MINUTE ? minute + DAY_MINUTES : minute);

const isBreak = (record: SessionRecord) => record.entryType === 'break';

/** Active stretches of one day's records: a gap of 5 minutes without active time ends one. */
export function activeStretches(records: readonly SessionRecord[]): { stretches: Stretch[]; pauses: number[] } {
  const pieces: Array<{ start: number; end: number; minutes: number }> = [];
  for (const record of records) {
    for (const segment of record.segments) {
      const minutes = minutesOf(segment.minutes);
      if (segment.type !== 'active' || minutes === 0 || !Number.isFinite(segment.start)) continue;
      pieces.push({ start: segment.start, end: segment.start + minutes, minutes });
    }
  }
  pieces.sort((a, b) => a.start - b.start);
  const stretches: Stretch[] = [];
  for (const piece of pieces) {
    const current = stretches[stretches.length - 1];
    if (current && piece.start < current.end + STRETCH_PAUSE_MINUTES) {
      current.end = Math.max(current.end, piece.end);
      current.active += piece.minutes;
    } else {
      stretches.push({ start: piece.start, end: piece.end, active: piece.minutes });
    }
  }
  const pauses: number[] = [];
  for (let i = 1; i < stretches.length; i++) pauses.push(stretches[i]!.start - stretches[i - 1]!.end);
  return { stretches, pauses };
}

function startMinute(record: SessionRecord, midnightMs: number): number {
  const minute = (record.startMs - midnightMs) / 60_000;
  return Number.isFinite(minute) ? minute : 0;
}

/** Two parts with two hours or more between them, each at least a quarter of the day's tracked time. */
export function isSplitDay(records: readonly SessionRecord[]): boolean {
  const midnights = new Map<string, number>();
  const midnightOf = (date: string) => {
    let ms = midnights.get(date);
    if (ms === undefined) midnights.set(date, (ms = dateKeyStartMs(date)));
    return ms;
  };
  const spans = records
    .filter((record) => minutesOf(record.duration) > 0)
    .map((record) => {
      const start = adjustedMinute(startMinute(record, midnightOf(record.date)));
      const minutes = minutesOf(record.duration);
      return { start, end: start + minutes, minutes };
    })
    .sort((a, b) => a.start - b.start);
  if (spans.length < 2) return false;
  const blocks: Array<{ end: number; minutes: number }> = [];
  for (const span of spans) {
    const block = blocks[blocks.length - 1];
    if (block && span.start < block.end + SPLIT_GAP_MINUTES) {
      block.end = Math.max(block.end, span.end);
      block.minutes += span.minutes;
    } else {
      blocks.push({ end: span.end, minutes: span.minutes });
    }
  }
  const total = blocks.reduce((sum, block) => sum + block.minutes, 0);
  const quarter = total / 4;
  let before = 0;
  for (let i = 0; i < blocks.length - 1; i++) {
    before += blocks[i]!.minutes;
    if (before >= quarter && total - before >= quarter) return true;
  }
  return false;
}

function topApp(record: SessionRecord): SessionRecord['apps'][number] | null {
  let best: SessionRecord['apps'][number] | null = null;
  for (const app of record.apps) if (minutesOf(app.minutes) > 0 && (!best || app.minutes > best.minutes)) best = app;
  return best;
}

export function dayFacts(date: string, records: readonly SessionRecord[]): DayFacts {
  const midnightMs = dateKeyStartMs(date);
  let active = 0;
  let tracked = 0;
  let firstStart = Infinity;
  let lastEnd = -Infinity;
  for (const record of records) {
    active += minutesOf(record.active);
    tracked += minutesOf(record.duration);
    for (const segment of record.segments) {
      const minutes = minutesOf(segment.minutes);
      if (segment.type !== 'active' || minutes === 0 || !Number.isFinite(segment.start)) continue;
      const start = adjustedMinute(segment.start);
      firstStart = Math.min(firstStart, start);
      lastEnd = Math.max(lastEnd, start + minutes);
    }
  }
  const ordered = [...records].sort((a, b) => a.startMs - b.startMs);
  const work = ordered.filter((record) => !isBreak(record));
  const withActive = work.filter((record) => minutesOf(record.active) > 0);
  const projects = [...new Set(withActive.map((record) => record.projectId).filter((id) => id !== UNASSIGNED_PROJECT_ID))];
  const timed = work.filter((record) => minutesOf(record.duration) > 0);
  let projectChanges = 0;
  for (let i = 1; i < timed.length; i++) if (timed[i]!.projectId !== timed[i - 1]!.projectId) projectChanges += 1;

  let opener: DayOpener | null = null;
  let openerAt = Infinity;
  let openerMs = Infinity;
  for (const record of withActive) {
    const first = record.segments[0];
    const at = adjustedMinute(first && Number.isFinite(first.start) ? first.start : startMinute(record, midnightMs));
    if (at < openerAt || (at === openerAt && record.startMs < openerMs)) {
      const app = topApp(record);
      openerAt = at;
      openerMs = record.startMs;
      opener = { appId: app?.id ?? null, appName: app?.name ?? null, iconKey: app?.iconKey ?? null, projectId: record.projectId };
    }
  }
  const { stretches, pauses } = activeStretches(records);
  return {
    date,
    active,
    tracked,
    firstStart: Number.isFinite(firstStart) ? firstStart : 0,
    lastEnd: Number.isFinite(lastEnd) ? lastEnd : 0,
    stretches,
    pauses,
    sessions: withActive.filter((record) => minutesOf(record.duration) > 0).length,
    breakEntries: ordered.filter((record) => isBreak(record) && minutesOf(record.duration) > 0).length,
    projects,
    projectChanges,
    split: isSplitDay(records),
    opener,
  };
}
