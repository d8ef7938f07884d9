// The tracking context's side of the idle-return offer (main window only): feeds each status change
// to the detector, publishes or hides the offer, drops it once it no longer holds, and carries out
// "keep" or "discard".

import { useCallback, useEffect, useRef, useState } from 'react';
import type { TimeEntry } from '../../localDb';
import type { ActivityStatus } from '../activityStatus';
import type { TrackingClock } from '../clock';
import type { MutationName } from '../mutationRunner';
import type { StopOptions, TimeTracker } from '../timeTracker';
import { IDLE_RETURN_KEPT_TEXT, idleReturnDroppedText, idleReturnOfferText } from './coachTexts';
import { messageId, type WidgetPort } from './widgetPort';
import {
  IdleReturnTracker,
  awayLabel,
  idleDiscardRefusal,
  idleDiscardRestarts,
  idleOfferStillValid,
  type IdleMode,
  type IdleReturnOffer,
} from './idleReturnTracker';

const LOG = '[TIME_TRACKING_CONTEXT]';
export const IDLE_DISCARD_KEPT_LOG = 'Idle discard did not run \u2014 away time kept:';
export const IDLE_RESTART_FAILED_LOG = 'Idle discard saved, but tracking could not restart';
export const IDLE_OFFER_NOT_SHOWN_LOG = 'Idle offer not shown on the widget:';
export const IDLE_OFFER_TTL_MS = 300_000;
export const IDLE_NOTICE_TTL_MS = 8_000;
export const IDLE_KEEP_ACTION = 'idle-keep';
export const IDLE_DISCARD_ACTION = 'idle-discard';

export type IdleAnswerSource = 'popup' | 'widget' | 'auto';

export interface IdleReturnInput {
  mirror: boolean;
  activityStatus: ActivityStatus;
  isTracking: boolean;
  currentEntry: TimeEntry | null;
  templateBreakActive: boolean;
  mode: IdleMode;
  resumeAfterIdle: boolean | null | undefined;
  tracker: TimeTracker;
  clock: TrackingClock;
  run<T>(name: MutationName, work: () => Promise<T>): Promise<T | undefined>;
  stop(options: StopOptions): Promise<TimeEntry | null>;
  start(projectId: string | null, templateId: string | null): Promise<TimeEntry>;
  /** Told every notice; the notice itself goes to the widget. */
  notice(text: string): void;
  /** The main window's widget channel; without one the offer shows in the popup only. */
  widget?: WidgetPort;
}

export interface IdleReturnValue {
  idleReturnOffer: IdleReturnOffer | null;
  resolveIdleReturn(offerId: string, choice: 'keep' | 'discard', source?: 'popup' | 'widget'): Promise<void>;
}

export function useIdleReturn(input: IdleReturnInput): IdleReturnValue {
  const detector = useRef(new IdleReturnTracker());
  const [offer, setOfferState] = useState<IdleReturnOffer | null>(null);
  const [hidden, setHidden] = useState(false);
  const offerRef = useRef<IdleReturnOffer | null>(null);
  const latest = useRef(input);
  latest.current = input;

  const resolveRef = useRef<IdleReturnValue['resolveIdleReturn'] | null>(null);

  // The offer's card on the widget carries the offer's id, so it is withdrawn by that id.
  const present = useCallback((target: IdleReturnOffer) => {
    const { widget } = latest.current;
    if (!widget) return;
    widget
      .deliver(
        {
          id: target.id,
          priority: 'idle-return',
          moment: 'idle-return-offer',
          ttlMs: IDLE_OFFER_TTL_MS,
          actions: [
            { id: IDLE_KEEP_ACTION, label: 'Keep' },
            { id: IDLE_DISCARD_ACTION, label: 'Discard' },
          ],
          text: idleReturnOfferText(awayLabel(target.idleSeconds)),
        },
        {
          onAction: (actionId) =>
            void resolveRef.current?.(target.id, actionId === IDLE_DISCARD_ACTION ? 'discard' : 'keep', 'widget'),
        },
      )
      .then((delivery) => {
        if (!delivery.delivered) console.log(LOG, IDLE_OFFER_NOT_SHOWN_LOG, delivery.ack?.disposition ?? 'timeout');
      })
      .catch(() => undefined);
  }, []);

  const setOffer = useCallback(
    (next: IdleReturnOffer | null) => {
      const previous = offerRef.current;
      offerRef.current = next;
      setOfferState(next);
      if (previous && previous.id !== next?.id) latest.current.widget?.cancel(previous.id);
      if (next && next.id !== previous?.id) present(next);
    },
    [present],
  );

  const notice = useCallback((text: string) => {
    const { widget, clock } = latest.current;
    latest.current.notice(text);
    widget
      ?.deliver({ id: messageId('idle-notice', clock.now()), priority: 'idle-return', moment: 'idle-return-offer', actions: [], ttlMs: IDLE_NOTICE_TTL_MS, text })
      .catch(() => undefined);
  }, []);

  const discard = useCallback(async (target: IdleReturnOffer, source: IdleAnswerSource) => {
    const { run, tracker } = latest.current;
    const away = awayLabel(target.idleSeconds);
    let outcome: 'refused' | 'stop-failed' | 'dropped' | 'restart-failed' = 'refused';
    let reason = '';
    const ran = await run('idleDiscard', async () => {
      const entry = tracker.getCurrentEntry();
      const refusal = idleDiscardRefusal(target, {
        isTracking: tracker.isTracking(),
        entryId: entry?.id ?? null,
        entryType: entry?.entry_type ?? null,
        focusBreakActive: tracker.isTemplateBreakActive(),
      });
      if (refusal || !entry) {
        reason = refusal ?? 'not-tracking';
        return true;
      }
      const projectId = entry.project_id ?? null;
      const templateId = entry.template_id ?? null;
      try {
        await latest.current.stop({ discardIdleSeconds: target.idleSeconds, discardIdleSinceMs: target.leftAtMs });
      } catch (error) {
        outcome = 'stop-failed';
        reason = error instanceof Error ? error.message : String(error);
        return true;
      }
      outcome = 'dropped';
      if (idleDiscardRestarts(source, latest.current.resumeAfterIdle)) {
        try {
          await latest.current.start(projectId, templateId);
        } catch {
          outcome = 'restart-failed';
        }
      }
      return true;
    });
    if (!ran) reason = 'mutation in flight';
    if (!ran || outcome === 'refused' || outcome === 'stop-failed') {
      console.log(LOG, IDLE_DISCARD_KEPT_LOG, reason);
      notice(IDLE_RETURN_KEPT_TEXT);
      return;
    }
    if (outcome === 'restart-failed') console.warn(LOG, IDLE_RESTART_FAILED_LOG);
    notice(idleReturnDroppedText(away));
  }, [notice]);

  const { mirror, activityStatus } = input;
  useEffect(() => {
    if (mirror) return;
    const { tracker, clock, mode } = latest.current;
    const entry = tracker.getCurrentEntry();
    const made = detector.current.observe({
      status: activityStatus,
      nowMs: clock.now(),
      idleSeconds: entry?.idle_time ?? 0,
      isTracking: tracker.isTracking(),
      entryId: entry?.id ?? null,
      entryType: entry?.entry_type ?? null,
      focusBreakActive: tracker.isTemplateBreakActive(),
      pendingOffer: offerRef.current,
    });
    if (activityStatus !== 'active') {
      if (offerRef.current) setHidden(true);
      return;
    }
    setHidden(false);
    if (!made) return;
    if (mode === 'ask') setOffer(made);
    else if (mode === 'off') {
      setOffer(null);
      // On the next turn, so the status change that made the offer finishes first.
      clock.setTimeout(() => void discard(made, 'auto'), 0);
    }
  }, [activityStatus, discard, mirror, setOffer]);

  // Drop the offer once it no longer holds, and at its expiry.
  const { isTracking, currentEntry, templateBreakActive } = input;
  const entryId = currentEntry?.id ?? null;
  useEffect(() => {
    if (!offer) return;
    const { clock } = latest.current;
    const valid = () => idleOfferStillValid(offer, { nowMs: clock.now(), isTracking, entryId, focusBreakActive: templateBreakActive });
    if (!valid()) {
      detector.current.forget();
      setOffer(null);
      return;
    }
    const timer = clock.setTimeout(() => {
      if (offerRef.current === offer) setOffer(null);
    }, Math.max(0, offer.expiresAtMs - clock.now()));
    return () => clock.clearTimeout(timer);
  }, [offer, isTracking, entryId, templateBreakActive, setOffer]);

  const resolveIdleReturn = useCallback(
    async (offerId: string, choice: 'keep' | 'discard', source: 'popup' | 'widget' = 'popup') => {
      const pending = offerRef.current;
      if (!pending || pending.id !== offerId) return;
      setOffer(null);
      detector.current.forget();
      if (choice === 'keep') {
        notice(IDLE_RETURN_KEPT_TEXT);
        return;
      }
      await discard(pending, source);
    },
    [discard, notice, setOffer],
  );
  resolveRef.current = resolveIdleReturn;

  return { idleReturnOffer: hidden ? null : offer, resolveIdleReturn };
}
