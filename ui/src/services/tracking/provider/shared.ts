// The provider's constants, types and pure helpers, as its module exports them.
import type { ReactNode } from 'react';
import type { Project, TimeEntry } from '../../localDb';
import type { FocusSessionInfo } from '../../debug/DebugProvider';
import type { ActivityStatus } from '../activityStatus';
import type { TrackingClock } from '../clock';
import type { RecentActivityEvent } from '../liveSnapshot';
import type { TimeTracker } from '../timeTracker';
import type { TrackingDeps } from '../trackingDeps';
import { idleModeOf, type IdleReturnOffer } from '../automations/idleReturnTracker';
import type { WidgetPort } from '../automations/widgetPort';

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

/** Milliseconds from `nowMs` to the live tick after the next whole second from the anchor. */
export function nextLiveTickDelay(anchorMs: number, nowMs: number): number {
  const elapsed = nowMs - anchorMs;
  const seconds = Math.max(1, Math.floor((elapsed - LIVE_TICK_LATE_MS) / 1000) + 1);
  // A clock set back waits one second, not until the anchor comes round again.
  return Math.min(1000 + LIVE_TICK_LATE_MS, Math.max(0, anchorMs + seconds * 1000 + LIVE_TICK_LATE_MS - nowMs));
}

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
