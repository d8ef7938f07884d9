// Whether the page can be seen. Main keeps its tracking state while closed to the tray, and its
// tick still renders the context each second; a hidden page need not draw any of it.
import { useEffect, useRef, useState, type ReactElement } from 'react';

export function pageIsHidden(): boolean {
  return typeof document !== 'undefined' && document.visibilityState === 'hidden';
}

export function usePageHidden(): boolean {
  const [hidden, setHidden] = useState(pageIsHidden);
  useEffect(() => {
    const onVisibility = () => setHidden(pageIsHidden());
    onVisibility();
    document.addEventListener('visibilitychange', onVisibility);
    return () => document.removeEventListener('visibilitychange', onVisibility);
  }, []);
  return hidden;
}

/**
 * The view as last drawn while the page showed, for as long as it is hidden: React skips a subtree
 * whose element is the one it drew before, so a hidden page's ticks reconcile nothing under it.
 * The hooks above the view keep running; the first render once shown draws the current view.
 */
export function useHeldWhileHidden(view: ReactElement, hidden: boolean): ReactElement {
  const held = useRef<ReactElement | null>(null);
  if (!hidden || held.current === null) held.current = view;
  return held.current;
}
