// The Focus & productivity page's figures for a range: the concept score of its records and app
// rows, with the last complete figures kept on screen (marked stale) while another range loads.
import { useMemo, useRef } from 'react';
import { conceptScore, type ConceptScore } from '../../services/insights';
import type { AppEntry } from '../../services/localDb/appUsage';
import type { SessionRecord } from '../../services/timeline/sessionAdapter';
import { useAppRows } from '../analytics/useAppRows';
import { useSteadyRecords } from '../analytics/useSteadyRecords';
import { useProfileSummary } from '../data/profileSummary';
import { resolveRangePreset, type Range, type RangePreset } from '../data/rangeAggregates';
import { useTodayKey } from '../home/homeModel';

export interface FocusPeriod {
  data: ConceptScore;
  range: Range;
  ready: boolean;
  stale: boolean;
}

export interface FocusInput {
  /** The asked range. */
  range: Range;
  records: readonly SessionRecord[];
  /** The range the records belong to (a held one while stale). */
  recordsRange: Range;
  ready: boolean;
  stale: boolean;
  /** Null until they arrive; ignored when visits are not wanted. */
  rows: readonly AppEntry[] | null;
  wantVisits: boolean;
  goalMinutes: number;
}

export interface FocusMemory {
  data: ConceptScore;
  range: Range;
}

const sameRange = (a: Range, b: Range) => a.start === b.start && a.end === b.end;

/** The current figures, or the remembered complete ones while the asked range is not complete. */
export function focusPeriodData(input: FocusInput, memory: { current: FocusMemory | null }, data: ConceptScore): FocusPeriod {
  const complete = input.ready && !input.stale && (!input.wantVisits || input.rows !== null);
  if (complete) {
    memory.current = { data, range: input.range };
    return { data, range: input.range, ready: true, stale: false };
  }
  const held = memory.current;
  if (held && !sameRange(held.range, input.range)) return { data: held.data, range: held.range, ready: true, stale: true };
  return { data, range: input.recordsRange, ready: input.ready, stale: input.stale };
}

export function focusScoreOf(input: FocusInput): ConceptScore {
  // Rows of the asked range would not match the held records: they wait for the new ones.
  const rows = input.stale || !input.wantVisits ? null : input.rows;
  return conceptScore(input.recordsRange, input.records, { goalMinutes: input.goalMinutes, appRows: rows });
}

export function useFocusPeriodData(rangeKey: string, wantVisits = true): FocusPeriod & { preset: RangePreset } {
  const today = useTodayKey();
  const preset = useMemo(() => resolveRangePreset(rangeKey, today), [rangeKey, today]);
  const range = useMemo<Range>(() => ({ start: preset.start, end: preset.end }), [preset]);
  const steady = useSteadyRecords(range);
  const rows = useAppRows(range, wantVisits);
  const goalMinutes = useProfileSummary().goalHours * 60;
  const memory = useRef<FocusMemory | null>(null);
  const input: FocusInput = { range, records: steady.records, recordsRange: steady.range, ready: steady.ready, stale: steady.stale, rows, wantVisits, goalMinutes };
  const data = useMemo(
    () => focusScoreOf(input),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [steady.records, steady.range, steady.stale, rows, wantVisits, goalMinutes],
  );
  return { ...focusPeriodData(input, memory, data), preset };
}
