// Session records for the rhythm tests: segments laid end to end from a start minute of the day.
import { addDaysToKey, dateKeyStartMs } from '../dateKeys';
import type { AppMinutes, SegmentType, SessionRecord, SessionSegment } from '../timeline/sessionAdapter';
import { rhythmFacts, type RhythmFacts, type RhythmInput } from './rhythmFacts';

export const TODAY = '2026-01-30'; // a Friday

export interface RecordOptions {
  id?: string;
  project?: string;
  entryType?: 'work' | 'break';
  apps?: Array<[string, number]>;
  /** Minutes; defaults to the pieces' sum. */
  duration?: number;
}

let serial = 0;

/** A record of `date` from `start` (minutes of the day, or "HH:MM"), its pieces in order. */
export function rec(date: string, start: number | string, pieces: Array<[SegmentType, number]> | number, options: RecordOptions = {}): SessionRecord {
  const from = typeof start === 'number' ? start : Number(start.slice(0, 2)) * 60 + Number(start.slice(3, 5));
  const list: Array<[SegmentType, number]> = typeof pieces === 'number' ? [['active', pieces]] : pieces;
  const segments: SessionSegment[] = [];
  let cursor = from;
  for (const [type, minutes] of list) {
    segments.push({ start: cursor, minutes, type });
    cursor += minutes;
  }
  const sum = (type: SegmentType) => list.filter(([t]) => t === type).reduce((s, [, m]) => s + m, 0);
  const duration = options.duration ?? list.reduce((s, [, m]) => s + m, 0);
  const isBreak = options.entryType === 'break';
  const startMs = dateKeyStartMs(date) + from * 60_000;
  const apps: AppMinutes[] = (options.apps ?? []).map(([id, minutes]) => ({ id, name: id[0]!.toUpperCase() + id.slice(1), minutes, tracked: minutes }));
  const id = options.id ?? `r${++serial}`;
  return {
    id,
    date,
    projectId: options.project ?? 'unassigned',
    title: 'Session',
    start: '00:00',
    end: '00:00',
    duration,
    active: isBreak ? 0 : sum('active'),
    idle: sum('idle'),
    break: isBreak ? duration : sum('break'),
    apps,
    segments: isBreak ? [] : segments,
    entryId: id,
    entryType: isBreak ? 'break' : 'work',
    isLive: false,
    startMs,
    endMs: startMs + duration * 60_000,
  };
}

/** The date `n` days before today. */
export const ago = (n: number, today = TODAY) => addDaysToKey(today, -n);

/** Facts of the records, with every project named "Project <id>". */
export function factsOf(records: SessionRecord[], extra: Partial<RhythmInput> = {}): RhythmFacts {
  return rhythmFacts({ records, today: TODAY, projectName: (id) => `Project ${id}`, ...extra });
}

/** One tracked day per date at the same start and length. */
export const days = (dates: string[], start: number | string, minutes: number, options: RecordOptions = {}) =>
  dates.map((date) => rec(date, start, minutes, options));
