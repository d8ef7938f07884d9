// A floating element drawn next to its anchor: hidden until placed, placed again when its size or
// the anchor changes.
import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { placeFloating, visibleAnchorRect, type PlaceOptions, type Side } from './placement';

export interface FloatingProps extends PlaceOptions {
  anchor: Element | null;
  variant?: string;
  container?: Element | null;
  role?: string;
  id?: string;
  children: ReactNode;
}

export function Floating({ anchor, variant = 'label', container, role, id, children, ...options }: FloatingProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [placed, setPlaced] = useState<{ x: number; y: number; side: Side } | null>(null);
  const sides = options.sides?.join(',');
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element || !anchor) return;
    const place = () => {
      const size = { width: element.offsetWidth, height: element.offsetHeight };
      const next = placeFloating(visibleAnchorRect(anchor), size, { width: window.innerWidth, height: window.innerHeight }, options);
      setPlaced((current) => (current && current.x === next.x && current.y === next.y && current.side === next.side ? current : next));
    };
    place();
    if (typeof ResizeObserver !== 'function') return;
    const observer = new ResizeObserver(place);
    observer.observe(element);
    observer.observe(anchor);
    return () => observer.disconnect();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [anchor, sides, options.gap, options.margin, options.align]);
  return createPortal(
    <div
      ref={ref}
      id={id}
      role={role}
      className={`nl-float nl-float-${variant}`}
      data-side={placed?.side}
      style={{ position: 'fixed', left: placed?.x ?? 0, top: placed?.y ?? 0, visibility: placed ? 'visible' : 'hidden' }}
    >
      {children}
    </div>,
    container ?? document.body,
  );
}
