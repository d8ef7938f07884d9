// The open/close behaviour shared by a trigger and its panel: a press outside closes it without
// moving focus; Escape closes it and gives focus back to the trigger.
import { useCallback, useEffect, useRef, useState } from 'react';

export interface Popover<T extends HTMLElement> {
  open: boolean;
  setOpen: (open: boolean | ((open: boolean) => boolean)) => void;
  close: (refocus?: boolean) => void;
  containerRef: React.RefObject<HTMLDivElement | null>;
  triggerRef: React.RefObject<T | null>;
  panelRef: React.RefObject<HTMLDivElement | null>;
  /** True when the node is inside the control: its container or its (portalled) panel. */
  contains: (node: Node | null) => boolean;
}

export function usePopover<T extends HTMLElement = HTMLButtonElement>(): Popover<T> {
  const [open, setOpen] = useState(false);
  const containerRef = useRef<HTMLDivElement>(null);
  const triggerRef = useRef<T>(null);
  const panelRef = useRef<HTMLDivElement>(null);

  const contains = useCallback(
    (node: Node | null) => Boolean(node && (containerRef.current?.contains(node) || panelRef.current?.contains(node))),
    [],
  );

  const close = useCallback((refocus = true) => {
    setOpen(false);
    // After the panel is gone, so the trigger's focus is not taken back by the closing panel.
    if (refocus) requestAnimationFrame(() => triggerRef.current?.focus());
  }, []);

  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      if (!contains(event.target as Node)) setOpen(false);
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      // Capture phase on the window: a dialog or drawer behind the panel must not close as well.
      event.preventDefault();
      event.stopImmediatePropagation();
      close(true);
    };
    document.addEventListener('pointerdown', onPointerDown, true);
    window.addEventListener('keydown', onKeyDown, true);
    return () => {
      document.removeEventListener('pointerdown', onPointerDown, true);
      window.removeEventListener('keydown', onKeyDown, true);
    };
  }, [open, close, contains]);

  return { open, setOpen, close, containerRef, triggerRef, panelRef, contains };
}
