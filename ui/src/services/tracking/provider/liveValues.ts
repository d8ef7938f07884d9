import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { isBreakEntry } from '../booking';
import { liveTotalsAt, rebaseLiveBaseline, type LiveBaseline, type LiveState } from '../liveBaseline';
import { pageIsHidden } from '../steadyTimers';
import { useIdleReturn } from '../automations/useIdleReturn';
import type { SettingsPart } from './settings';
import type { DayTotalsPart } from './dayTotals';
import type { ActionsPart } from './actions';
import type { ProviderCore } from './core';
import type { InputPart } from './input';
import type { ProjectsPart } from './projects';
import type { MirrorTakeOverPart } from './mirrorTakeOver';
import { LOG, MIC_HOLD_WINDOW_MS, nextLiveTickDelay, idleReturnModeOf } from './shared';
import type { LaunchPart } from './launch';
import type { DayChangePart } from './dayChange';

/** The live values the page shows. */
export function useLiveValues(core: ProviderCore, prev: ProjectsPart & DayTotalsPart & SettingsPart & LaunchPart & ActionsPart & InputPart & DayChangePart & MirrorTakeOverPart) {
  const { profile, clock, automations, tracker, mirror, isTracking, activityStatus, currentEntry, templateBreakActive, dayTotals, manual, idleThresholdSeconds, lastActivityTime, micHeldAt, mirroredMic, mirroredAnchor, liveTickMs, setLiveTickMs, automationsRef } = core;
  const { startCore, stopCore, run } = prev;
  // A hidden page shows nothing: its live tick waits, and showing it again stamps now at once.
  const [pageHidden, setPageHidden] = useState(pageIsHidden);
  useEffect(() => {
    const onVisibility = () => {
      const hidden = pageIsHidden();
      setPageHidden(hidden);
      if (!hidden) setLiveTickMs(clock.now());
    };
    document.addEventListener('visibilitychange', onVisibility);
    return () => document.removeEventListener('visibilitychange', onVisibility);
  }, [clock]);

  const displayed = useMemo(
    () => ({ productive: dayTotals.productive + manual.productive, idle: dayTotals.idle + manual.idle, break: dayTotals.breakTime + manual.break }),
    [dayTotals, manual],
  );
  const liveState: LiveState = {
    displayed,
    entryId: currentEntry?.id ?? null,
    isTracking,
    activityStatus,
    templateBreakActive,
    trackingBreak: isBreakEntry(currentEntry) || templateBreakActive,
  };
  const baselineRef = useRef<LiveBaseline | null>(null);
  const entryType = currentEntry?.entry_type;
  // Re-anchored only when what it anchors changes; the live tick alone never moves it.
  const baseline = useMemo(
    () => rebaseLiveBaseline(baselineRef.current, liveState, clock.now()),
    [displayed, liveState.entryId, entryType, isTracking, activityStatus, templateBreakActive, clock],
  );
  useEffect(() => {
    baselineRef.current = baseline;
  }, [baseline]);

  // The live figures move only on whole seconds from the baseline's anchor, and the clock's own
  // updates (or a mirror's snapshots) re-anchor it about every second: the tick renders only a
  // second that nothing else rendered, shortly after it, instead of rendering four times a second.
  const baselineAtMs = baseline.atMs;
  useEffect(() => {
    if (!isTracking) setLiveTickMs(clock.now());
  }, [clock, isTracking]);
  useEffect(() => {
    if (!isTracking || pageHidden) return;
    const timer = clock.setTimeout(() => setLiveTickMs(clock.now()), nextLiveTickDelay(baselineAtMs, clock.now()));
    return () => clock.clearTimeout(timer);
  }, [baselineAtMs, clock, isTracking, liveTickMs, pageHidden]);

  const tickAt = Math.max(liveTickMs, baseline.atMs);
  const live = currentEntry?.is_active && isTracking ? liveTotalsAt(baseline, tickAt) : { productive: baseline.productive, idle: baseline.idle, break: baseline.break };
  const liveTotal = live.productive + live.idle + live.break;
  const startMs = currentEntry ? Date.parse(currentEntry.start_time) : NaN;
  const liveSessionSeconds = isTracking && Number.isFinite(startMs) ? Math.max(0, Math.floor((tickAt - startMs) / 1000)) : 0;
  const idleAnchorTime = mirror ? Math.max(lastActivityTime, mirroredAnchor) : Math.max(lastActivityTime, micHeldAt);
  const micHoldActive = mirror ? mirroredMic : isTracking && micHeldAt > 0 && tickAt - micHeldAt <= MIC_HOLD_WINDOW_MS;
  const idleCountdown = isTracking ? Math.max(0, idleThresholdSeconds - Math.floor((tickAt - idleAnchorTime) / 1000)) : 0;

  const sendRuleNotification = useCallback(async (notification: unknown) => {
    const send = automationsRef.current.sendRuleNotification;
    if (send) return send(notification);
    console.log(LOG, 'Rule notification (no sender yet):', notification);
    return null;
  }, []);
  const { idleReturnOffer, resolveIdleReturn } = useIdleReturn({
    mirror,
    activityStatus,
    isTracking,
    currentEntry,
    templateBreakActive,
    mode: idleReturnModeOf(profile),
    resumeAfterIdle: profile?.resume_after_idle,
    tracker,
    clock,
    run,
    stop: stopCore,
    start: (projectId, templateId) => startCore(projectId, templateId, 'work'),
    notice: (text) => console.log(LOG, 'Notice:', text),
    widget: automations.widget,
  });

  return { pageHidden, setPageHidden, displayed, liveState, baselineRef, entryType, baseline, baselineAtMs, tickAt, live, liveTotal, startMs, liveSessionSeconds, idleAnchorTime, micHoldActive, idleCountdown, sendRuleNotification, idleReturnOffer, resolveIdleReturn };
}

export type LiveValuesPart = ReturnType<typeof useLiveValues>;
