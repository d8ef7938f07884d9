// The journey's form controls: its button and its labelled text field.
import { inputIdFor } from './kit/ids';
import { useId, type ButtonHTMLAttributes, type InputHTMLAttributes, type ReactNode } from 'react';

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: 'primary' | 'ghost';
  fullWidth?: boolean;
}

export function Button({ variant = 'primary', fullWidth = false, className, type = 'button', children, ...rest }: ButtonProps) {
  const classes = ['ob-button', `ob-button--${variant}`, fullWidth ? 'ob-button--full' : '', className ?? ''].filter(Boolean).join(' ');
  return (
    <button type={type} className={classes} {...rest}>
      {children}
    </button>
  );
}

export interface TextInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'id'> {
  label: string;
  id?: string;
  error?: string | null;
  /** A quiet line under the field, tied to it as its description. */
  hint?: ReactNode;
  /** Sits at the right of the label row (a link such as "Forgot password?"). */
  labelAside?: ReactNode;
  /** Sits inside the field at its right edge (a reveal button). */
  trailing?: ReactNode;
  /** Marks the field invalid while a message about it shows elsewhere (the step's error line). */
  invalid?: boolean;
}

export { inputIdFor };

export function TextInput({ label, id, error, hint, labelAside, trailing, invalid = false, className, ...rest }: TextInputProps) {
  const fieldId = id ?? inputIdFor(label);
  const ownId = useId();
  const errorId = `${ownId}-error`;
  const hintId = `${ownId}-hint`;
  const describedBy = [error ? errorId : '', hint ? hintId : ''].filter(Boolean).join(' ') || undefined;
  return (
    <div className={['ob-field', error || invalid ? 'is-invalid' : '', className ?? ''].filter(Boolean).join(' ')}>
      <div className="ob-field__label-row">
        <label className="ob-field__label" htmlFor={fieldId}>{label}</label>
        {labelAside}
      </div>
      <div className={['ob-field__control', trailing ? 'has-trailing' : ''].filter(Boolean).join(' ')}>
        <input
          {...rest}
          id={fieldId}
          className="input"
          aria-invalid={error || invalid ? true : undefined}
          aria-describedby={describedBy}
        />
        {trailing}
      </div>
      {error ? <p id={errorId} className="ob-field__error">{error}</p> : null}
      {hint ? <p id={hintId} className="ob-field__hint">{hint}</p> : null}
    </div>
  );
}
