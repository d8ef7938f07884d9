// The dial's hover hint, placed clear of the candle and inside the dial.

import { placeHint, type HintBox } from './hintPlacement';

export interface DialHintProps {
  lines: string[];
  x: number;
  y: number;
  dial: { width: number; height: number };
  candle: HintBox;
}

export function DialHint({ lines, x, y, dial, candle }: DialHintProps) {
  const placed = placeHint({ x, y }, { width: 120, height: 18 * lines.length + 12 }, dial, candle);
  return (
    <div className="tpv2-hint" role="tooltip" style={{ left: placed.x, top: placed.y }}>
      {lines.map((line) => (
        <div key={line}>{line}</div>
      ))}
    </div>
  );
}
