// When the main window raises the widget, and when it gives up on a silent one.
export const RAISE_SPACING_MS = 5000;
export const SILENCE_MS = 20_000;
export const RECREATE_SPACING_MS = 60_000;

export function widgetShouldRaise(demoted: boolean, lastRaiseAt: number, now: number): boolean {
  return demoted && (lastRaiseAt === 0 || now - lastRaiseAt >= RAISE_SPACING_MS);
}

/**
 * All times on a monotonic clock. Silence counts from the last beat or from when the widget was last
 * shown (made, found open, or shown again), whichever is later: a hidden page may beat slowly.
 */
export function widgetIsSilent(shown: boolean, lastAliveAt: number | null, watchSince: number, now: number): boolean {
  if (!shown) return false;
  return now - Math.max(lastAliveAt ?? watchSince, watchSince) > SILENCE_MS;
}
