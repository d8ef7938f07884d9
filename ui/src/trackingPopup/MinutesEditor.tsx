// The inline editor of one capsule's minutes: steps, typed digits, arrows, Enter applies.

import { useEffect, useRef, useState, type KeyboardEvent } from 'react';

export type EditPart = 'focus' | 'break';

const LIMITS: Record<EditPart, { min: number; max: number; step: number }> = {
  focus: { min: 5, max: 120, step: 5 },
  break: { min: 1, max: 30, step: 1 },
};

export function clampMinutes(part: EditPart, value: number): number {
  const { min, max } = LIMITS[part];
  return Math.min(max, Math.max(min, Math.round(value)));
}

export function MinutesEditor({ part, start, onApply, onClose }: { part: EditPart; start: number; onApply(minutes: number): void; onClose(): void }) {
  // Refs beside the state: keys arrive faster than renders.
  const [value, setValueState] = useState(() => clampMinutes(part, start));
  const [typed, setTypedState] = useState<string | null>(null);
  const valueRef = useRef(value);
  const typedRef = useRef<string | null>(null);
  const setValue = (next: number) => {
    valueRef.current = next;
    setValueState(next);
  };
  const setTyped = (next: string | null) => {
    typedRef.current = next;
    setTypedState(next);
  };
  const { min, max, step } = LIMITS[part];
  const shown = typed ?? String(value);
  const current = () => {
    const t = typedRef.current;
    return t !== null && t !== '' ? clampMinutes(part, Number(t)) : valueRef.current;
  };
  const set = (next: number) => {
    setTyped(null);
    setValue(clampMinutes(part, next));
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (/^\d$/.test(event.key)) setTyped(((typedRef.current ?? '') + event.key).slice(0, 3));
    else if (event.key === 'Backspace') setTyped((typedRef.current ?? String(valueRef.current)).slice(0, -1));
    else if (event.key === 'ArrowUp' || event.key === 'ArrowRight') set(current() + step);
    else if (event.key === 'ArrowDown' || event.key === 'ArrowLeft') set(current() - step);
    else if (event.key === 'Home') set(min);
    else if (event.key === 'End') set(max);
    else if (event.key === 'Enter') {
      const minutes = current();
      if (Number.isFinite(minutes)) onApply(minutes);
    } else if (event.key === 'Escape') onClose();
    else return;
    event.preventDefault();
  };
  const number = useRef<HTMLSpanElement>(null);
  useEffect(() => number.current?.focus(), []);
  return (
    <div className="tpv2-editor" data-part={part} data-tp="tp-inline-duration">
      <button type="button" className="tpv2-editor__step" aria-label={`Decrease ${part}`} onClick={() => set(current() - step)}>
        −
      </button>
      <span
        ref={number}
        className={`tpv2-editor__value${typed !== null ? ' is-typing' : ''}`}
        role="slider"
        tabIndex={0}
        aria-label={`${part === 'focus' ? 'Focus' : 'Break'} minutes`}
        aria-valuemin={min}
        aria-valuemax={max}
        aria-valuenow={current()}
        onKeyDown={onKeyDown}
        onClick={() => setTyped('')}
      >
        {shown}
      </span>
      <button type="button" className="tpv2-editor__step" aria-label={`Increase ${part}`} onClick={() => set(current() + step)}>
        +
      </button>
      <button type="button" className="tpv2-editor__apply" aria-label={`Apply ${part} duration`} onClick={() => onApply(current())}>
        ✓
      </button>
    </div>
  );
}
