// The dialog's hidden child that lends it the window's tracking context. It re-renders with every
// tick of the context; the dialog only hears of it when something it reads changed.
import { useLayoutEffect, useMemo, useRef } from 'react';
import { sessionStore, useLiveStore } from '../data/liveStores';
import { request } from '../live/uiStore';
import { REQUEST_TOGGLE_EVENT } from '../../app/tracking/requestHandlers';
import { useOptionalTimeTracking, type TimeTrackingValue } from '../../services/tracking/TimeTrackingProvider';
import type { SettingsTracking } from './useSettingsController';

type Lendable = Pick<
  TimeTrackingValue,
  'isMirror' | 'isTracking' | 'stopTracking' | 'setDailyGoalHours' | 'setIdleThreshold' | 'setActiveTemplateId' | 'refreshProjects'
>;

/**
 * Stops the session the context shows. A mirror's own clock never runs, so there the stop is a
 * request to main (the one the dashboard's stop button sends); main's next snapshot tells the outcome.
 */
export async function stopThrough(context: Lendable | null): Promise<void> {
  if (!context) return;
  if (!context.isMirror) {
    await context.stopTracking();
    return;
  }
  if (context.isTracking) await request(REQUEST_TOGGLE_EVENT);
}

export function TrackingLender({ onLend }: { onLend: (tracking: SettingsTracking | null) => void }) {
  const context = useOptionalTimeTracking();
  const latest = useRef(context);
  latest.current = context;
  const technique = useLiveStore(sessionStore, (s) => s.technique);

  const present = context !== null;
  const isTracking = context?.isTracking ?? false;
  const activeTemplateId = context?.activeTemplateId ?? null;
  const projects = context?.projects;
  const projectIds = useMemo(() => projects?.map((p) => p.id), [projects]);

  // The setters reach the clock that counts: in a mirror they set the window's own copy at once,
  // and main follows the profile write the dialog makes beside each call (main re-reads the
  // profile on its broadcast and hands goal and threshold to its clock).
  const lent = useMemo<SettingsTracking | null>(
    () =>
      present
        ? {
            setDailyGoalHours: (hours) => latest.current?.setDailyGoalHours(hours),
            setIdleThreshold: (seconds) => latest.current?.setIdleThreshold(seconds),
            setActiveTemplateId: (id) => latest.current?.setActiveTemplateId(id),
            refreshProjects: () => latest.current?.refreshProjects(),
            stopTracking: () => stopThrough(latest.current),
            activeTemplateId,
            isTracking,
            projectIds,
            liveTechnique: { name: technique.name, label: technique.label },
          }
        : null,
    [present, activeTemplateId, isTracking, projectIds, technique.name, technique.label],
  );

  // A layout effect, so the dialog has the context before its first paint.
  useLayoutEffect(() => onLend(lent), [lent, onLend]);
  return null;
}
