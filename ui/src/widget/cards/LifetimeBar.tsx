// The 2 px bar at a message's foot that shrinks over its lifetime: a CSS animation started at the
// lifetime used so far and paused while the message is held, so no frame of it goes through React.
// Keyed by the message and its `shownAt`, it starts afresh only when the lifetime resumes.
import { useState } from 'react';

export function LifetimeBar({ ttlMs, usedMs, held }: { ttlMs: number; usedMs: number; held: boolean }) {
  // The start point is read once: a later render must not move a running animation.
  const [used] = useState(() => Math.min(ttlMs, Math.max(0, usedMs)));
  if (!(ttlMs > 0)) return null;
  return (
    <div className="widget-message__life" aria-hidden="true" data-held={held ? 'true' : 'false'}>
      <div
        className="widget-message__life-left"
        style={{ animationDuration: `${ttlMs}ms`, animationDelay: `${-used}ms`, animationPlayState: held ? 'paused' : 'running' }}
      />
    </div>
  );
}
