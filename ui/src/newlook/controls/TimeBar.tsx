// A horizontal slider for a time range: drag the fill to move it, a handle to move one edge, or use
// the arrow keys on a handle (15 minutes, 60 with Shift). The window is fixed when the bar is first
// shown, so the range never jumps under the pointer; a change is reported once, when it ends.
import { useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import { formatClockMinutes, formatMinutesRange, type TimeFormat } from '../../services/dateKeys';
import { formatMinutesShort } from '../data/rangeAggregates';
import { timeBarRange, timeBarWindow, type MinuteRange, type TimeBarEdge } from '../calendar/planGeometry';
import './controls.css';

export interface TimeBarProps {
  range: MinuteRange;
  /** The day the minutes count from; a new day or item starts a new bar. */
  date: string;
  format: TimeFormat;
  colour?: string | null;
  disabled?: boolean;
  onCommit: (range: MinuteRange, edge: TimeBarEdge) => void;
}

const STEP = 15;
const SHIFT_STEP = 60;
const same = (a: MinuteRange, b: MinuteRange) => a.startMinute === b.startMinute && a.endMinute === b.endMinute;

interface Drag {
  pointerId: number;
  edge: TimeBarEdge;
  /** For a move: the pressed minute less the range's start. */
  grab: number;
}

export function TimeBar({ range, format, colour, disabled = false, onCommit }: TimeBarProps) {
  const [bounds] = useState(() => timeBarWindow(range));
  const trackRef = useRef<HTMLDivElement>(null);
  const [live, setLive] = useState<MinuteRange | null>(null);
  const liveRef = useRef<MinuteRange | null>(null);
  const drag = useRef<Drag | null>(null);
  const shown = live ?? range;
  const length = Math.max(1, bounds.endMinute - bounds.startMinute);
  const share = (minute: number) => ((minute - bounds.startMinute) / length) * 100;

  const minuteAt = (clientX: number): number => {
    const rect = trackRef.current?.getBoundingClientRect();
    if (!rect || rect.width <= 0) return bounds.startMinute;
    return bounds.startMinute + ((clientX - rect.left) / rect.width) * length;
  };

  const setShown = (next: MinuteRange | null) => {
    liveRef.current = next;
    setLive(next);
  };

  const begin = (event: PointerEvent<HTMLElement>, edge: TimeBarEdge) => {
    if (disabled || event.button !== 0 || drag.current) return;
    event.preventDefault();
    event.stopPropagation();
    const grab = edge === 'move' ? minuteAt(event.clientX) - range.startMinute : 0;
    drag.current = { pointerId: event.pointerId, edge, grab };
    try {
      trackRef.current?.setPointerCapture(event.pointerId);
    } catch {
      // Without capture the drag still ends on this element's pointer up.
    }
    if (edge !== 'move') (event.currentTarget as HTMLElement).focus({ preventScroll: true });
    setShown(range);
  };

  const onMove = (event: PointerEvent<HTMLDivElement>) => {
    const held = drag.current;
    if (!held || held.pointerId !== event.pointerId) return;
    const next = timeBarRange(range, held.edge, minuteAt(event.clientX) - held.grab, bounds);
    if (!liveRef.current || !same(next, liveRef.current)) setShown(next);
  };

  const end = (event: PointerEvent<HTMLDivElement>) => {
    const held = drag.current;
    if (!held || held.pointerId !== event.pointerId) return;
    drag.current = null;
    const last = liveRef.current;
    setShown(null);
    if (last && !same(last, range)) onCommit(last, held.edge);
  };

  const onKey = (event: KeyboardEvent<HTMLElement>, edge: 'start' | 'end') => {
    if (disabled) return;
    const sign = { ArrowLeft: -1, ArrowDown: -1, ArrowRight: 1, ArrowUp: 1 }[event.key];
    if (!sign) return;
    event.preventDefault();
    const step = sign * (event.shiftKey ? SHIFT_STEP : STEP);
    const from = edge === 'start' ? range.startMinute : range.endMinute;
    const next = timeBarRange(range, edge, from + step, bounds);
    if (!same(next, range)) onCommit(next, edge);
  };

  const handle = (edge: 'start' | 'end') => {
    const value = edge === 'start' ? shown.startMinute : shown.endMinute;
    return (
      <span
        role="slider"
        aria-label={edge === 'start' ? 'Starts' : 'Ends'}
        aria-valuemin={bounds.startMinute}
        aria-valuemax={bounds.endMinute}
        aria-valuenow={value}
        aria-valuetext={formatClockMinutes(value, '24h')}
        aria-disabled={disabled || undefined}
        tabIndex={disabled ? -1 : 0}
        className={`nl-timebar-handle is-${edge}`}
        style={{ left: `${share(value)}%` }}
        onPointerDown={(event) => begin(event, edge)}
        onKeyDown={(event) => onKey(event, edge)}
      />
    );
  };

  return (
    <div className={`nl-timebar${disabled ? ' is-disabled' : ''}${live ? ' is-dragging' : ''}`} style={colour ? ({ '--nl-timebar-colour': colour } as React.CSSProperties) : undefined}>
      <div className="nl-timebar-read">
        <span className="nl-timebar-range">{formatMinutesRange(shown.startMinute, shown.endMinute, format)}</span>
        <span className="nl-timebar-length">{formatMinutesShort(shown.endMinute - shown.startMinute)}</span>
      </div>
      <div ref={trackRef} className="nl-timebar-track" onPointerMove={onMove} onPointerUp={end} onPointerCancel={end}>
        <span
          className="nl-timebar-fill"
          style={{ left: `${share(shown.startMinute)}%`, width: `${share(shown.endMinute) - share(shown.startMinute)}%` }}
          onPointerDown={(event) => begin(event, 'move')}
        />
        {handle('start')}
        {handle('end')}
      </div>
      <div className="nl-timebar-ends" aria-hidden="true">
        <span>{formatClockMinutes(bounds.startMinute, format)}</span>
        <span>{formatClockMinutes(bounds.endMinute, format)}</span>
      </div>
    </div>
  );
}
