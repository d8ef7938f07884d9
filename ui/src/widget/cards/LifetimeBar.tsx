// The 2 px bar at a message's foot that shrinks over its lifetime: a CSS animation started at the
// lifetime used so far and paused while the message is held, so no frame of it goes through React.
// Keyed by the message and its `shownAt`, it starts afresh only when the lifetime resumes. It moves
// in steps of about a pixel, at most five a second: each step repaints the see-through window, and
// a long lifetime need not repaint it every frame.
import { useState } from 'react';

export const BAR_STEPS_MAX = 300;
export const BAR_STEP_MIN_MS = 200;

/** Steps over the lifetime: one per pixel of the 300 px bar, none shorter than 200 ms. */
export const barSteps = (ttlMs: number) => Math.max(1, Math.min(BAR_STEPS_MAX, Math.round(ttlMs / BAR_STEP_MIN_MS)));

export function LifetimeBar({ ttlMs, usedMs, held }: { ttlMs: number; usedMs: number; held: boolean }) {
  // The start point is read once: a later render must not move a running animation.
  const [used] = useState(() => Math.min(ttlMs, Math.max(0, usedMs)));
  if (!(ttlMs > 0)) return null;
  return (
    <div className="widget-message__life" aria-hidden="true" data-held={held ? 'true' : 'false'}>
      <div
        className="widget-message__life-left"
        style={{
          animationDuration: `${ttlMs}ms`,
          animationDelay: `${-used}ms`,
          animationTimingFunction: `steps(${barSteps(ttlMs)}, end)`,
          animationPlayState: held ? 'paused' : 'running',
        }}
      />
    </div>
  );
}
