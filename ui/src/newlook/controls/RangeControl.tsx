// The date-range menu: the data layer's presets, each with its resolved dates.
import { useMemo, type ReactNode } from 'react';
import { CalendarDays } from 'lucide-react';
import { dateKeyNoon } from '../../services/dateKeys';
import { RANGE_PRESETS, formatDayLabel, resolveRangePreset, type Range } from '../data/rangeAggregates';
import { MenuSelect, type MenuOption } from './MenuSelect';

export interface RangeControlProps {
  value: string;
  onChange: (key: string) => void;
  label?: string;
  className?: string;
  getRange?: (key: string) => Range;
  options?: readonly { key: string; label: string }[];
  note?: ReactNode;
}

const EN_DASH = '\u2013';

/** "14 Dec" for one day, else "8 Dec – 14 Dec". */
export function rangeDetail(range: Range): string {
  const start = formatDayLabel(range.start);
  return range.start === range.end ? start : `${start} ${EN_DASH} ${formatDayLabel(range.end)}`;
}

/** "Through Dec 14, 2026". */
export function throughNote(end: string): string {
  return `Through ${dateKeyNoon(end).toLocaleDateString('en-US', { month: 'short', day: 'numeric', year: 'numeric' })}`;
}

const presetRange = (key: string): Range => resolveRangePreset(key);

export function RangeControl({ value, onChange, label = 'Date range', className, getRange = presetRange, options = RANGE_PRESETS, note }: RangeControlProps) {
  const current = getRange(value);
  const menuOptions = useMemo<MenuOption[]>(
    () => options.map((option) => ({ key: option.key, label: option.label, detail: rangeDetail(getRange(option.key)) })),
    [options, getRange],
  );
  return (
    <MenuSelect
      value={value}
      onChange={onChange}
      options={menuOptions}
      label={label}
      heading="Date range"
      icon={<CalendarDays size={15} />}
      fit={false}
      note={note ?? throughNote(current.end)}
      className={className}
    />
  );
}
