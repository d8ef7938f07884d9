// The tracking context every screen reads and acts through. In the main window it drives the
// session clock; in the dashboard and the widget it only mirrors the main window, from its
// once-a-second snapshot and, when those stop, from the store.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { currentView, subscribeWith } from '../../platform';
import { todayKey } from '../dateKeys';
import type { Project, TimeEntry } from '../localDb';
import { useDebugControls, type FocusSessionInfo } from '../debug/DebugProvider';
import { normalizeIdleThreshold, statusFromWholeSeconds, type ActivityStatus } from './activityStatus';
import { isBreakEntry, isPlausibleDay, sumClosedEntries, type DayTotals } from './booking';
import { systemClock, type TrackingClock } from './clock';
import { liveTotalsAt, rebaseLiveBaseline, type LiveBaseline, type LiveState } from './liveBaseline';
import { liveEntryFromSnapshot, readLiveSnapshot, type RecentActivityEvent } from './liveSnapshot';
import { createMutationRunner, type MutationName } from './mutationRunner';
import { getTimeTracker, type TimeTracker } from './timeTracker';
import { pageIsHidden } from './steadyTimers';
import { readTotalsCache, totalsCacheText, writeTotalsCache } from './totalsCache';
import { defaultTrackingDeps, type TrackingDeps } from './trackingDeps';
import { idleModeOf, type IdleReturnOffer } from './automations/idleReturnTracker';
import { useIdleReturn } from './automations/useIdleReturn';
import type { WidgetPort } from './automations/widgetPort';

export const LOG = '[TIME_TRACKING_CONTEXT]';
export const NOT_READY_TEXT = 'Tracking is not ready: no active local profile.';
export const OUTSIDE_PROVIDER_TEXT = 'useTimeTracking must be used within a TimeTrackingProvider';
export const SUSPEND_NOTICE_TITLE = 'Tracking stopped';

export const DEFAULT_DAILY_GOAL_HOURS = 8;
/** How late after a whole second of the live figures the live tick renders it, when nothing else did. */
export const LIVE_TICK_LATE_MS = 250;
export const MIRROR_STORE_POLL_MS = 2_000;
export const MAIN_STORE_POLL_MS = 3_000;
export const SNAPSHOT_FRESH_MS = 3_000;
export const DAY_CHECK_MS = 30_000;
export const TOTALS_CACHE_GAP_MS = 2_000;
export const MIC_HOLD_DISPLAY_GAP_MS = 900;
export const MIC_HOLD_WINDOW_MS = 7_000;
export const RECENT_EVENTS_LIMIT = 50;

/** The profile fields tracking reads; absent ones take the documented defaults. */
export interface TrackingProfile {
  id: string;
  auth_user_id?: string | null;
  idle_threshold_minutes?: number | null;
  daily_goal_hours?: number | null;
  default_template_id?: string | null;
  app_tracking_allowed?: boolean | null;
  screen_monitoring_allowed?: boolean | null;
  prompt_discard_idle?: boolean | null;
  auto_pause_on_idle?: boolean | null;
  resume_after_idle?: boolean | null;
  widget_coach_enabled?: boolean | null;
  notifications_enabled?: boolean | null;
}

export type IdleReturnMode = 'ask' | 'off' | 'keep';
export type TrackingSource = 'tray' | 'shortcut' | 'widget' | 'dashboard' | 'auto' | 'popup' | string;

/**
 * Where later pieces plug in: the voice push before each monitor start, the auto-start engine's
 * notices, the desktop notice after a suspend (logged when no slot takes it), the reminder sender.
 */
export interface TrackingAutomations {
  beforeMonitorStart?: () => Promise<void>;
  onIdleBoundary?: (seconds: number) => void;
  onManualStart?: (entry: TimeEntry, source?: TrackingSource) => void;
  onManualStop?: (entry: TimeEntry | null) => void;
  onSuspendClose?: (atIso: string) => void;
  /** The context re-read its local data: the auto-start rules are re-read with it. */
  onLocalDataRefresh?: () => void;
  showNotice?: (notice: { title: string; body: string; type: 'info' }) => void;
  sendRuleNotification?: (notification: unknown) => Promise<unknown>;
  /** The widget channel the idle-return offer and its notices go through. */
  widget?: WidgetPort;
}

export interface ManualAdjustments {
  productive: number;
  idle: number;
  break: number;
}

export interface TimeTrackingValue {
  isTracking: boolean;
  activityStatus: ActivityStatus;
  currentEntry: TimeEntry | null;
  templateBreakActive: boolean;
  activeTemplateId: string | null;
  projects: Project[];
  activeProject: Project | null;
  productiveTime: number;
  idleTime: number;
  breakTime: number;
  totalTime: number;
  liveProductiveSeconds: number;
  liveIdleSeconds: number;
  liveBreakSeconds: number;
  liveTotalSeconds: number;
  liveSessionSeconds: number;
  sessionDuration: number;
  liveLastTickMs: number;
  productivityPercentage: number;
  dailyGoalHours: number;
  idleThresholdSeconds: number;
  totalsDay: string;
  lastActivityTime: number;
  idleAnchorTime: number;
  micHoldActive: boolean;
  idleCountdown: number;
  recentActivityEvents: RecentActivityEvent[];
  contextSwitchesRaw: number;
  contextSwitchesEffective: number;
  lastContextSwitchAt?: string;
  lastContextSwitchApp?: string;
  focusSessionInfo: FocusSessionInfo | null;
  /** Published while the person is back; hidden while they are away again. */
  idleReturnOffer: IdleReturnOffer | null;
  idleReturnMode: IdleReturnMode;
  resolveIdleReturn: (offerId: string, choice: 'keep' | 'discard', source?: 'popup' | 'widget') => Promise<void>;
  sendRuleNotification: (notification: unknown) => Promise<unknown>;

  startTracking(projectId?: string | null, templateId?: string | null, source?: TrackingSource): Promise<TimeEntry | undefined>;
  stopTracking(): Promise<TimeEntry | null | undefined>;
  startBreak(projectId?: string | null, templateId?: string | null): Promise<TimeEntry | undefined>;
  /** A break request while work runs: closes the work entry and opens a break on its project and template. */
  switchToBreak(): Promise<TimeEntry | undefined>;
  /** "Resume" on a break entry: closes it and starts work on the selected project. */
  resumeFromBreak(): Promise<TimeEntry | undefined>;
  setActiveProject(project: Project | null): Promise<void>;
  syncActiveProject(project: Project | null): void;
  addProject(project: Project): void;
  refreshProjects(): Promise<Project[]>;
  refreshLocalTrackingData(): Promise<void>;
  isTrackingMutationInFlight(): boolean;
  setTemplateBreakActive(active: boolean): void;
  setActiveTemplateId(templateId: string | null): void;
  registerActivity(): void;
  dispatchFocusSessionAction(type: string, extra?: Record<string, unknown>): boolean;
  setDailyGoalHours(hours: number): void;
  setIdleThreshold(seconds: number): void;
  addManualTime(time: Partial<ManualAdjustments>): void;
  resetManualAdjustments(): void;
  /** Mirror windows: takes over one "tracking:live-snapshot". */
  applyLiveSnapshot(payload: unknown): void;
  isMirror: boolean;
}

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

const ZERO_TOTALS: DayTotals = { productive: 0, idle: 0, breakTime: 0 };
const ZERO_MANUAL: ManualAdjustments = { productive: 0, idle: 0, break: 0 };
const whole = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? Math.max(0, Math.floor(v)) : 0);
const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** Milliseconds from `nowMs` to the live tick after the next whole second from the anchor. */
export function nextLiveTickDelay(anchorMs: number, nowMs: number): number {
  const elapsed = nowMs - anchorMs;
  const seconds = Math.max(1, Math.floor((elapsed - LIVE_TICK_LATE_MS) / 1000) + 1);
  // A clock set back waits one second, not until the anchor comes round again.
  return Math.min(1000 + LIVE_TICK_LATE_MS, Math.max(0, anchorMs + seconds * 1000 + LIVE_TICK_LATE_MS - nowMs));
}

interface ContextSwitches {
  raw: number;
  effective: number;
  at?: string;
  app?: string;
}

const sameTotals = (a: DayTotals, b: DayTotals) => a.productive === b.productive && a.idle === b.idle && a.breakTime === b.breakTime;
/** Keeps the state it has when the next value says the same, so an unchanged update renders nothing. */
const keepSameTotals = (next: DayTotals) => (shown: DayTotals) => (sameTotals(shown, next) ? shown : next);
const keepSameJson = <T,>(next: T) => (shown: T) => (JSON.stringify(shown) === JSON.stringify(next) ? shown : next);

export function isMirrorView(view: string): boolean {
  return view === 'dashboard' || view === 'mini';
}

export function idleReturnModeOf(profile: TrackingProfile | null | undefined): IdleReturnMode {
  return idleModeOf(profile);
}

/** The notice's body after the clock closed a session at the last tick before a sleep. */
export function suspendNoticeBody(atIso: string): string {
  const at = Date.parse(atIso);
  const when = Number.isFinite(at)
    ? `at ${new Date(at).toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' })}`
    : 'when your computer went to sleep';
  return `Your computer went to sleep \u2014 the session was saved ${when}. Sleep time was not counted.`;
}

export interface TimeTrackingProviderProps {
  children: ReactNode;
  view?: string;
  profile?: TrackingProfile | null;
  /** Writes profile fields (the last chosen template). */
  updateProfile?: (profileId: string, changes: Partial<TrackingProfile>) => Promise<unknown>;
  tracker?: TimeTracker;
  clock?: TrackingClock;
  deps?: Partial<TrackingDeps>;
  automations?: TrackingAutomations;
}

export function TimeTrackingProvider({
  children,
  view = currentView(),
  profile = null,
  updateProfile,
  tracker: givenTracker,
  clock = systemClock,
  deps: givenDeps,
  automations = {},
}: TimeTrackingProviderProps) {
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

  // ---- projects ---------------------------------------------------------------------------

  const selectFrom = useCallback((list: Project[]) => {
    setActiveProjectState((selected) => {
      const fresh = selected ? list.find((p) => p.id === selected.id && p.status === 'active') : undefined;
      if (fresh) return fresh;
      return list.find((p) => p.status === 'active') ?? list[0] ?? null;
    });
  }, []);

  const refreshProjects = useCallback(async (): Promise<Project[]> => {
    try {
      const list = await deps.getProjects();
      if (list.length === 0) {
        setProjects([]);
        setActiveProjectState(null);
        return [];
      }
      setProjects(list);
      selectFrom(list);
      return list;
    } catch (error) {
      console.warn(LOG, 'Failed to refresh projects:', errorText(error));
      return [];
    }
  }, [deps, selectFrom]);

  useEffect(() => {
    // A mirror's tracked project comes with main's snapshots and the follower reloads on an id it
    // does not know; the dashboard's pages hold their own cached list. Reloading here too would
    // double every burst of project changes in those windows.
    if (mirror) return undefined;
    return deps.listenDataChanged(() => {
        if (!latest.current.isTracking) {
          void refreshProjects();
          return;
        }
        // While tracking only the copy changes; the selection stays on the tracked project.
        deps
          .getProjects()
          .then((list) => {
            setProjects(list);
            setActiveProjectState((selected) => (selected ? list.find((p) => p.id === selected.id) ?? selected : selected));
          })
          .catch((error: unknown) => console.warn(LOG, 'Failed to refresh projects:', errorText(error)));
      }, ['projects']);
  }, [deps, mirror, refreshProjects]);

  // ---- day totals and the store snapshot --------------------------------------------------

  const readTodayTotals = useCallback(async (): Promise<DayTotals> => {
    const entries = await deps.getTodayTimeEntries();
    const { totals, openCount } = sumClosedEntries(entries);
    if (openCount > 0) console.warn(LOG, `Ignoring ${openCount} open entries in today's totals`);
    return totals;
  }, [deps]);

  const applyBaseline = useCallback(
    async (totals: DayTotals) => {
      const { reconcileTrackerDailyBaseline } = await import('./dailyBaseline');
      reconcileTrackerDailyBaseline(tracker, totals);
    },
    [tracker],
  );

  const refreshSnapshot = useCallback(async () => {
    if (refreshingRef.current) return;
    if (mirror && clock.now() - lastSnapshotAtRef.current < SNAPSHOT_FRESH_MS) return;
    refreshingRef.current = true;
    try {
      const [entries, open] = await Promise.all([deps.getTodayTimeEntries(), mirror ? deps.getActiveTimeEntry() : Promise.resolve(null)]);
      // A live snapshot that came meanwhile is newer than what the store said.
      if (mirror && clock.now() - lastSnapshotAtRef.current < SNAPSHOT_FRESH_MS) return;
      const { totals } = sumClosedEntries(entries);
      if (mirror && open) {
        totals.productive += whole(open.productive_time);
        totals.idle += whole(open.idle_time);
        totals.breakTime += whole(open.break_time);
        const lastAt = Date.parse(open.last_activity_at ?? '');
        const known = Math.max(latest.current.lastActivityTime, Number.isFinite(lastAt) ? lastAt : 0);
        setLastActivityTime(known);
        setActivityStatus(statusFromWholeSeconds(Math.floor((clock.now() - known) / 1000), idleThresholdSeconds));
        setCurrentEntry((previous) => {
          if (previous && previous.id === open.id && previous.is_active) {
            return {
              ...open,
              productive_time: Math.max(previous.productive_time, open.productive_time),
              idle_time: Math.max(previous.idle_time, open.idle_time),
              break_time: Math.max(previous.break_time, open.break_time),
            };
          }
          return open;
        });
        setIsTracking(true);
        setTemplateBreak(false);
        setDayTotals((shown) => ({
          productive: Math.max(shown.productive, totals.productive),
          idle: Math.max(shown.idle, totals.idle),
          breakTime: Math.max(shown.breakTime, totals.breakTime),
        }));
        return;
      }
      if (!mirror && tracker.isTracking()) return;
      // The same bound as at launch: an impossible day shows 0, never a later jump to it.
      const shown = isPlausibleDay(totals) ? totals : { ...ZERO_TOTALS };
      setCurrentEntry(null);
      setIsTracking(false);
      setTemplateBreak(false);
      setActivityStatus('away');
      setMirroredFocus((info) => (info?.isActive ? info : null));
      if (!mirror) await applyBaseline(shown);
      setDayTotals(keepSameTotals(shown));
    } catch (error) {
      console.warn(LOG, 'Failed to refresh tracking snapshot:', errorText(error));
    } finally {
      refreshingRef.current = false;
    }
  }, [applyBaseline, clock, deps, idleThresholdSeconds, mirror, tracker]);

  // ---- clock callbacks --------------------------------------------------------------------

  useEffect(() => {
    tracker.onActivity((status) => {
      console.log(LOG, 'Activity status changed:', status);
      setActivityStatus(status);
    });
    tracker.onTime((productive, idle, breakTime) => setDayTotals(keepSameTotals({ productive, idle, breakTime })));
    tracker.onEntry((entry) => {
      setCurrentEntry(entry);
      setIsTracking(entry.is_active);
      setTemplateBreak(tracker.isTemplateBreakActive());
      readSwitches();
    });
    tracker.onSuspendStop((atIso) => {
      automationsRef.current.onSuspendClose?.(atIso);
      setIsTracking(false);
      setCurrentEntry(null);
      setActivityStatus('away');
      setTemplateBreak(false);
      deps.broadcastDataChanged('time-entries');
      const notice = { title: SUSPEND_NOTICE_TITLE, body: suspendNoticeBody(atIso), type: 'info' as const };
      if (automationsRef.current.showNotice) automationsRef.current.showNotice(notice);
      else console.log(LOG, notice.title, notice.body);
    });
    return () => tracker.clearCallbacks();
  }, [deps, readSwitches, tracker]);

  useEffect(() => {
    tracker.setTimeAcceleration(timerSpeed);
    if (timerSpeed !== 1) console.log(LOG, '\u26a1 Timer speed changed to:', `${timerSpeed}x`);
  }, [timerSpeed, tracker]);

  // ---- settings from the profile ----------------------------------------------------------

  const setIdleThreshold = useCallback(
    (seconds: number) => {
      const value = normalizeIdleThreshold(seconds);
      setIdleThresholdState(value);
      tracker.updateConfig({ idleThresholdSeconds: value });
      if (!mirror) automationsRef.current.onIdleBoundary?.(tracker.getIdleBoundarySeconds());
    },
    [mirror, tracker],
  );

  useEffect(() => {
    if (!profile) return;
    const goal = profile.daily_goal_hours;
    setDailyGoal(typeof goal === 'number' && Number.isFinite(goal) && goal >= 0 ? goal : DEFAULT_DAILY_GOAL_HOURS);
    setIdleThreshold(profile.idle_threshold_minutes ?? Number.NaN);
    const template = profile.default_template_id?.trim();
    if (template) setActiveTemplate(template);
    if (!mirror) {
      tracker.updateConfig({
        appTrackingAllowed: profile.app_tracking_allowed === true,
        windowTitlesAllowed: profile.screen_monitoring_allowed === true,
      });
    }
  }, [mirror, profile, setIdleThreshold, tracker]);

  // ---- launch and profile switch ----------------------------------------------------------

  const profileId = profile?.id ?? null;
  const launchedFor = useRef<string | null>(null);
  // The store snapshot waits for the launch, or it could sum today before a leftover entry is closed.
  const [launchedProfile, setLaunchedProfile] = useState<string | null>(null);
  useEffect(() => {
    if (!profileId || launchedFor.current === profileId) return;
    const previous = launchedFor.current;
    launchedFor.current = profileId;
    let cancelled = false;
    if (previous !== null || tracker.isTracking()) tracker.resetRuntimeState(`profile switch ${previous ?? 'none'} -> ${profileId}`);
    setProjects([]);
    setActiveProjectState(null);
    setCurrentEntry(null);
    setIsTracking(false);
    setTemplateBreak(false);
    setMirroredFocus(null);
    setActivityStatus('away');
    setSwitches({ raw: 0, effective: 0 });
    setManual(ZERO_MANUAL);
    tracker.resetDailyTime();
    const cached = readTotalsCache(todayKey(clock.now()));
    if (cached) tracker.initializeDailyTime(cached.productive, cached.idle, cached.breakTime);
    setDayTotals(cached ?? ZERO_TOTALS);
    void (async () => {
      try {
        if (!mirror) {
          const open = await deps.getActiveTimeEntry();
          // A remount (StrictMode) runs the launch again; only the live run closes anything.
          if (cancelled) return;
          if (open) {
            // A launch never resumes: the entry ends where its last checkpoint left it.
            console.warn(LOG, 'Found lingering active entry on launch, finalizing and keeping tracking OFF:', open.id);
            try {
              await tracker.finalizeStoredEntry(open, 'finalize orphan active entry');
            } catch (error) {
              console.warn(LOG, 'Could not finalize the lingering entry:', errorText(error));
            }
          }
        }
        if (cancelled) return;
        let totals = await readTodayTotals();
        if (!isPlausibleDay(totals)) {
          console.warn(LOG, 'Detected implausible daily totals, resetting to 0 for display:', totals);
          totals = { ...ZERO_TOTALS };
        }
        if (cancelled) return;
        tracker.initializeDailyTime(totals.productive, totals.idle, totals.breakTime);
        setDayTotals(totals);
        setTotalsDay(todayKey(clock.now()));
        await refreshProjects();
      } catch (error) {
        console.warn(LOG, "Failed to load today's data:", errorText(error));
      } finally {
        if (!cancelled) setLaunchedProfile(profileId);
      }
    })();
    return () => {
      cancelled = true;
      launchedFor.current = previous;
    };
  }, [clock, deps, mirror, profileId, readTodayTotals, refreshProjects, tracker]);

  // The store snapshot: the main window only while not tracking; mirrors always, unless fresh snapshots come.
  useEffect(() => {
    if (!profileId || launchedProfile !== profileId) return;
    const run = () => {
      if (!mirror && tracker.isTracking()) return;
      void refreshSnapshot();
    };
    run();
    const timer = clock.setInterval(run, mirror ? MIRROR_STORE_POLL_MS : MAIN_STORE_POLL_MS);
    if (mirror) return () => clock.clearInterval(timer);
    const onVisible = () => {
      if (document.visibilityState === 'visible') run();
    };
    window.addEventListener('focus', run);
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      clock.clearInterval(timer);
      window.removeEventListener('focus', run);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [clock, launchedProfile, mirror, profileId, refreshSnapshot, tracker]);

  // ---- actions ----------------------------------------------------------------------------

  const requireProfile = () => {
    if (!latest.current.profile?.id) throw new Error(NOT_READY_TEXT);
  };

  const takeRunningEntry = useCallback(
    (entry: TimeEntry) => {
      setCurrentEntry(entry);
      setIsTracking(true);
      setTemplateBreak(false);
      setActivityStatus((status) => (isBreakEntry(entry) && status === 'away' ? 'idle' : isBreakEntry(entry) ? status : 'active'));
      const now = clock.now();
      setLastActivityTime(now);
      latest.current.lastActivityTime = now;
    },
    [clock],
  );

  const startCore = useCallback(
    async (projectId: string | null | undefined, templateId: string | null | undefined, entryType: 'work' | 'break') => {
      requireProfile();
      try {
        await applyBaseline(await readTodayTotals());
      } catch (error) {
        console.warn(LOG, 'Could not re-base daily totals before start:', errorText(error));
      }
      const template = templateId ?? latest.current.activeTemplateId;
      const entry = entryType === 'break' ? await tracker.startBreak(projectId, template) : await tracker.startTracking(projectId, 'work', template);
      takeRunningEntry(entry);
      deps.broadcastDataChanged('time-entries');
      return entry;
    },
    [applyBaseline, deps, readTodayTotals, takeRunningEntry, tracker],
  );

  const stopCore = useCallback(
    async (options?: Parameters<TimeTracker['stopTracking']>[0]) => {
      console.log(LOG, 'Stopping tracking');
      const closed = await tracker.stopTracking(options);
      if (closed) setCurrentEntry(closed);
      setIsTracking(false);
      setActivityStatus('away');
      setTemplateBreak(false);
      deps.broadcastDataChanged('time-entries');
      return closed;
    },
    [deps, tracker],
  );

  const run = useCallback(<T,>(name: MutationName, work: () => Promise<T>) => runner.run(name, work), [runner]);

  const startTracking = useCallback(
    async (projectId?: string | null, templateId?: string | null, source?: TrackingSource) => {
      let started: TimeEntry | undefined;
      const result = await run('startTracking', async () => {
        started = await startCore(projectId, templateId, 'work');
        return started;
      });
      if (result && source !== 'auto') automationsRef.current.onManualStart?.(result, source);
      return result;
    },
    [run, startCore],
  );

  const stopTracking = useCallback(async () => {
    let ran = false;
    const result = await run('stopTracking', async () => {
      const closed = await stopCore();
      ran = true;
      return closed;
    });
    if (ran) automationsRef.current.onManualStop?.(result ?? null);
    return result;
  }, [run, stopCore]);

  const startBreak = useCallback(
    (projectId?: string | null, templateId?: string | null) =>
      run('startBreak', async () => {
        requireProfile();
        const running = tracker.isTracking() ? tracker.getCurrentEntry() : null;
        const entry = await tracker.startBreak(projectId, templateId ?? latest.current.activeTemplateId);
        // The clock answered the entry already running: nothing changed, so nothing may claim a break.
        if (running && entry.id === running.id) return entry;
        takeRunningEntry(entry);
        deps.broadcastDataChanged('time-entries');
        return entry;
      }),
    [deps, run, takeRunningEntry, tracker],
  );

  const switchToBreak = useCallback(
    () =>
      run('startBreak', async () => {
        const work = tracker.getCurrentEntry();
        if (!tracker.isTracking() || !work || isBreakEntry(work)) return undefined;
        await stopCore();
        return startCore(work.project_id ?? null, work.template_id ?? latest.current.activeTemplateId, 'break');
      }),
    [run, startCore, stopCore, tracker],
  );

  const resumeFromBreak = useCallback(
    () =>
      run('startTracking', async () => {
        const current = tracker.getCurrentEntry();
        if (!tracker.isTracking() || !isBreakEntry(current)) return undefined;
        await stopCore();
        return startCore(latest.current.activeProject?.id ?? current?.project_id ?? null, null, 'work');
      }),
    [run, startCore, stopCore, tracker],
  );

  const setActiveProject = useCallback(
    async (project: Project | null) => {
      await run('setActiveProject', async () => {
        console.log(LOG, 'Setting active project:', project?.name ?? null);
        const selected = latest.current.activeProject;
        if (tracker.isTracking() && project && project.id !== selected?.id) {
          console.log(LOG, 'Switching projects - stopping current entry and starting new one');
          await stopCore();
          setActiveProjectState(project);
          latest.current.activeProject = project;
          await startCore(project.id, null, 'work');
          return;
        }
        setActiveProjectState(project);
      });
    },
    [run, startCore, stopCore, tracker],
  );

  const syncActiveProject = useCallback((project: Project | null) => {
    setActiveProjectState(project);
    latest.current.activeProject = project;
  }, []);

  const addProject = useCallback((project: Project) => {
    setProjects((list) => (list.some((p) => p.id === project.id) ? list : [...list, project]));
  }, []);

  const refreshLocalTrackingData = useCallback(async () => {
    automationsRef.current.onLocalDataRefresh?.();
    await Promise.all([refreshProjects(), refreshSnapshot()]);
  }, [refreshProjects, refreshSnapshot]);

  const setTemplateBreakActive = useCallback(
    (active: boolean) => {
      tracker.setTemplateBreakActive(active);
      setTemplateBreak(tracker.isTemplateBreakActive());
    },
    [tracker],
  );

  const setActiveTemplateId = useCallback(
    (templateId: string | null) => {
      const id = templateId?.trim() ?? '';
      if (!id || id === latest.current.activeTemplateId) return;
      setActiveTemplate(id);
      latest.current.activeTemplateId = id;
      const current = latest.current.profile;
      if (current && updateProfile && id !== (current.default_template_id ?? '')) {
        updateProfile(current.id, { default_template_id: id }).catch((error: unknown) =>
          console.warn('[TIME_TRACKING] Failed to persist last selected template:', errorText(error)),
        );
      }
    },
    [updateProfile],
  );

  const registerActivity = useCallback(() => {
    const now = clock.now();
    const next = Math.max(latest.current.lastActivityTime, now);
    latest.current.lastActivityTime = next;
    setLastActivityTime(next);
    tracker.registerActivity(next);
  }, [clock, tracker]);

  const dispatchFocusSessionAction = useCallback((type: string, extra: Record<string, unknown> = {}) => {
    const event = new CustomEvent('candle:focus-session-action', { cancelable: true, detail: { type, ...extra } });
    return !window.dispatchEvent(event);
  }, []);

  const setDailyGoalHours = useCallback((hours: number) => {
    setDailyGoal(Number.isFinite(hours) && hours >= 0 ? hours : 0);
  }, []);

  const addManualTime = useCallback((time: Partial<ManualAdjustments>) => {
    setManual((m) => ({
      productive: m.productive + Math.max(0, whole(time.productive)),
      idle: m.idle + Math.max(0, whole(time.idle)),
      break: m.break + Math.max(0, whole(time.break)),
    }));
  }, []);

  const resetManualAdjustments = useCallback(() => setManual(ZERO_MANUAL), []);

  // ---- input (main window, while tracking) ------------------------------------------------

  const monitorChain = useRef<Promise<unknown>>(Promise.resolve());
  useEffect(() => {
    if (mirror || !isTracking) return;
    let gone = false;
    const unlisteners: Array<() => void> = [];
    const chain = (step: () => Promise<unknown>) => {
      monitorChain.current = monitorChain.current.then(step, step);
      return monitorChain.current;
    };
    const fallback = () => {
      const on = (type: 'mousemove' | 'mousedown' | 'keydown', label: string) => {
        const handler = () => {
          const now = clock.now();
          latest.current.lastActivityTime = now;
          setLastActivityTime(now);
          tracker.registerActivity(now);
          pushEvent({ type, timestamp: now, label });
        };
        window.addEventListener(type, handler);
        unlisteners.push(() => window.removeEventListener(type, handler));
      };
      on('mousemove', 'Mouse moved');
      on('mousedown', 'Mouse clicked');
      on('keydown', 'Key pressed');
    };
    void chain(async () => {
      await automationsRef.current.beforeMonitorStart?.().catch(() => undefined);
      if (gone) return;
      try {
        await deps.startActivityMonitoring();
      } catch (error) {
        console.warn(LOG, 'start_activity_monitoring failed:', errorText(error));
        if (!gone) fallback();
        return;
      }
      try {
        const offActivity = await deps.listen('system-activity', (payload) => {
          const at = typeof payload === 'number' ? payload : Number(payload);
          if (!Number.isFinite(at)) return;
          const known = latest.current.lastActivityTime;
          const next = Math.max(known, at);
          if (next > known) {
            latest.current.lastActivityTime = next;
            setLastActivityTime(next);
            tracker.registerActivity(next);
          }
          pushEvent({ type: 'mousemove', timestamp: at, label: 'System activity detected' });
        });
        const offMic = await deps.listen('zendaro:mic-hold', (payload) => {
          const at = typeof payload === 'number' ? payload : Number(payload);
          tracker.registerMicHold(Number.isFinite(at) ? at : undefined);
          const held = tracker.getMicHeldAtMs();
          setMicHeldAt((shown) => (Math.abs(held - shown) < MIC_HOLD_DISPLAY_GAP_MS ? shown : held));
        });
        if (gone) {
          offActivity();
          offMic();
        } else unlisteners.push(offActivity, offMic);
      } catch (error) {
        console.warn(LOG, 'Activity listeners unavailable:', errorText(error));
        if (!gone) fallback();
      }
    });
    return () => {
      gone = true;
      for (const off of unlisteners.splice(0)) off();
      setMicHeldAt(0);
      void chain(() => deps.stopActivityMonitoring().catch(() => undefined));
    };
  }, [clock, deps, isTracking, mirror, pushEvent, tracker]);

  // ---- day change, totals cache, application close ----------------------------------------

  const totalsDayRef = useRef(totalsDay);
  totalsDayRef.current = totalsDay;
  useEffect(() => {
    const timer = clock.setInterval(() => {
      const today = todayKey(clock.now());
      if (totalsDayRef.current === today || tracker.isTracking()) return;
      console.log(LOG, 'New day detected, resetting daily totals');
      tracker.resetDailyTime();
      setDayTotals(ZERO_TOTALS);
      setManual(ZERO_MANUAL);
      setTotalsDay(today);
    }, DAY_CHECK_MS);
    return () => clock.clearInterval(timer);
  }, [clock, tracker]);

  // Only the main window writes the cache: a mirror's own clock holds no totals and would blank it.
  const cacheWrite = useRef({ text: '', atMs: 0 });
  useEffect(() => {
    if (mirror) return;
    const text = totalsCacheText(totalsDay || todayKey(clock.now()), {
      productive: tracker.getProductiveTime(),
      idle: tracker.getIdleTime(),
      breakTime: tracker.getBreakTime(),
    });
    if (text === cacheWrite.current.text) return;
    const write = () => {
      cacheWrite.current = { text, atMs: clock.now() };
      writeTotalsCache(text);
    };
    const wait = TOTALS_CACHE_GAP_MS - (clock.now() - cacheWrite.current.atMs);
    if (wait <= 0) {
      write();
      return;
    }
    // The last change before a pause still lands, once the gap has passed.
    const timer = clock.setTimeout(write, wait);
    return () => clock.clearTimeout(timer);
  }, [clock, dayTotals, mirror, totalsDay, tracker]);

  useEffect(
    () =>
      subscribeWith(
        (handler) => deps.listen('app-closing', handler),
        () => {
          console.log('[APP] Closing detected, saving tracking data...');
          if (!tracker.isTracking()) return;
          tracker
            .stopTracking()
            .then(() => console.log('[APP] Tracking stopped successfully'))
            .catch((error: unknown) => console.error('[APP] Final save at close failed:', errorText(error)));
        },
      ),
    [deps, tracker],
  );

  // ---- mirror take-over -------------------------------------------------------------------

  const applyLiveSnapshot = useCallback(
    (payload: unknown) => {
      if (!mirror) return;
      const snapshot = readLiveSnapshot(payload);
      if (!snapshot) return;
      const now = clock.now();
      lastSnapshotAtRef.current = now;
      const tracking = snapshot.isTracking === true;
      if (tracking && typeof snapshot.projectId === 'string' && snapshot.projectId) {
        const id = snapshot.projectId;
        const selected = latest.current.activeProject;
        if (selected?.id !== id) {
          const found = latest.current.projects.find((p) => p.id === id);
          if (found) setActiveProjectState(found);
          else if (!projectReloadRef.current) {
            projectReloadRef.current = true;
            void deps
              .getProjects()
              .then((list) => {
                setProjects(list);
                const match = list.find((p) => p.id === id);
                if (match) setActiveProjectState(match);
              })
              .catch(() => undefined)
              .finally(() => {
                projectReloadRef.current = false;
              });
          }
        }
      }
      // A snapshot that says what the last one said changes nothing on the screen.
      setDayTotals(keepSameTotals({ productive: whole(snapshot.productiveTime), idle: whole(snapshot.idleTime), breakTime: whole(snapshot.breakTime) }));
      setIsTracking(tracking);
      setActivityStatus(snapshot.activityStatus ?? 'away');
      setMirroredMic(snapshot.micHoldActive === true);
      setMirroredAnchor(typeof snapshot.idleAnchorAt === 'number' && Number.isFinite(snapshot.idleAnchorAt) ? snapshot.idleAnchorAt : 0);
      setTemplateBreak(snapshot.templateBreakActive === true);
      setSwitches(
        keepSameJson<ContextSwitches>({
          raw: whole(snapshot.contextSwitchesRaw),
          effective: whole(snapshot.contextSwitchesEffective),
          at: typeof snapshot.lastContextSwitchAt === 'string' ? snapshot.lastContextSwitchAt : undefined,
          app: typeof snapshot.lastContextSwitchApp === 'string' ? snapshot.lastContextSwitchApp : undefined,
        }),
      );
      setMirroredFocus(keepSameJson(snapshot.focusSessionInfo ?? null));
      if (Array.isArray(snapshot.recentActivityEvents)) setRecentEvents(keepSameJson(snapshot.recentActivityEvents.slice(0, RECENT_EVENTS_LIMIT)));
      if (typeof snapshot.dailyGoalHours === 'number' && Number.isFinite(snapshot.dailyGoalHours)) setDailyGoal(snapshot.dailyGoalHours);
      const lastAt = typeof snapshot.lastActivityAt === 'string' ? Date.parse(snapshot.lastActivityAt) : NaN;
      if (Number.isFinite(lastAt)) setLastActivityTime((known) => Math.max(known, lastAt));
      setCurrentEntry((previous) => (tracking ? liveEntryFromSnapshot(snapshot, previous, now) : null));
    },
    [clock, deps, mirror],
  );

  // ---- live values ------------------------------------------------------------------------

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
