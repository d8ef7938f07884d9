// Notices the person coming back after at least five minutes away from a running work session and
// makes the offer to keep or drop that time. Pure: the tracking context feeds it each status change.

import type { ActivityStatus } from '../activityStatus';

export const IDLE_RETURN_MIN_AWAY_SECONDS = 300;
export const IDLE_RETURN_OFFER_LIFE_MS = 300_000;
export const IDLE_RETURN_NOTICE_LIFE_MS = 8_000;

export type IdleMode = 'ask' | 'off' | 'keep';

export interface IdleReturnOffer {
  id: string;
  entryId: string;
  idleSeconds: number;
  baselineIdleSeconds: number;
  leftAtMs: number;
  returnedAtMs: number;
  expiresAtMs: number;
}

export interface IdleStretch {
  entryId: string;
  baselineIdleSeconds: number;
  leftAtMs: number;
}

export interface IdleObservation {
  status: ActivityStatus;
  nowMs: number;
  /** The clock's idle total of the running entry, in seconds. */
  idleSeconds: number;
  isTracking: boolean;
  entryId: string | null;
  entryType: string | null;
  focusBreakActive: boolean;
  pendingOffer: IdleReturnOffer | null;
}

export interface IdleProfileSwitches {
  prompt_discard_idle?: boolean | null;
  auto_pause_on_idle?: boolean | null;
}

export function idleModeOf(profile: IdleProfileSwitches | null | undefined): IdleMode {
  if (profile?.prompt_discard_idle === true) return 'ask';
  return profile?.auto_pause_on_idle === true ? 'off' : 'keep';
}

/** The profile pair the Settings dialog writes for a mode. */
export function idleModeSwitches(mode: IdleMode): Required<{ prompt_discard_idle: boolean; auto_pause_on_idle: boolean }> {
  return { prompt_discard_idle: mode === 'ask', auto_pause_on_idle: mode === 'off' };
}

export function awayLabel(seconds: number): string {
  const minutes = Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds / 60) : 0;
  const h = Math.floor(minutes / 60);
  const r = minutes % 60;
  if (h === 0) return `${r}m`;
  return r === 0 ? `${h}h` : `${h}h ${r}m`;
}

export class IdleReturnTracker {
  private stretch: IdleStretch | null = null;

  get openStretch(): IdleStretch | null {
    return this.stretch;
  }

  forget(): void {
    this.stretch = null;
  }

  /** Answers an offer when a stretch long enough closes on the person's return, else null. */
  observe(input: IdleObservation): IdleReturnOffer | null {
    if (!input.isTracking || !input.entryId) {
      this.stretch = null;
      return null;
    }
    if (this.stretch && this.stretch.entryId !== input.entryId) this.stretch = null;
    if (this.stretch && this.stretch.baselineIdleSeconds > input.idleSeconds) {
      // The counters were reset under the stretch: its start no longer means anything.
      this.stretch = null;
      if (input.status !== 'active') return null;
    }
    if (input.status !== 'active') {
      if (!this.stretch) {
        const pending = input.pendingOffer;
        this.stretch =
          pending && pending.entryId === input.entryId
            ? { entryId: input.entryId, baselineIdleSeconds: pending.baselineIdleSeconds, leftAtMs: pending.leftAtMs }
            : { entryId: input.entryId, baselineIdleSeconds: input.idleSeconds, leftAtMs: input.nowMs };
      }
      return null;
    }
    const stretch = this.stretch;
    if (!stretch) return null;
    this.stretch = null;
    if (input.entryType !== 'work' || input.focusBreakActive) return null;
    const away = Math.floor(Math.max(0, input.idleSeconds - stretch.baselineIdleSeconds));
    if (away < IDLE_RETURN_MIN_AWAY_SECONDS) return null;
    return {
      id: `${input.entryId}:${input.nowMs}`,
      entryId: input.entryId,
      idleSeconds: away,
      baselineIdleSeconds: stretch.baselineIdleSeconds,
      leftAtMs: stretch.leftAtMs,
      returnedAtMs: input.nowMs,
      expiresAtMs: input.nowMs + IDLE_RETURN_OFFER_LIFE_MS,
    };
  }
}

export interface OfferValidityInput {
  nowMs: number;
  isTracking: boolean;
  entryId: string | null;
  focusBreakActive: boolean;
}

export function idleOfferStillValid(offer: IdleReturnOffer, input: OfferValidityInput): boolean {
  return input.nowMs < offer.expiresAtMs && input.isTracking && input.entryId === offer.entryId && !input.focusBreakActive;
}

export type IdleDiscardRefusal = 'not-tracking' | 'other-entry' | 'not-work' | 'focus-break';

/** Whether the running session may still lose the offer's away time. */
export function idleDiscardRefusal(
  offer: IdleReturnOffer,
  input: { isTracking: boolean; entryId: string | null; entryType: string | null; focusBreakActive: boolean },
): IdleDiscardRefusal | null {
  if (!input.isTracking) return 'not-tracking';
  if (input.entryId !== offer.entryId) return 'other-entry';
  if (input.entryType !== 'work') return 'not-work';
  return input.focusBreakActive ? 'focus-break' : null;
}

/** A user's discard restarts only with resume_after_idle (default on); the "off" mode's always does. */
export function idleDiscardRestarts(source: 'auto' | 'popup' | 'widget', resumeAfterIdle: boolean | null | undefined): boolean {
  return source === 'auto' || resumeAfterIdle !== false;
}
