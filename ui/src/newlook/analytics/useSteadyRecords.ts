// Session records that do not flicker while a new range loads: the last range that was ready keeps
// answering, marked stale, until the asked one arrives.
import { useRef } from 'react';
import type { SessionRecord } from '../../services/timeline/sessionAdapter';
import { useRecords, type RangeArg } from '../data/dataHooks';
import { resolveRangePreset, type Range } from '../data/rangeAggregates';

export interface SteadyRecords {
  records: SessionRecord[];
  ready: boolean;
  range: Range;
  stale: boolean;
}

const NO_RECORDS: SessionRecord[] = [];

export function useSteadyRecords(arg: RangeArg): SteadyRecords {
  const { records, loading, error } = useRecords(arg);
  const asked = typeof arg === 'string' ? resolveRangePreset(arg) : arg;
  const start = asked.start;
  const end = asked.end;
  const ready = !loading || records.length > 0 || error !== null;
  const remembered = useRef<{ range: Range; records: SessionRecord[] } | null>(null);
  if (ready) {
    const held = remembered.current;
    // Kept as the same objects while nothing changed, so memoised views downstream stay put.
    if (!held || held.records !== records || held.range.start !== start || held.range.end !== end) {
      remembered.current = { range: { start, end }, records };
    }
    return { records, ready: true, range: remembered.current!.range, stale: false };
  }
  const held = remembered.current;
  if (!held) return { records: NO_RECORDS, ready: false, range: { start, end }, stale: false };
  return { records: held.records, ready: true, range: held.range, stale: held.range.start !== start || held.range.end !== end };
}
