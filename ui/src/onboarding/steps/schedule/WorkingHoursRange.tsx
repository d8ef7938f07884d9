// Two knobs on one track for the working day's start and finish. A press on the track (off the
// knobs) takes the nearer knob there and drags it until the button is let go.
import { useRef, type CSSProperties, type PointerEvent } from 'react';
import { FIELD_IDS } from '../../flow/stepScreen';
import {
  axisLabels,
  knobBounds,
  minutesAt,
  moveKnob,
  nearestKnob,
  timeText,
  TRACK_MAX_MINUTES,
  TRACK_STEP_MINUTES,
  windowLabel,
  type Knob,
} from './hoursTrack';

export interface WorkingHoursRangeProps {
  start: number;
  end: number;
  timeFormat: '12h' | '24h';
  onChange: (next: { start: number; end: number }) => void;
}

const share = (minutes: number) => String(minutes / TRACK_MAX_MINUTES);

export function WorkingHoursRange({ start, end, timeFormat, onChange }: WorkingHoursRangeProps) {
  const track = useRef<HTMLDivElement | null>(null);
  const latest = useRef({ start, end });
  latest.current = { start, end };
  const dragging = useRef<Knob | null>(null);

  const moveTo = (knob: Knob, minutes: number) => {
    const now = latest.current;
    const next = moveKnob(knob, minutes, now.start, now.end);
    if (next.start !== now.start || next.end !== now.end) {
      latest.current = next;
      onChange(next);
    }
  };

  const pointAt = (event: PointerEvent<HTMLDivElement>) => {
    const box = track.current?.getBoundingClientRect();
    return box ? minutesAt(event.clientX - box.left, box.width) : 0;
  };

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0 || (event.target as Element).tagName === 'INPUT') return;
    event.preventDefault();
    const minutes = pointAt(event);
    const knob = nearestKnob(minutes, latest.current.start, latest.current.end);
    dragging.current = knob;
    track.current?.setPointerCapture?.(event.pointerId);
    moveTo(knob, minutes);
    document.getElementById(knob === 'start' ? FIELD_IDS.startSlider : FIELD_IDS.finishSlider)?.focus();
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    if (dragging.current) moveTo(dragging.current, pointAt(event));
  };
  const stop = () => {
    dragging.current = null;
  };

  const slider = (knob: Knob) => {
    const value = knob === 'start' ? start : end;
    const bounds = knobBounds(knob, start, end);
    return (
      <input
        id={knob === 'start' ? FIELD_IDS.startSlider : FIELD_IDS.finishSlider}
        type="range"
        className={`ob-hours__knob is-${knob}`}
        min={0}
        max={TRACK_MAX_MINUTES}
        step={TRACK_STEP_MINUTES}
        value={value}
        aria-label={knob === 'start' ? 'Start around' : 'Finish around'}
        aria-valuemin={bounds.min}
        aria-valuemax={bounds.max}
        aria-valuetext={timeText(value, timeFormat)}
        onChange={(event) => moveTo(knob, Number(event.target.value))}
      />
    );
  };

  return (
    <div role="group" aria-label="Working hours" className="ob-hours">
      <div className="ob-hours__head">
        <span className="ob-hours__end">
          <span className="ob-hours__label">Start around</span>
          <strong className="ob-hours__time" data-knob="start">{timeText(start, timeFormat)}</strong>
        </span>
        <span className="ob-hours__window">{windowLabel(end - start)}</span>
        <span className="ob-hours__end is-finish">
          <span className="ob-hours__label">Finish around</span>
          <strong className="ob-hours__time" data-knob="end">{timeText(end, timeFormat)}</strong>
        </span>
      </div>
      <div
        ref={track}
        className="ob-hours__track"
        style={{ '--ob-hours-from': share(start), '--ob-hours-to': share(end) } as CSSProperties}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={stop}
        onPointerCancel={stop}
        onLostPointerCapture={stop}
      >
        <span className="ob-hours__rail" aria-hidden="true" />
        <span className="ob-hours__fill" aria-hidden="true" />
        {slider('start')}
        {slider('end')}
      </div>
      <div className="ob-hours__axis" aria-hidden="true">
        {axisLabels(timeFormat).map((label, index) => <span key={index}>{label}</span>)}
      </div>
      <p className="ob-note">Drag either end. Adjust in 15-minute steps.</p>
    </div>
  );
}
