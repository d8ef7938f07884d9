// Animated numbers and the sliders that show them.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { prefersReducedMotion } from '../useReducedMotion';
import { numberAnimator, type NumberAnimator } from './motion';

const oneDecimal = (value: number) => (Number.isFinite(value) ? value.toFixed(1) : '—');

export interface NumberDisplayProps {
  value: number;
  unit?: ReactNode;
  size?: 'md' | 'lg';
  format?: (value: number) => string;
}

export function NumberDisplay({ value, unit, size = 'md', format = oneDecimal }: NumberDisplayProps) {
  const [shown, setShown] = useState(value);
  const animator = useRef<NumberAnimator | null>(null);
  if (animator.current === null) {
    animator.current = numberAnimator(value, {
      frame: (run) => window.requestAnimationFrame(run),
      cancel: (id) => window.cancelAnimationFrame(id),
      now: () => performance.now(),
      reducedMotion: prefersReducedMotion,
      draw: setShown,
    });
  }
  useEffect(() => {
    animator.current?.set(typeof value === 'number' ? value : Number.NaN);
  }, [value]);
  useEffect(() => () => animator.current?.stop(), []);
  return (
    <span className={`ob-number ob-number--${size}`}>
      <span className="ob-number__value">{format(shown)}</span>
      {unit ? <span className="ob-number__unit">{unit}</span> : null}
    </span>
  );
}

export interface RangeSliderProps {
  min: number;
  max: number;
  step?: number;
  value: number;
  onChange: (value: number) => void;
  id?: string;
  label?: string;
}

export function RangeSlider({ min, max, step = 1, value, onChange, id, label }: RangeSliderProps) {
  const share = max > min ? Math.min(1, Math.max(0, (value - min) / (max - min))) : 0;
  return (
    <input
      id={id}
      type="range"
      className="ob-range"
      min={min}
      max={max}
      step={step}
      value={value}
      aria-label={label}
      style={{ '--ob-range-fill': `${share * 100}%` } as React.CSSProperties}
      onChange={(event) => onChange(Number(event.target.value))}
    />
  );
}

export interface SliderFieldProps extends RangeSliderProps {
  label: string;
  unit?: ReactNode;
  hint?: ReactNode | ((value: number) => ReactNode);
  valueAbove?: boolean;
  format?: (value: number) => string;
}

export function SliderField({ label, unit, hint, valueAbove = false, format, ...slider }: SliderFieldProps) {
  const hintText = typeof hint === 'function' ? hint(slider.value) : hint;
  return (
    <div className="ob-slider">
      {valueAbove ? (
        <NumberDisplay value={slider.value} unit={unit} size="lg" format={format} />
      ) : (
        <div className="ob-slider__head">
          <span className="ob-slider__label">{label}</span>
          <NumberDisplay value={slider.value} unit={unit} size="md" format={format} />
        </div>
      )}
      <RangeSlider {...slider} label={label} />
      {hintText ? <p className="ob-slider__hint">{hintText}</p> : null}
    </div>
  );
}
