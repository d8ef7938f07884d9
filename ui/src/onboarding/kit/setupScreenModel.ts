// What the set-up screen says and shows at a moment: its title, the status line and the bar.

export interface SetupInfo {
  kind: 'new' | 'returning';
  name?: string | null;
}
export interface RestoreInfo {
  progress?: number | null;
  detail?: string | null;
}

export const SETUP_TIMES = {
  candleLitAfterMs: 450,
  secondLineAfterMs: 1300,
  slowAfterMs: 15000,
  stalledAfterMs: 45000,
  minimumShownMs: 2600,
} as const;

export const SETUP_TEXT = {
  stalled: 'This is taking too long. Check your connection, then try again.',
  slow: 'This is taking longer than usual. Still working on it.',
  new: ['Making your space', 'Lighting your candle'],
  returning: ['Bringing back your hours', 'Opening your day'],
  retry: 'Try again',
} as const;

export function setupTitle(setup: SetupInfo): { title: string; emphasis: string } {
  if (setup.kind === 'new') return { title: 'Setting up', emphasis: 'Zendaro.' };
  const name = (setup.name ?? '').trim();
  return name ? { title: 'Welcome back,', emphasis: `${name}.` } : { title: 'Welcome', emphasis: 'back.' };
}

/** Stalled only without a restore (a restore reports its own progress) and with a way to retry. */
export function isSetupStalled(elapsedMs: number, restore: RestoreInfo | null, canRetry: boolean): boolean {
  return !restore && canRetry && elapsedMs >= SETUP_TIMES.stalledAfterMs;
}

export function setupStatusLine(setup: SetupInfo, elapsedMs: number, restore: RestoreInfo | null, canRetry: boolean): string {
  if (isSetupStalled(elapsedMs, restore, canRetry)) return SETUP_TEXT.stalled;
  const detail = restore?.detail?.trim();
  if (detail) return detail;
  if (elapsedMs >= SETUP_TIMES.slowAfterMs) return SETUP_TEXT.slow;
  const lines = SETUP_TEXT[setup.kind];
  return elapsedMs >= SETUP_TIMES.secondLineAfterMs ? lines[1] : lines[0];
}

/** The bar after a restore report: a measured share (0..100) or null for "working". `last` is what it showed. */
export function nextSetupProgress(last: number | null, restore: RestoreInfo | null): number | null {
  if (!restore) return last === null ? null : 100;
  const progress = restore.progress;
  if (typeof progress === 'number' && Number.isFinite(progress)) return Math.min(100, Math.max(0, progress));
  return last;
}
