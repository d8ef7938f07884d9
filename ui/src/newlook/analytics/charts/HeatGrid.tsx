// A grid of shaded cells: rows of equal length under a row of column labels, each cell a button.
// One cell is in the tab order at a time; the arrows, Home and End move it, stopping at the edges.
import { useRef, useState } from 'react';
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
  /** The cell in the tab order at first; the top left one unless given. */
  initialFocus?: { row: number; column: number };
}

export interface GridPoint {
  row: number;
  column: number;
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** Where a key moves the roving cell in a rows × columns grid; null for a key that does not move it. */
export function heatGridMove(at: GridPoint, key: string, rows: number, columns: number): GridPoint | null {
  const lastRow = Math.max(0, rows - 1);
  const lastColumn = Math.max(0, columns - 1);
  switch (key) {
    case 'ArrowUp':
      return { row: clamp(at.row - 1, 0, lastRow), column: at.column };
    case 'ArrowDown':
      return { row: clamp(at.row + 1, 0, lastRow), column: at.column };
    case 'ArrowLeft':
      return { row: at.row, column: clamp(at.column - 1, 0, lastColumn) };
    case 'ArrowRight':
      return { row: at.row, column: clamp(at.column + 1, 0, lastColumn) };
    case 'Home':
      return { row: at.row, column: 0 };
    case 'End':
      return { row: at.row, column: lastColumn };
    default:
      return null;
  }
}

export function HeatGrid({ rows, columnLabels, selected, onPoint, onLeave, label, initialFocus }: HeatGridProps) {
  const [roving, setRoving] = useState<GridPoint>(initialFocus ?? { row: 0, column: 0 });
  const cells = useRef(new Map<string, HTMLButtonElement>());
  const columns = rows[0]?.cells.length ?? 0;
  const at: GridPoint = { row: clamp(roving.row, 0, Math.max(0, rows.length - 1)), column: clamp(roving.column, 0, Math.max(0, columns - 1)) };
  const onKeyDown = (event: React.KeyboardEvent) => {
    const next = heatGridMove(at, event.key, rows.length, columns);
    if (!next) return;
    event.preventDefault();
    setRoving(next);
    cells.current.get(`${next.row}:${next.column}`)?.focus();
  };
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
              ref={(element) => {
                if (element) cells.current.set(`${r}:${c}`, element);
                else cells.current.delete(`${r}:${c}`);
              }}
              type="button"
              className="an-heat-cell"
              aria-label={cell.label}
              aria-pressed={selected?.row === r && selected.column === c}
              data-shade={cell.shade > 0 ? cell.shade.toFixed(2) : '0'}
              style={{ '--an-shade': cell.shade } as React.CSSProperties}
              onPointerEnter={() => onPoint(r, c)}
              tabIndex={r === at.row && c === at.column ? 0 : -1}
              onKeyDown={onKeyDown}
              onFocus={() => {
                setRoving({ row: r, column: c });
                onPoint(r, c);
              }}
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
