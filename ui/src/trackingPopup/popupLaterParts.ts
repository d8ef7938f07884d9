// The popup's parts that never show at its first paint (the project menu, the minutes editor, the
// idle-return card, the dial's hint) come in one chunk, fetched right after that paint so a click
// finds them there.
import { lazy } from 'react';

const importParts = () => import('./popupLaterPartsChunk');

export const LaterProjectPicker = lazy(() => importParts().then((m) => ({ default: m.ProjectPicker })));
export const LaterMinutesEditor = lazy(() => importParts().then((m) => ({ default: m.MinutesEditor })));
export const LaterIdleReturnCard = lazy(() => importParts().then((m) => ({ default: m.IdleReturnCard })));
export const LaterDialHint = lazy(() => importParts().then((m) => ({ default: m.DialHint })));

/** Fetches the chunk after the frame being drawn now, or at once where no frame comes (a hidden window). */
export function prefetchLaterParts(): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const fetchParts = () => {
    clearTimeout(fallback);
    cancelAnimationFrame(frame);
    void importParts().catch(() => undefined);
  };
  const frame = requestAnimationFrame(() => (timer = setTimeout(fetchParts, 0)));
  const fallback = setTimeout(fetchParts, 500);
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
    clearTimeout(fallback);
  };
}
