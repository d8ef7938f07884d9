// Answers from coach cards: an answer the card did not offer, or one that no longer fits the
// session, is refused with a reason rather than acted on.

export type CoachActionRefusal = 'not-offered' | 'stale-action' | 'not-tracking' | 'already-on-break';

export interface CoachActionState {
  isTracking: boolean;
  onBreak: boolean;
  /** The focus session's state while one is active, else null. */
  focusState: string | null;
}

export type CoachActionVerdict =
  | { ok: true; run: 'extend-break' | 'start-break' }
  | { ok: false; reason: CoachActionRefusal };

export function coachActionGuard(actionId: string, offered: readonly string[], state: CoachActionState): CoachActionVerdict {
  if (!offered.includes(actionId)) return { ok: false, reason: 'not-offered' };
  if (actionId === 'break-extend') {
    return state.focusState === 'break' || state.focusState === 'break_complete' ? { ok: true, run: 'extend-break' } : { ok: false, reason: 'stale-action' };
  }
  if (actionId === 'idle-start-break') {
    if (!state.isTracking) return { ok: false, reason: 'not-tracking' };
    if (state.onBreak) return { ok: false, reason: 'already-on-break' };
    return { ok: true, run: 'start-break' };
  }
  return { ok: false, reason: 'not-offered' };
}
