// A control's panel, drawn in a portal next to its trigger and placed by the kit's placement rule
// (below, else above), aligned to the trigger's start or end edge.
import { useLayoutEffect, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { placeFloating, visibleAnchorRect, type Box } from '../kit/placement';

export interface PopoverPanelProps {
  anchor: HTMLElement | null;
  panelRef: React.RefObject<HTMLDivElement | null>;
  align?: 'start' | 'end';
  /** At least as wide as the trigger. */
  fit?: boolean;
  className?: string;
  children: ReactNode;
  role?: string;
  label?: string;
  id?: string;
}

const GAP = 6;

export function PopoverPanel({ anchor, panelRef, align = 'end', fit = true, className = '', children, role, label, id }: PopoverPanelProps) {
  const [placed, setPlaced] = useState<{ x: number; y: number; side: string; minWidth?: number } | null>(null);
  useLayoutEffect(() => {
    const panel = panelRef.current;
    if (!panel || !anchor) return;
    const place = () => {
      const box = visibleAnchorRect(anchor);
      const width = panel.offsetWidth;
      // The rule aligns to the anchor's start; an end-aligned panel is placed against a box of
      // its own width that ends where the trigger ends.
      const aligned: Box = align === 'end' ? { ...box, left: box.right - width } : box;
      const next = placeFloating(aligned, { width, height: panel.offsetHeight }, { width: window.innerWidth, height: window.innerHeight }, {
        sides: ['bottom', 'top'],
        gap: GAP,
        align: 'start',
      });
      const minWidth = fit ? Math.round(box.right - box.left) : undefined;
      setPlaced((held) => (held && held.x === next.x && held.y === next.y && held.side === next.side && held.minWidth === minWidth ? held : { ...next, minWidth }));
    };
    place();
    window.addEventListener('resize', place);
    if (typeof ResizeObserver !== 'function') return () => window.removeEventListener('resize', place);
    const observer = new ResizeObserver(place);
    observer.observe(panel);
    return () => {
      observer.disconnect();
      window.removeEventListener('resize', place);
    };
  }, [anchor, panelRef, align, fit]);
  if (!anchor) return null;
  return createPortal(
    <div
      ref={panelRef}
      id={id}
      role={role}
      aria-label={label}
      className={`nl-popover ${className}`.trim()}
      data-side={placed?.side}
      style={{ position: 'fixed', left: placed?.x ?? 0, top: placed?.y ?? 0, minWidth: placed?.minWidth, visibility: placed ? 'visible' : 'hidden' }}
    >
      {children}
    </div>,
    // Inside an open modal dialog, so the panel shares its top layer.
    anchor.closest('dialog[open]') ?? document.body,
  );
}
