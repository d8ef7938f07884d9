// Bars of the hours from..to of a 24-value list, on a given top or the largest value, with the
// two peak hours marked; hovering a bar reports its hour and value.
export interface HourBarsProps {
  values: readonly number[];
  from?: number;
  to?: number;
  /** The value of a full bar; omitted: the largest value shown, at least 1. */
  top?: number;
  /** The first of two marked hours; the second is the hour after it. */
  peak?: number | null;
  label: string;
  onHover?: (hover: { hour: number; value: number } | null) => void;
  className?: string;
}

const valueAt = (values: readonly number[], hour: number) => {
  const value = values[hour];
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0;
};

/** A bar's height in percent: a value never vanishes (5 %), nor does an empty hour (2 %). */
export function barHeight(value: number, top: number): number {
  if (!(value > 0)) return 2;
  return Math.min(100, Math.max(5, (value / Math.max(1, top)) * 100));
}

export function HourBars({ values, from = 0, to = 24, top, peak = null, label, onHover, className }: HourBarsProps) {
  const hours: number[] = [];
  for (let hour = Math.max(0, from); hour < Math.min(24, to); hour++) hours.push(hour);
  const largest = Math.max(1, ...hours.map((hour) => valueAt(values, hour)));
  const scale = top !== undefined && top > 0 ? top : largest;
  const marked = peak === null ? [] : [peak % 24, (peak + 1) % 24];
  return (
    <div className={['nl-hour-bars', className].filter(Boolean).join(' ')} role="img" aria-label={label} onMouseLeave={() => onHover?.(null)}>
      {hours.map((hour) => {
        const value = valueAt(values, hour);
        return (
          // The whole column takes the pointer, so an empty hour is as easy to hover as a full one.
          <span key={hour} data-hour={hour} className={marked.includes(hour) ? 'is-peak' : undefined} onMouseEnter={() => onHover?.({ hour, value })}>
            <i style={{ height: `${barHeight(value, scale)}%` }} />
          </span>
        );
      })}
    </div>
  );
}
