// A tooltip: after 380 ms of hover (not by touch), at once on keyboard focus.
import { cloneElement, useEffect, useId, useRef, useState, type ReactElement } from 'react';
import { Floating } from './Floating';

export const TOOLTIP_DELAY_MS = 380;

interface TriggerProps {
  onPointerEnter?: (event: React.PointerEvent) => void;
  onPointerLeave?: (event: React.PointerEvent) => void;
  onPointerDown?: (event: React.PointerEvent) => void;
  onFocus?: (event: React.FocusEvent) => void;
  onBlur?: (event: React.FocusEvent) => void;
  onKeyDown?: (event: React.KeyboardEvent) => void;
  'aria-describedby'?: string;
}

export function Tooltip({ text, children, sides = ['bottom', 'top'] }: { text: string; children: ReactElement<TriggerProps>; sides?: Array<'bottom' | 'top' | 'left' | 'right'> }) {
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const id = useId();
  const cancel = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
  };
  const hide = () => {
    cancel();
    setAnchor(null);
  };
  useEffect(() => {
    if (!anchor) return;
    window.addEventListener('scroll', hide, true);
    window.addEventListener('resize', hide);
    return () => {
      window.removeEventListener('scroll', hide, true);
      window.removeEventListener('resize', hide);
    };
  }, [anchor]);
  useEffect(() => cancel, []);
  const props = children.props;
  const trigger = cloneElement(children, {
    'aria-describedby': anchor ? id : props['aria-describedby'],
    onPointerEnter: (event: React.PointerEvent) => {
      props.onPointerEnter?.(event);
      if (event.pointerType === 'touch') return;
      const target = event.currentTarget as HTMLElement;
      cancel();
      timer.current = setTimeout(() => setAnchor(target), TOOLTIP_DELAY_MS);
    },
    onPointerLeave: (event: React.PointerEvent) => {
      props.onPointerLeave?.(event);
      hide();
    },
    onPointerDown: (event: React.PointerEvent) => {
      props.onPointerDown?.(event);
      hide();
    },
    onFocus: (event: React.FocusEvent) => {
      props.onFocus?.(event);
      const target = event.currentTarget as HTMLElement;
      if (target.matches(':focus-visible')) setAnchor(target);
    },
    onBlur: (event: React.FocusEvent) => {
      props.onBlur?.(event);
      hide();
    },
    onKeyDown: (event: React.KeyboardEvent) => {
      props.onKeyDown?.(event);
      if (event.key === 'Escape') hide();
    },
  });
  return (
    <>
      {trigger}
      {anchor && (
        <Floating anchor={anchor} variant="tooltip" role="tooltip" id={id} sides={sides} gap={7} align="center" container={anchor.closest('dialog[open]')}>
          {text}
        </Floating>
      )}
    </>
  );
}
