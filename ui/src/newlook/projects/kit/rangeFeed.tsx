// The projects pages' range and records. Placeholder until the shared report range lands.
import { useSyncExternalStore } from 'react';
import { useRecords } from '../../data/dataHooks';
import { RANGE_PRESETS, resolveRangePreset, type RangePreset } from '../../data/rangeAggregates';

let key = 'last7';
const listeners = new Set<() => void>();

export function useProjectsRange(): { range: RangePreset; setKey: (key: string) => void } {
  const current = useSyncExternalStore((on) => (listeners.add(on), () => listeners.delete(on)), () => key);
  return {
    range: resolveRangePreset(current),
    setKey: (next) => {
      key = RANGE_PRESETS.some((p) => p.key === next) ? next : 'last7';
      for (const on of listeners) on();
    },
  };
}

export function useRangeRecords(range: RangePreset) {
  const { records, loading } = useRecords(range);
  return { records, ready: !loading, stale: false };
}

export function RangePicker({ label }: { label: string }) {
  const { range, setKey } = useProjectsRange();
  return (
    <select className="pp-select" aria-label={label} value={range.key} onChange={(event) => setKey(event.target.value)}>
      {RANGE_PRESETS.map((preset) => (
        <option key={preset.key} value={preset.key}>{preset.label}</option>
      ))}
    </select>
  );
}

export function SessionRecordsLog({ records }: { records: readonly unknown[] }) {
  return <p className="pp-muted">{records.length} sessions</p>;
}
