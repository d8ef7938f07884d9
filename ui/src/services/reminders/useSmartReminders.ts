// Runs the reminder engine in the main window, fed by the tracking context on every change.

import { useEffect, useRef } from 'react';
import { emitTo, invoke, listen } from '../../platform';
import * as db from '../localDb';
import { momentRotation } from '../coach/momentRotation';
import { trackEvent } from '../telemetry';
import { isBreakEntry } from '../tracking/booking';
import type { TimeTrackingValue } from '../tracking/TimeTrackingProvider';
import { systemClock, type TrackingClock } from '../tracking/clock';
import { MAIN_LABEL, mainWidgetChannel, type WidgetChannel } from '../widget/widgetChannel';
import { readWidgetPrefs } from '../widget/widgetPrefs';
import { pageInFront } from './presence';
import type { ReminderKit } from './reminderKit';
import { browserStorage } from './reminderStorage';
import type { ReminderInputs, ReminderProfile } from './rules/ruleHost';
import { SmartReminders, type SmartRemindersDeps } from './smartReminders';

export interface SmartRemindersProps {
  kit: ReminderKit;
  tracking: TimeTrackingValue;
  profile: ReminderProfile | null;
  /** The tracking screen shows with nothing blocking it. */
  ready: boolean;
  inDesktopShell: boolean;
  clock?: TrackingClock;
  channel?: WidgetChannel;
  deps?: Partial<SmartRemindersDeps>;
}

const finiteOrNull = (n: number) => (Number.isFinite(n) ? n : null);

export function reminderInputs(tracking: TimeTrackingValue, profile: ReminderProfile | null, ready: boolean, inDesktopShell: boolean): ReminderInputs {
  const entry = tracking.currentEntry;
  return {
    main: !tracking.isMirror,
    inDesktopShell,
    ready,
    profile,
    isTracking: tracking.isTracking,
    activityStatus: tracking.activityStatus,
    idleAnchorTime: tracking.idleAnchorTime,
    lastActivityTime: tracking.lastActivityTime,
    idleThresholdSeconds: tracking.idleThresholdSeconds,
    entryId: tracking.isTracking ? (entry?.id ?? null) : null,
    onBreak: tracking.templateBreakActive || (tracking.isTracking && isBreakEntry(entry)),
    activeProject: tracking.activeProject ? { id: tracking.activeProject.id, name: tracking.activeProject.name } : null,
    activeTemplateId: tracking.activeTemplateId,
    sessionSeconds: tracking.liveSessionSeconds,
    entryStartMs: tracking.isTracking && entry?.start_time ? finiteOrNull(Date.parse(entry.start_time)) : null,
    projectIds: tracking.projects.map((p) => p.id),
    todaySeconds: tracking.liveTotalSeconds,
    productiveSeconds: tracking.liveProductiveSeconds,
    totalsDay: tracking.totalsDay || null,
    goalSeconds: Math.max(0, Math.round((tracking.dailyGoalHours || 0) * 3600)),
    focus: tracking.focusSessionInfo,
  };
}

function localStore(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export function useSmartReminders({ kit, tracking, profile, ready, inDesktopShell, clock = systemClock, channel, deps }: SmartRemindersProps): void {
  const trackingRef = useRef(tracking);
  trackingRef.current = tracking;
  const depsRef = useRef(deps);
  depsRef.current = deps;
  const engineRef = useRef<SmartReminders | null>(null);
  const main = !tracking.isMirror;

  useEffect(() => {
    if (!main) return undefined;
    const widget = channel ?? mainWidgetChannel();
    const engine = new SmartReminders({
      clock,
      sender: kit.sender,
      rotation: momentRotation,
      storage: browserStorage('local'),
      session: browserStorage('session'),
      popupInFront: pageInFront,
      widgetAvailable: () => widget.isWidgetAvailable(clock.now()),
      momentAllowed: (moment) => {
        const prefs = readWidgetPrefs();
        return prefs.enabled && !prefs.mutedMoments.includes(moment);
      },
      cancelWidget: (id) => widget.cancel(id),
      readLastActivity: () => invoke<number>('get_last_activity_time'),
      readEntries: (start, end) => db.getTimeEntriesRange(start, end),
      dispatchFocusAction: (type, extra) => trackingRef.current.dispatchFocusSessionAction(type, extra),
      startBreak: (projectId, templateId) => trackingRef.current.startBreak(projectId, templateId),
      requestStart: (projectId) =>
        projectId
          ? emitTo(MAIN_LABEL, 'tracking:request-project-switch', { source: 'widget', projectId })
          : emitTo(MAIN_LABEL, 'tracking:request-toggle', { source: 'widget' }),
      track: trackEvent,
      checkInStore: localStore(),
      events: typeof window === 'undefined' ? null : window,
      ...depsRef.current,
    });
    engineRef.current = engine;
    let stopped = false;
    let unlisten: (() => void) | null = null;
    listen('widget:cursor', (payload) => engine.onCursor(payload))
      .then((stop) => (stopped ? stop() : (unlisten = stop)))
      .catch(() => undefined);
    const stopFallback = widget.setWidgetFallbackListener((report) => {
      engine.onOrphanReport(report);
    });
    return () => {
      stopped = true;
      unlisten?.();
      stopFallback();
      engine.dispose();
      if (engineRef.current === engine) engineRef.current = null;
    };
  }, [kit, main, clock, channel]);

  useEffect(() => {
    const inputs = reminderInputs(trackingRef.current, profile, ready, inDesktopShell);
    kit.setContext({ profile, inDesktopShell, isTracking: inputs.isTracking, totalsDate: inputs.totalsDay });
    engineRef.current?.update(inputs);
  });
}
