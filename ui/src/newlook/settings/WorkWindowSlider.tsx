// The work window: a 24-hour track with a start and an end handle and a draggable band.
import { useRef, type KeyboardEvent, type PointerEvent } from 'react';
import { dragBand, dragEnd, dragStart, formatClock, nudgeHandle, pressTrack, type WorkWindow } from './rules/workWindow';

const DAY = 1440;

export function WorkWindowSlider({ value, timeFormat, onChange }: { value: WorkWindow; timeFormat: string; onChange: (next: WorkWindow) => void }) {
  const track = useRef<HTMLDivElement>(null);
  const drag = useRef<{ kind: 'start' | 'end' | 'band'; offset: number } | null>(null);

  const minutesAt = (clientX: number) => {
    const rect = track.current?.getBoundingClientRect();
    if (!rect || rect.width <= 0) return 0;
    return Math.max(0, Math.min(DAY, ((clientX - rect.left) / rect.width) * DAY));
  };
  const begin = (kind: 'start' | 'end' | 'band') => (event: PointerEvent) => {
    event.stopPropagation();
    drag.current = { kind, offset: kind === 'band' ? minutesAt(event.clientX) - value.start : 0 };
    track.current?.setPointerCapture?.(event.pointerId);
  };
  const move = (event: PointerEvent) => {
    const active = drag.current;
    if (!active) return;
    const at = minutesAt(event.clientX);
    const next = active.kind === 'start' ? dragStart(value, at) : active.kind === 'end' ? dragEnd(value, at) : dragBand(value, at, active.offset);
    if (next.start !== value.start || next.end !== value.end) onChange(next);
  };
  const end = () => {
    drag.current = null;
  };
  const key = (handle: 'start' | 'end') => (event: KeyboardEvent) => {
    const direction = event.key === 'ArrowLeft' || event.key === 'ArrowDown' ? -1 : event.key === 'ArrowRight' || event.key === 'ArrowUp' ? 1 : 0;
    if (!direction) return;
    event.preventDefault();
    onChange(nudgeHandle(value, handle, direction));
  };
  const startText = formatClock(value.start, timeFormat);
  const endText = formatClock(value.end, timeFormat);
  const pct = (minutes: number) => `${(minutes / DAY) * 100}%`;
  return (
    <div className="prefs-window" role="group" aria-label={`Work window ${startText} to ${endText}`}>
      <div
        ref={track}
        className="prefs-window-track"
        onPointerDown={(event) => {
          const next = pressTrack(value, minutesAt(event.clientX));
          if (next.start !== value.start || next.end !== value.end) onChange(next);
        }}
        onPointerMove={move}
        onPointerUp={end}
        onPointerCancel={end}
      >
        <div className="prefs-window-band" style={{ left: pct(value.start), width: pct(value.end - value.start) }} onPointerDown={begin('band')} />
        {(['start', 'end'] as const).map((handle) => (
          <div
            key={handle}
            role="slider"
            tabIndex={0}
            className={`prefs-window-handle is-${handle}`}
            style={{ left: pct(value[handle]) }}
            aria-label={handle === 'start' ? 'Start time' : 'End time'}
            aria-valuemin={0}
            aria-valuemax={DAY}
            aria-valuenow={value[handle]}
            aria-valuetext={handle === 'start' ? startText : endText}
            onPointerDown={begin(handle)}
            onKeyDown={key(handle)}
          />
        ))}
      </div>
      <div className="prefs-window-times">
        <span>{startText}</span>
        <span>{endText}</span>
      </div>
    </div>
  );
}
