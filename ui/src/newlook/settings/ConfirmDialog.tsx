// A question asked before an action: Cancel (focused) or the action itself. It closes first,
// then runs the action, and hands the focus back to what had it before.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { prefersReducedMotion } from '../../onboarding/useReducedMotion';
import { closeModal, showModal } from '../shell/modal';

export const CONFIRM_CLOSE_MS = 150;

export interface ConfirmRequest {
  title: string;
  body?: string;
  notice?: string;
  confirmLabel: string;
  danger?: boolean;
  onConfirm: () => void;
}

export function ConfirmDialog({ request, onClosed }: { request: ConfirmRequest; onClosed: () => void }) {
  const dialog = useRef<HTMLDialogElement>(null);
  const cancel = useRef<HTMLButtonElement>(null);
  const before = useRef<Element | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const [closing, setClosing] = useState(false);

  useLayoutEffect(() => {
    before.current = document.activeElement;
    showModal(dialog.current);
    cancel.current?.focus();
  }, []);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  const close = (confirmed: boolean) => {
    if (closing) return;
    setClosing(true);
    const finish = () => {
      timer.current = null;
      closeModal(dialog.current);
      const back = before.current;
      if (back instanceof HTMLElement && back.isConnected) back.focus();
      onClosed();
      if (confirmed) request.onConfirm();
    };
    if (prefersReducedMotion()) finish();
    else timer.current = setTimeout(finish, CONFIRM_CLOSE_MS);
  };

  return (
    <dialog
      ref={dialog}
      className={`prefs-confirm${closing ? ' is-closing' : ''}`}
      aria-labelledby="prefs-confirm-title"
      onCancel={(event) => {
        // Escape here closes only this question, never the Settings dialog under it.
        event.preventDefault();
        event.stopPropagation();
        close(false);
      }}
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          event.preventDefault();
          event.stopPropagation();
          close(false);
        }
      }}
      onMouseDown={(event) => {
        event.stopPropagation();
        const rect = event.currentTarget.getBoundingClientRect();
        const outside =
          event.target === event.currentTarget &&
          (event.clientX < rect.left || event.clientX > rect.right || event.clientY < rect.top || event.clientY > rect.bottom);
        if (outside) close(false);
      }}
    >
      <h3 id="prefs-confirm-title">{request.title}</h3>
      {request.body && <p>{request.body}</p>}
      {request.notice && <p className="prefs-caption">{request.notice}</p>}
      <div className="prefs-confirm-actions">
        <button ref={cancel} type="button" className="prefs-button" onClick={() => close(false)}>
          Cancel
        </button>
        <button type="button" className={`prefs-button ${request.danger ? 'is-danger' : 'is-primary'}`} onClick={() => close(true)}>
          {request.confirmLabel}
        </button>
      </div>
    </dialog>
  );
}
