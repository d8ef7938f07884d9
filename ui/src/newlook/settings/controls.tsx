// Rows and controls shared by the Settings tabs.
import { useId, type ReactNode } from 'react';
import { stepDown, stepUp, type StepperBounds } from './rules/stepper';

export function Section({ id, title, caption, children }: { id?: string; title: string; caption?: string; children: ReactNode }) {
  return (
    <section className="prefs-section" data-section={id}>
      <h3 className="prefs-section-title">{title}</h3>
      {caption && <p className="prefs-caption">{caption}</p>}
      <div className="prefs-rows">{children}</div>
    </section>
  );
}

export function Row({ label, text, hint, error, children, disabled }: {
  label: string;
  text?: ReactNode;
  hint?: string | null;
  error?: string | null;
  children?: ReactNode;
  disabled?: boolean;
}) {
  return (
    <div className={`prefs-row${disabled ? ' is-disabled' : ''}`}>
      <div className="prefs-row-text">
        <div className="prefs-row-label">{label}</div>
        {text && <div className="prefs-row-hint">{text}</div>}
        {hint && <div className="prefs-row-hint">{hint}</div>}
        {error && <div className="prefs-row-error" role="alert">{error}</div>}
      </div>
      {children && <div className="prefs-row-control">{children}</div>}
    </div>
  );
}

export function Switch({ label, checked, onChange, disabled }: { label: string; checked: boolean; onChange: () => void; disabled?: boolean }) {
  return (
    <button
      type="button"
      role="switch"
      className={`prefs-switch${checked ? ' is-on' : ''}`}
      aria-label={label}
      aria-checked={checked}
      disabled={disabled}
      onClick={onChange}
    >
      <span className="prefs-switch-knob" />
    </button>
  );
}

export function SwitchRow({ label, text, hint, checked, onChange, disabled }: {
  label: string;
  text?: ReactNode;
  hint?: string | null;
  checked: boolean;
  onChange: () => void;
  disabled?: boolean;
}) {
  return (
    <Row label={label} text={text} hint={hint} disabled={disabled}>
      <Switch label={label} checked={checked} onChange={onChange} disabled={disabled} />
    </Row>
  );
}

export interface Choice<T extends string> {
  value: T;
  label: string;
}

export function Segmented<T extends string>({ label, value, choices, onChange, disabled }: {
  label: string;
  value: T;
  choices: readonly Choice<T>[];
  onChange: (value: T) => void;
  disabled?: boolean;
}) {
  return (
    <div className="prefs-segmented" role="radiogroup" aria-label={label}>
      {choices.map((choice) => (
        <button
          key={choice.value}
          type="button"
          role="radio"
          aria-checked={choice.value === value}
          className={choice.value === value ? 'is-active' : undefined}
          disabled={disabled}
          onClick={() => onChange(choice.value)}
        >
          {choice.label}
        </button>
      ))}
    </div>
  );
}

export function Select<T extends string>({ label, value, choices, onChange, disabled }: {
  label: string;
  value: T;
  choices: readonly Choice<T>[];
  onChange: (value: T) => void;
  disabled?: boolean;
}) {
  return (
    <select className="prefs-select" aria-label={label} value={value} disabled={disabled} onChange={(event) => onChange(event.target.value as T)}>
      {choices.map((choice) => (
        <option key={choice.value} value={choice.value}>
          {choice.label}
        </option>
      ))}
    </select>
  );
}

export function Stepper({ name, value, unit, bounds, onChange, disabled }: {
  name: string;
  value: number;
  unit: string;
  bounds: StepperBounds;
  onChange: (value: number) => void;
  disabled?: boolean;
}) {
  const id = useId();
  return (
    <div className="prefs-stepper" aria-labelledby={id}>
      <button
        type="button"
        aria-label={`Decrease ${name}`}
        title="Less"
        disabled={disabled || value <= bounds.min}
        onClick={() => onChange(stepDown(value, bounds))}
      >
        −
      </button>
      <output id={id} aria-live="polite">
        {value}
        {unit}
      </output>
      <button
        type="button"
        aria-label={`Increase ${name}`}
        title="More"
        disabled={disabled || value >= bounds.max}
        onClick={() => onChange(stepUp(value, bounds))}
      >
        +
      </button>
    </div>
  );
}
