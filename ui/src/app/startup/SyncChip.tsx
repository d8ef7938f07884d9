// The chip over the tracking popup that reports a background restore.
import { useEffect, useState } from 'react';
import { syncChipNextChange, syncChipView, type SyncChipState } from './syncChip';
import type { StartupTimers } from './timers';

/** The view changes at an instant; re-render just after it. */
const RERENDER_AFTER_MS = 16;

export function SyncChip({ state, timers }: { state: SyncChipState; timers: StartupTimers }) {
  const [, setTick] = useState(0);
  const now = timers.now();
  const view = syncChipView(state, now);
  const next = syncChipNextChange(state, now);
  useEffect(() => {
    if (next === null) return;
    const id = timers.setTimeout(() => setTick((n) => n + 1), Math.max(0, next - timers.now()) + RERENDER_AFTER_MS);
    return () => timers.clearTimeout(id);
  }, [next, timers]);
  if (!view) return null;
  const classes = ['sync-chip', view.tone === 'busy' ? 'is-busy' : 'is-done', view.visible ? 'is-visible' : ''].filter(Boolean).join(' ');
  return (
    <div className={classes} role="status" aria-live="polite" aria-hidden={view.visible ? undefined : true}>
      <span className="sync-chip__dot" aria-hidden="true" />
      <span className="sync-chip__label">{view.label}</span>
    </div>
  );
}
