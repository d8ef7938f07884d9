// The tracking context every screen reads and acts through. In the main window it drives the
// session clock; in the dashboard and the widget it only mirrors the main window, from its
// once-a-second snapshot and, when those stop, from the store.
import { createContext, useContext } from 'react';
import { useSettings } from './provider/settings';
import { useDayTotals } from './provider/dayTotals';
import { useActions } from './provider/actions';
import { useProviderCore } from './provider/core';
import { useInput } from './provider/input';
import { useProjects } from './provider/projects';
import { useLiveValues } from './provider/liveValues';
import { useMirrorTakeOver } from './provider/mirrorTakeOver';
import { OUTSIDE_PROVIDER_TEXT, type TimeTrackingValue, idleReturnModeOf, type TimeTrackingProviderProps } from './provider/shared';
import { useLaunch } from './provider/launch';
import { useClockCallbacks } from './provider/clockCallbacks';
import { useDayChange } from './provider/dayChange';

export * from './provider/shared';

const TimeTrackingContext = createContext<TimeTrackingValue | null>(null);

/** For code that also renders without a provider (the dashboard's pieces in their own tests): none there. */
export function useOptionalTimeTracking(): TimeTrackingValue | null {
  return useContext(TimeTrackingContext);
}

export function useTimeTracking(): TimeTrackingValue {
  const value = useContext(TimeTrackingContext);
  if (!value) throw new Error(OUTSIDE_PROVIDER_TEXT);
  return value;
}

export function TimeTrackingProvider({ children, ...props }: TimeTrackingProviderProps) {
  const core = useProviderCore(props);
  const projectsPart = useProjects(core);
  const dayTotalsPart = useDayTotals(core);
  useClockCallbacks(core);
  const settingsPart = useSettings(core);
  const launchPart = useLaunch(core, { ...projectsPart, ...dayTotalsPart, ...settingsPart });
  const actionsPart = useActions(core, { ...projectsPart, ...dayTotalsPart, ...settingsPart, ...launchPart });
  const inputPart = useInput(core);
  const dayChangePart = useDayChange(core);
  const mirrorTakeOverPart = useMirrorTakeOver(core);
  const liveValuesPart = useLiveValues(core, { ...projectsPart, ...dayTotalsPart, ...settingsPart, ...launchPart, ...actionsPart, ...inputPart, ...dayChangePart, ...mirrorTakeOverPart });
  const { profile, mirror, sessionInfo, readSessionInfo, isTracking, activityStatus, currentEntry, templateBreakActive, totalsDay, projects, activeProject, activeTemplateId, idleThresholdSeconds, dailyGoalHours, lastActivityTime, recentActivityEvents, switches, mirroredFocus, runner } = core;
  const { refreshProjects, setIdleThreshold, startTracking, stopTracking, startBreak, switchToBreak, resumeFromBreak, setActiveProject, syncActiveProject, addProject, refreshLocalTrackingData, setTemplateBreakActive, setActiveTemplateId, registerActivity, dispatchFocusSessionAction, setDailyGoalHours, addManualTime, resetManualAdjustments, applyLiveSnapshot, tickAt, live, liveTotal, liveSessionSeconds, idleAnchorTime, micHoldActive, idleCountdown, sendRuleNotification, idleReturnOffer, resolveIdleReturn } = { ...projectsPart, ...dayTotalsPart, ...settingsPart, ...launchPart, ...actionsPart, ...inputPart, ...dayChangePart, ...mirrorTakeOverPart, ...liveValuesPart };

  const value: TimeTrackingValue = {
    isTracking,
    activityStatus,
    currentEntry,
    templateBreakActive,
    activeTemplateId,
    projects,
    activeProject,
    productiveTime: live.productive,
    idleTime: live.idle,
    breakTime: live.break,
    totalTime: liveTotal,
    liveProductiveSeconds: live.productive,
    liveIdleSeconds: live.idle,
    liveBreakSeconds: live.break,
    liveTotalSeconds: liveTotal,
    liveSessionSeconds,
    sessionDuration: liveSessionSeconds,
    liveLastTickMs: tickAt,
    productivityPercentage: liveTotal > 0 ? Math.round((live.productive / liveTotal) * 100) : 0,
    dailyGoalHours,
    idleThresholdSeconds,
    totalsDay,
    lastActivityTime,
    idleAnchorTime,
    micHoldActive,
    idleCountdown,
    recentActivityEvents,
    contextSwitchesRaw: switches.raw,
    contextSwitchesEffective: switches.effective,
    lastContextSwitchAt: switches.at,
    lastContextSwitchApp: switches.app,
    focusSessionInfo: mirror ? mirroredFocus : (readSessionInfo() ?? sessionInfo),
    idleReturnOffer: mirror ? null : idleReturnOffer,
    idleReturnMode: idleReturnModeOf(profile),
    resolveIdleReturn,
    sendRuleNotification,
    startTracking,
    stopTracking,
    startBreak,
    switchToBreak,
    resumeFromBreak,
    setActiveProject,
    syncActiveProject,
    addProject,
    refreshProjects,
    refreshLocalTrackingData,
    isTrackingMutationInFlight: runner.inFlight,
    setTemplateBreakActive,
    setActiveTemplateId,
    registerActivity,
    dispatchFocusSessionAction,
    setDailyGoalHours,
    setIdleThreshold,
    addManualTime,
    resetManualAdjustments,
    applyLiveSnapshot,
    isMirror: mirror,
  };

  return <TimeTrackingContext.Provider value={value}>{children}</TimeTrackingContext.Provider>;
}

