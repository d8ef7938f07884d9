// The behaviour every modal dialog of the journey shares: a native modal <dialog>, a short
// closing animation, a focus trap, and focus handed back where it was. A dialog that closes to
// open another one ("hand-off") passes its return target on, so the focus still ends on the
// element that opened the first dialog.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent, type MouseEvent, type RefObject, type SyntheticEvent } from 'react';
import { prefersReducedMotion } from '../useReducedMotion';

const HAND_OFF_WINDOW_MS = 400;

interface HandOff {
  target: HTMLElement;
  until: number;
  taken: boolean;
}

let pendingHandOff: HandOff | null = null;

function takeHandOff(now: number): HandOff | null {
  const handOff = pendingHandOff;
  if (!handOff || handOff.taken || now > handOff.until) return null;
  handOff.taken = true;
  pendingHandOff = null;
  return handOff;
}

const FOCUSABLE = [
  'a[href]',
  'button',
  'input',
  'select',
  'textarea',
  '[tabindex]',
].join(',');

function isDrawn(element: HTMLElement): boolean {
  if (element.hidden) return false;
  // jsdom lays nothing out, so an element without boxes still counts there.
  const style = window.getComputedStyle(element);
  return style.display !== 'none' && style.visibility !== 'hidden';
}

export function focusableIn(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((element) => {
    if ((element as HTMLButtonElement).disabled) return false;
    if (element.tabIndex < 0) return false;
    return isDrawn(element);
  });
}

export interface ModalDialogProps {
  ref: RefObject<HTMLDialogElement | null>;
  onCancel: (event: SyntheticEvent<HTMLDialogElement>) => void;
  onClick: (event: MouseEvent<HTMLDialogElement>) => void;
  onKeyDown: (event: KeyboardEvent<HTMLDialogElement>) => void;
}

export interface ModalDialog {
  leaving: boolean;
  handingOff: boolean;
  /** The dialog opened while another one handed off to it. */
  continued: boolean;
  finish: (action: () => void, handOff?: boolean) => void;
  dialogProps: ModalDialogProps;
}

export function useModalDialog(onClose: () => void, closeDelayMs: number): ModalDialog {
  const ref = useRef<HTMLDialogElement | null>(null);
  const [leaving, setLeaving] = useState(false);
  const [handingOff, setHandingOff] = useState(false);
  const [continued, setContinued] = useState(false);
  const finished = useRef(false);
  const timer = useRef<number | null>(null);
  const returnTarget = useRef<HTMLElement | null>(null);
  const handedOff = useRef<HandOff | null>(null);
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;

  useEffect(() => {
    const dialog = ref.current;
    if (!dialog) return;
    const handOff = takeHandOff(Date.now());
    returnTarget.current = handOff ? handOff.target : (document.activeElement as HTMLElement | null);
    setContinued(handOff !== null);
    try {
      if (!dialog.open) dialog.showModal();
    } catch {
      dialog.setAttribute('open', '');
    }
    return () => {
      if (timer.current !== null) window.clearTimeout(timer.current);
      timer.current = null;
      try {
        if (dialog.open) dialog.close();
      } catch {
        dialog.removeAttribute('open');
      }
      const target = returnTarget.current;
      const ownHandOff = handedOff.current;
      window.requestAnimationFrame(() => {
        // A remount of the same dialog (React's development double run) keeps it open.
        if (dialog.open || !target || !target.isConnected) return;
        // After a hand-off the next dialog owns the target; focus it here only if none took it.
        if (ownHandOff && ownHandOff.taken) return;
        target.focus();
      });
    };
  }, []);

  const finish = useCallback((action: () => void, handOff = false) => {
    if (finished.current) return;
    finished.current = true;
    setLeaving(true);
    if (handOff) setHandingOff(true);
    const delay = prefersReducedMotion() ? 0 : closeDelayMs;
    timer.current = window.setTimeout(() => {
      timer.current = null;
      if (handOff && returnTarget.current) {
        handedOff.current = { target: returnTarget.current, until: Date.now() + HAND_OFF_WINDOW_MS, taken: false };
        pendingHandOff = handedOff.current;
      }
      action();
    }, delay);
  }, [closeDelayMs]);

  const onCancel = useCallback((event: SyntheticEvent<HTMLDialogElement>) => {
    event.preventDefault();
    finish(() => onCloseRef.current());
  }, [finish]);

  const onClick = useCallback((event: MouseEvent<HTMLDialogElement>) => {
    const dialog = ref.current;
    if (!dialog || event.target !== dialog) return;
    const box = dialog.getBoundingClientRect();
    const inside = event.clientX >= box.left && event.clientX <= box.right && event.clientY >= box.top && event.clientY <= box.bottom;
    if (!inside || box.width === 0) finish(() => onCloseRef.current());
  }, [finish]);

  const onKeyDown = useCallback((event: KeyboardEvent<HTMLDialogElement>) => {
    // Nothing pressed inside the dialog may continue the screen behind it.
    event.stopPropagation();
    const dialog = ref.current;
    if (!dialog) return;
    if (event.key === 'Escape') {
      event.preventDefault();
      finish(() => onCloseRef.current());
      return;
    }
    if (event.key !== 'Tab') return;
    const items = focusableIn(dialog);
    if (items.length === 0) {
      event.preventDefault();
      return;
    }
    const active = document.activeElement as HTMLElement | null;
    const index = active ? items.indexOf(active) : -1;
    const outside = !active || active === dialog || !dialog.contains(active);
    if (event.shiftKey) {
      if (outside || index === 0) {
        event.preventDefault();
        items[items.length - 1].focus();
      }
    } else if (outside || index === items.length - 1) {
      event.preventDefault();
      items[0].focus();
    }
  }, [finish]);

  return { leaving, handingOff, continued, finish, dialogProps: { ref, onCancel, onClick, onKeyDown } };
}
