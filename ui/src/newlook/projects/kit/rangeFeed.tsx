// The projects pages' view of the shared report range: the chosen preset resolved to its days,
// the records that stay on screen while a new range loads, and the range menu.
import { useSteadyRecords } from '../../analytics/useSteadyRecords';
import { useReportRange } from '../../analytics/useReportRange';
import { RangeControl } from '../../controls/RangeControl';
import { resolveRangePreset, type RangePreset } from '../../data/rangeAggregates';

export function useProjectsRange(): { range: RangePreset; setKey: (key: string) => void } {
  const [key, setKey] = useReportRange();
  return { range: resolveRangePreset(key), setKey };
}

export function useRangeRecords(range: RangePreset) {
  return useSteadyRecords(range);
}

export function RangePicker({ label }: { label: string }) {
  const [key, setKey] = useReportRange();
  return <RangeControl value={key} onChange={setKey} label={label} />;
}
