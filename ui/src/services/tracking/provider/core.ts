// The provider's state and the refs its callbacks read it through.
import { useCallback, useMemo, useRef, useState } from 'react';
import { currentView } from '../../../platform';
import { todayKey } from '../../dateKeys';
import type { Project, TimeEntry } from '../../localDb';
import { useDebugControls, type FocusSessionInfo } from '../../debug/DebugProvider';
import type { ActivityStatus } from '../activityStatus';
import type { DayTotals } from '../booking';
import { systemClock } from '../clock';
import type { RecentActivityEvent } from '../liveSnapshot';
import { createMutationRunner } from '../mutationRunner';
import { getTimeTracker } from '../timeTracker';
import { readTotalsCache } from '../totalsCache';
import { defaultTrackingDeps, type TrackingDeps } from '../trackingDeps';
import { ZERO_TOTALS, ZERO_MANUAL, type ContextSwitches, keepSameJson } from './helpers';
import { LOG, DEFAULT_DAILY_GOAL_HOURS, RECENT_EVENTS_LIMIT, type ManualAdjustments, isMirrorView, type TimeTrackingProviderProps } from './shared';

export function useProviderCore({
  view = currentView(),
  profile = null,
  updateProfile,
  tracker: givenTracker,
  clock = systemClock,
  deps: givenDeps,
  automations = {},
}: Omit<TimeTrackingProviderProps, 'children'>) {
  const tracker = useMemo(() => givenTracker ?? getTimeTracker(), [givenTracker]);
  const deps = useMemo<TrackingDeps>(() => ({ ...defaultTrackingDeps, ...givenDeps }), [givenDeps]);
  const mirror = isMirrorView(view);
  const { timerSpeed, sessionInfo, readSessionInfo } = useDebugControls();

  const initialCache = useMemo(() => readTotalsCache(todayKey(clock.now())), [clock]);
  const [isTracking, setIsTracking] = useState(false);
  const [activityStatus, setActivityStatus] = useState<ActivityStatus>('away');
  const [currentEntry, setCurrentEntry] = useState<TimeEntry | null>(null);
  const [templateBreakActive, setTemplateBreak] = useState(false);
  const [dayTotals, setDayTotals] = useState<DayTotals>(initialCache ?? ZERO_TOTALS);
  const [totalsDay, setTotalsDay] = useState(() => todayKey(clock.now()));
  const [manual, setManual] = useState<ManualAdjustments>(ZERO_MANUAL);
  const [projects, setProjects] = useState<Project[]>([]);
  const [activeProject, setActiveProjectState] = useState<Project | null>(null);
  const [activeTemplateId, setActiveTemplate] = useState<string | null>(null);
  const [idleThresholdSeconds, setIdleThresholdState] = useState(120);
  const [dailyGoalHours, setDailyGoal] = useState(DEFAULT_DAILY_GOAL_HOURS);
  const [lastActivityTime, setLastActivityTime] = useState(() => clock.now());
  const [micHeldAt, setMicHeldAt] = useState(0);
  const [mirroredMic, setMirroredMic] = useState(false);
  const [mirroredAnchor, setMirroredAnchor] = useState(0);
  const [recentActivityEvents, setRecentEvents] = useState<RecentActivityEvent[]>([]);
  const [switches, setSwitches] = useState<ContextSwitches>({ raw: 0, effective: 0 });
  const [mirroredFocus, setMirroredFocus] = useState<FocusSessionInfo | null>(null);
  const [liveTickMs, setLiveTickMs] = useState(() => clock.now());

  const runner = useMemo(() => createMutationRunner((line) => console.log(LOG, line)), []);
  const latest = useRef({ isTracking, currentEntry, activeProject, activeTemplateId, projects, profile, lastActivityTime, dayTotals, templateBreakActive });
  latest.current = { isTracking, currentEntry, activeProject, activeTemplateId, projects, profile, lastActivityTime, dayTotals, templateBreakActive };
  const automationsRef = useRef(automations);
  automationsRef.current = automations;
  const lastSnapshotAtRef = useRef(0);
  const refreshingRef = useRef(false);
  const projectReloadRef = useRef(false);

  const pushEvent = useCallback((event: RecentActivityEvent) => {
    setRecentEvents((events) => [event, ...events].slice(0, RECENT_EVENTS_LIMIT));
  }, []);

  const readSwitches = useCallback(() => {
    const stats = tracker.getContextSwitchStats();
    setSwitches(keepSameJson<ContextSwitches>({ raw: stats.raw, effective: stats.effective, at: stats.lastSwitchAt, app: stats.lastSwitchApp ?? undefined }));
  }, [tracker]);

  return { view, profile, updateProfile, givenTracker, clock, givenDeps, automations, tracker, deps, mirror, timerSpeed, sessionInfo, readSessionInfo, initialCache, isTracking, setIsTracking, activityStatus, setActivityStatus, currentEntry, setCurrentEntry, templateBreakActive, setTemplateBreak, dayTotals, setDayTotals, totalsDay, setTotalsDay, manual, setManual, projects, setProjects, activeProject, setActiveProjectState, activeTemplateId, setActiveTemplate, idleThresholdSeconds, setIdleThresholdState, dailyGoalHours, setDailyGoal, lastActivityTime, setLastActivityTime, micHeldAt, setMicHeldAt, mirroredMic, setMirroredMic, mirroredAnchor, setMirroredAnchor, recentActivityEvents, setRecentEvents, switches, setSwitches, mirroredFocus, setMirroredFocus, liveTickMs, setLiveTickMs, runner, latest, automationsRef, lastSnapshotAtRef, refreshingRef, projectReloadRef, pushEvent, readSwitches };
}

export type ProviderCore = ReturnType<typeof useProviderCore>;
