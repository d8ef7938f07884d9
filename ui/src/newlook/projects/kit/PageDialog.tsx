// The projects pages' modal dialog: opens on mount, plays its closing animation once and then
// calls onClose once, however many close requests arrive; focus goes back where it was.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent, type MouseEvent, type ReactNode } from 'react';
import { Icon } from '../../../components/Icon';
import { prefersReducedMotion } from '../../../onboarding/useReducedMotion';
import { closeModal, returnFocus, showModal } from '../../shell/modal';

export const DIALOG_CLOSE_MS = 190;

export interface PageDialogProps {
  eyebrow?: ReactNode;
  title: ReactNode;
  children?: ReactNode;
  footerNote?: ReactNode;
  /** Footer buttons; they get the dialog's close function. */
  actions?: (close: () => void) => ReactNode;
  size?: 'small' | 'medium';
  danger?: boolean;
  onClose: () => void;
  /** Enter in a text field runs it. */
  onSubmit?: (close: () => void) => void;
  className?: string;
}

const NOT_SUBMITTING = new Set(['checkbox', 'radio', 'button', 'submit', 'reset', 'file', 'color', 'range']);

export function PageDialog({ eyebrow, title, children, footerNote, actions, size = 'small', danger = false, onClose, onSubmit, className }: PageDialogProps) {
  const ref = useRef<HTMLDialogElement>(null);
  const [closing, setClosing] = useState(false);
  const closingRef = useRef(false);
  const latestClose = useRef(onClose);
  latestClose.current = onClose;
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    const before = document.activeElement;
    const dialog = ref.current;
    showModal(dialog);
    return () => {
      if (timer.current) clearTimeout(timer.current);
      closeModal(dialog);
      returnFocus(before);
    };
  }, []);

  const close = useCallback(() => {
    if (closingRef.current) return;
    closingRef.current = true;
    setClosing(true);
    const done = () => {
      timer.current = null;
      latestClose.current();
    };
    if (prefersReducedMotion()) done();
    else timer.current = setTimeout(done, DIALOG_CLOSE_MS);
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      close();
      return;
    }
    if (event.key !== 'Enter' || !onSubmit || event.defaultPrevented) return;
    const target = event.target as HTMLElement;
    if (!(target instanceof HTMLInputElement) || NOT_SUBMITTING.has(target.type)) return;
    event.preventDefault();
    onSubmit(close);
  };

  const onClick = (event: MouseEvent<HTMLDialogElement>) => {
    // A click on the backdrop lands on the dialog element itself, outside its box.
    if (event.target !== ref.current) return;
    const box = ref.current.getBoundingClientRect();
    const inside = event.clientX >= box.left && event.clientX <= box.right && event.clientY >= box.top && event.clientY <= box.bottom;
    if (!inside || (box.width === 0 && box.height === 0)) close();
  };

  const classes = ['pp-dialog', `is-${size}`, danger && 'is-danger', closing && 'is-closing', className].filter(Boolean).join(' ');
  return (
    <dialog
      ref={ref}
      className={classes}
      aria-labelledby="pp-dialog-title"
      onKeyDown={onKeyDown}
      onClick={onClick}
      onCancel={(event) => {
        event.preventDefault();
        close();
      }}
    >
      <div className="pp-dialog-frame">
        <header className="pp-dialog-head">
          <div>
            {eyebrow && <p className="pp-eyebrow">{eyebrow}</p>}
            <h2 id="pp-dialog-title">{title}</h2>
          </div>
          <button type="button" className="pp-icon-button" aria-label="Close" title="Close" onClick={close}>
            <Icon name="x" size={18} />
          </button>
        </header>
        <div className="pp-dialog-body">{children}</div>
        {(footerNote || actions) && (
          <footer className="pp-dialog-foot">
            <p className="pp-dialog-note">{footerNote}</p>
            <div className="pp-dialog-actions">{actions?.(close)}</div>
          </footer>
        )}
      </div>
    </dialog>
  );
}
