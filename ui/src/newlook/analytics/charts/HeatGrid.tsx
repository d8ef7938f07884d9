// A grid of shaded cells: rows of equal length under a row of column labels, each cell a button.
import './charts.css';

export interface HeatCell {
  /** 0 for none, else up to 1. */
  shade: number;
  label: string;
}

export interface HeatRow {
  key: string;
  label: string;
  cells: HeatCell[];
}

export interface HeatGridProps {
  rows: HeatRow[];
  /** One per column; empty texts leave the column unlabelled. */
  columnLabels: string[];
  selected?: { row: number; column: number } | null;
  onPoint: (row: number, column: number) => void;
  onLeave?: () => void;
  label?: string;
}

export function HeatGrid({ rows, columnLabels, selected, onPoint, onLeave, label }: HeatGridProps) {
  return (
    <div className="an-heat" role="group" aria-label={label} onPointerLeave={onLeave} style={{ '--an-heat-columns': columnLabels.length } as React.CSSProperties}>
      <span className="an-heat-corner" aria-hidden="true" />
      {columnLabels.map((text, column) => (
        <span key={`h${column}`} className="an-heat-hour" aria-hidden="true">
          {text}
        </span>
      ))}
      {rows.map((row, r) => (
        <div key={row.key} className="an-heat-row" role="presentation">
          <span className="an-heat-label" aria-hidden="true">
            {row.label}
          </span>
          {row.cells.map((cell, c) => (
            <button
              key={c}
              type="button"
              className="an-heat-cell"
              aria-label={cell.label}
              aria-pressed={selected?.row === r && selected.column === c}
              data-shade={cell.shade > 0 ? cell.shade.toFixed(2) : '0'}
              style={{ '--an-shade': cell.shade } as React.CSSProperties}
              onPointerEnter={() => onPoint(r, c)}
              onFocus={() => onPoint(r, c)}
              onClick={() => onPoint(r, c)}
            />
          ))}
        </div>
      ))}
    </div>
  );
}

/** The legend's steps of shade from none to full. */
export function HeatScale({ from, to, steps = 5 }: { from: string; to: string; steps?: number }) {
  return (
    <span className="an-heat-scale">
      <span>{from}</span>
      {Array.from({ length: steps }, (_, i) => (
        <span key={i} className="an-heat-swatch" style={{ '--an-shade': i / (steps - 1) } as React.CSSProperties} aria-hidden="true" />
      ))}
      <span>{to}</span>
    </span>
  );
}
