// When the main window raises the widget, and when it gives up on a silent one.
export const RAISE_SPACING_MS = 5000;
export const SILENCE_MS = 20_000;
export const RECREATE_SPACING_MS = 60_000;

export function widgetShouldRaise(demoted: boolean, lastRaiseAt: number, now: number): boolean {
  return demoted && (lastRaiseAt === 0 || now - lastRaiseAt >= RAISE_SPACING_MS);
}

/** lastAliveAt 0 means no beat since the window was made. */
export function widgetIsSilent(shown: boolean, lastAliveAt: number, createdAt: number, now: number): boolean {
  if (!shown) return false;
  return lastAliveAt === 0 ? now - createdAt > SILENCE_MS : now - lastAliveAt > SILENCE_MS;
}
