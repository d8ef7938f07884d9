// The popup's parts that never show at its first paint (the project menu, the minutes editor, the
// idle-return card, the dial's hint) come in one chunk, fetched right after that paint so a click
// finds them there.
import { lazy, useState, type ComponentType } from 'react';

type LaterParts = typeof import('./popupLaterPartsChunk');
let loaded: LaterParts | null = null;

/** Loads the chunk once; every later render of a part is then synchronous. */
export function loadLaterParts(): Promise<LaterParts> {
  return import('./popupLaterPartsChunk').then((parts) => (loaded = parts));
}

// A lazy component suspends at its first render even when its chunk is already there; once the
// chunk is loaded the part renders directly, so a prefetched part never shows its placeholder.
function later<P extends object>(pick: (parts: LaterParts) => ComponentType<P>) {
  const Lazy = lazy(() => loadLaterParts().then((parts) => ({ default: pick(parts) }))) as unknown as ComponentType<P>;
  return function LaterPart(props: P) {
    // Chosen once per mount: switching types later would remount the part and drop its state.
    const [Part] = useState(() => (loaded ? pick(loaded) : Lazy));
    return <Part {...props} />;
  };
}

export const LaterProjectPicker = later((parts) => parts.ProjectPicker);
export const LaterMinutesEditor = later((parts) => parts.MinutesEditor);
export const LaterIdleReturnCard = later((parts) => parts.IdleReturnCard);
export const LaterDialHint = later((parts) => parts.DialHint);

/** Fetches the chunk after the frame being drawn now, or after a delay where no frame comes (a hidden window). */
export function prefetchLaterParts(): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const fetchParts = () => {
    clearTimeout(fallback);
    cancelAnimationFrame(frame);
    void loadLaterParts().catch(() => undefined);
  };
  const frame = requestAnimationFrame(() => (timer = setTimeout(fetchParts, 0)));
  const fallback = setTimeout(fetchParts, 500);
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
    clearTimeout(fallback);
  };
}
