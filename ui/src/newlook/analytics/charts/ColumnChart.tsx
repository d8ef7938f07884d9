// Vertical columns on a fixed scale, each a stack of coloured parts, with a text above and below.
// Columns can be buttons (selectable days).
import type { CSSProperties } from 'react';
import { growDelay, useGrowIn } from './useGrowIn';
import './charts.css';

export interface ColumnPart {
  key: string;
  color: string;
  /** Share of the column, 0..1. */
  share: number;
}

export interface ChartColumn {
  key: string;
  /** Share of the scale's top, 0..1. */
  height: number;
  parts: ColumnPart[];
  above: string;
  below: string;
  /** Accessible label of a selectable column. */
  label?: string;
  selected?: boolean;
}

export interface ColumnChartProps {
  columns: ChartColumn[];
  /** Scale labels from the top down. */
  axis: string[];
  /** The bars grow again at once when this changes. */
  resetKey: string;
  minWidth?: number;
  onSelect?: (key: string) => void;
  label?: string;
  className?: string;
}

const clampShare = (value: number) => (Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 0);

export function ColumnChart({ columns, axis, resetKey, minWidth, onSelect, label, className = '' }: ColumnChartProps) {
  const { generation, stagger } = useGrowIn(resetKey);
  return (
    <div className={`an-columns ${className}`.trim()} role={onSelect ? 'group' : 'img'} aria-label={label}>
      <div className="an-columns-scroll">
        <div className="an-columns-frame" style={minWidth ? { minWidth } : undefined}>
          <div className="an-axis" aria-hidden="true">
            {axis.map((text, index) => (
              <span key={index}>{text}</span>
            ))}
          </div>
          <div className="an-plot" key={generation}>
            {columns.map((column, index) => {
              const height = clampShare(column.height);
              const body = (
                <>
                  <span className="an-col-above">{column.above}</span>
                  <span className="an-col-track">
                    {height > 0 ? (
                      <span className="an-col-bar" style={{ height: `${height * 100}%`, animationDelay: growDelay(index, stagger) } as CSSProperties}>
                        {column.parts
                          .filter((part) => part.share > 0)
                          .map((part) => (
                            <span key={part.key} className="an-col-part" data-part={part.key} style={{ flexGrow: part.share, background: part.color }} />
                          ))}
                      </span>
                    ) : (
                      <span className="an-col-flat" />
                    )}
                  </span>
                  <span className="an-col-below">{column.below}</span>
                </>
              );
              return onSelect ? (
                <button
                  key={column.key}
                  type="button"
                  className="an-col"
                  data-column={column.key}
                  aria-label={column.label}
                  aria-pressed={Boolean(column.selected)}
                  onClick={() => onSelect(column.key)}
                >
                  {body}
                </button>
              ) : (
                <div key={column.key} className="an-col" data-column={column.key}>
                  {body}
                </div>
              );
            })}
          </div>
        </div>
      </div>
    </div>
  );
}
