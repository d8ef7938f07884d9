// The dial: the day ring, the focus cycle arcs and the candle that starts and stops tracking,
// with hints on hover.

import { Suspense, useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
import { CandleArt, useCandleTuning } from '../components/CandleArt';
import { formatDuration } from './popupFormat';
import type { HintBox } from './hintPlacement';
import { LaterDialHint } from './popupLaterParts';
import type { CycleArc, RingPart } from './popupRules';

const BOX = 248;
const CENTER = BOX / 2;
const DAY_RADIUS = 95;
const DAY_STROKE = 19;
const CYCLE_RADIUS = 116;
const CYCLE_STROKE = 5;
const CANDLE_WIDTH = 103;
const CANDLE_HEIGHT = Math.round((103 * 966) / 863);
const CANDLE_TOP = 73.75;

const PART_LABELS: Record<RingPart['kind'], string> = { productive: 'Active', idle: 'Idle', break: 'Break' };

function point(radius: number, degrees: number) {
  const r = ((degrees - 90) * Math.PI) / 180;
  return { x: CENTER + radius * Math.cos(r), y: CENTER + radius * Math.sin(r) };
}

export function arcPath(radius: number, start: number, end: number): string {
  const span = Math.min(359.99, Math.max(0, end - start));
  const a = point(radius, start);
  const b = point(radius, start + span);
  return `M ${a.x.toFixed(3)} ${a.y.toFixed(3)} A ${radius} ${radius} 0 ${span > 180 ? 1 : 0} 1 ${b.x.toFixed(3)} ${b.y.toFixed(3)}`;
}

export interface PopupDialProps {
  parts: RingPart[];
  arcs: CycleArc[];
  dayRows: Array<{ label: string; seconds: number }>;
  stage: number;
  lit: boolean;
  tracking: boolean;
  disabled: boolean;
  onToggle(): void;
}

interface Hint {
  lines: string[];
  x: number;
  y: number;
}

const DIAL_AREA = { width: BOX, height: 258 };
const CANDLE_BOX: HintBox = { x: (BOX - CANDLE_WIDTH) / 2, y: CANDLE_TOP, width: CANDLE_WIDTH, height: CANDLE_HEIGHT };

export function PopupDial({ parts, arcs, dayRows, stage, lit, tracking, disabled, onToggle }: PopupDialProps) {
  const tuning = useCandleTuning();
  const [hint, setHint] = useState<Hint | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const at = (event: MouseEvent, lines: string[]) => {
    const rect = box.current?.getBoundingClientRect();
    setHint({ lines, x: rect ? event.clientX - rect.left : CENTER, y: rect ? event.clientY - rect.top : CENTER });
  };
  const rows = dayRows.map((r) => `${r.label} ${formatDuration(r.seconds)}`);
  const onKey = (event: KeyboardEvent) => {
    if (event.key === 'Escape') setHint(null);
  };
  return (
    <div className="tpv2-dial" ref={box} onKeyDown={onKey} onMouseLeave={() => setHint(null)}>
      <svg className="tpv2-rings" data-tp="tp-dial" width={BOX} height={BOX} viewBox={`0 0 ${BOX} ${BOX}`} aria-hidden="true">
        <circle className="tpv2-ring__track" cx={CENTER} cy={CENTER} r={DAY_RADIUS} strokeWidth={DAY_STROKE} fill="none" />
        {parts.map((part) => (
          <path
            key={part.kind}
            className={`tpv2-ring__part is-${part.kind}`}
            d={arcPath(DAY_RADIUS, part.start, part.end)}
            strokeWidth={DAY_STROKE}
            fill="none"
            data-part={part.kind}
            onMouseMove={(e) => at(e, [`${PART_LABELS[part.kind]} ${formatDuration(part.seconds)}`])}
          />
        ))}
        {arcs.map((arc) => (
          <g key={arc.kind} data-arc={arc.kind} onMouseMove={(e) => at(e, [`${arc.kind === 'focus' ? 'Focus' : 'Break'} ${arc.minutes}m`])}>
            <path className={`tpv2-cycle__track is-${arc.kind}`} d={arcPath(CYCLE_RADIUS, arc.start, arc.end)} strokeWidth={CYCLE_STROKE} fill="none" />
            {arc.fillEnd > arc.start && (
              <path className={`tpv2-cycle__fill is-${arc.kind}`} d={arcPath(CYCLE_RADIUS, arc.start, arc.fillEnd)} strokeWidth={CYCLE_STROKE} fill="none" />
            )}
          </g>
        ))}
      </svg>
      <button
        type="button"
        className="tpv2-candle-button"
        data-tp="tp-core"
        style={{ top: CANDLE_TOP, width: CANDLE_WIDTH, height: CANDLE_HEIGHT }}
        aria-label={tracking ? 'Stop tracking' : 'Start tracking'}
        disabled={disabled}
        onClick={onToggle}
        onMouseEnter={() => setHint({ lines: rows, x: CENTER, y: CANDLE_TOP })}
        onFocus={() => setHint({ lines: rows, x: CENTER, y: CANDLE_TOP })}
        onBlur={() => setHint(null)}
      >
        <CandleArt size={CANDLE_WIDTH} stage={stage} lit={lit} tuning={tuning} />
      </button>
      {hint && (
        <Suspense fallback={null}>
          <LaterDialHint lines={hint.lines} x={hint.x} y={hint.y} dial={DIAL_AREA} candle={CANDLE_BOX} />
        </Suspense>
      )}
    </div>
  );
}
