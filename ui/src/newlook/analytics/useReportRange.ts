// The report range chosen on one analytics page and kept for the others while the window lives.
import { useSyncExternalStore } from 'react';
import { RANGE_PRESETS, type RangePresetKey } from '../data/rangeAggregates';

export const DEFAULT_REPORT_RANGE: RangePresetKey = 'last7';

let current: RangePresetKey = DEFAULT_REPORT_RANGE;
const listeners = new Set<() => void>();

const isPreset = (key: unknown): key is RangePresetKey => RANGE_PRESETS.some((preset) => preset.key === key);

export function setReportRange(key: string): void {
  const next = isPreset(key) ? key : DEFAULT_REPORT_RANGE;
  if (next === current) return;
  current = next;
  for (const listener of [...listeners]) listener();
}

export const getReportRange = (): RangePresetKey => current;

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useReportRange(): [RangePresetKey, (key: string) => void] {
  return [useSyncExternalStore(subscribe, getReportRange, getReportRange), setReportRange];
}
