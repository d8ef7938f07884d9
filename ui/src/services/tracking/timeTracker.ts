// The main window's session clock: holds the one running entry, books every elapsed whole second
// as productive, idle or break, cuts the session into app segments and checkpoints it to the store
// about every 25 s and at stop. The store's entry never loses a counted second: a stop whose final
// save fails keeps the session running, and an entry found open is closed at its checkpointed length.
import type { InputCounters, TimeEntry } from '../localDb';
import { activityStatusAt, DEFAULT_AWAY_AFTER_IDLE_SECONDS, DEFAULT_IDLE_THRESHOLD_SECONDS, type ActivityStatus } from './activityStatus';
import { intensityScore } from './appNames';
import { discardIdle, fitPartsToEnd, isBreakEntry, storedEntryClose } from './booking';
import { sleep, systemClock, withTimeout, type TimerHandle, type TrackingClock } from './clock';
import { AppSegmentRecorder, type SegmentPrivacy } from './segmentRecorder';
import { countTick, kindOfSeconds, MAX_TICK_GAP_MS, type TickState } from './tickCounting';
import { increase, localTrackerStore, type MetricsSnapshot, type TrackerStore } from './trackerStore';

export interface TimeTrackerConfig {
  idleThresholdSeconds: number;
  awayAfterIdleSeconds: number;
  activityCheckIntervalMs: number;
  syncIntervalMinutes: number;
  /** Settings' "Monitor active applications": off means no frontmost reads and no segments. */
  appTrackingAllowed: boolean;
  /** Settings' "Read window titles": off keeps every segment's title empty. */
  windowTitlesAllowed: boolean;
}

// The profile's own default: with a shorter one, a session started before the profile applies
// would book every short pause as idle.
export const DEFAULT_TRACKER_CONFIG: TimeTrackerConfig = {
  idleThresholdSeconds: DEFAULT_IDLE_THRESHOLD_SECONDS,
  awayAfterIdleSeconds: DEFAULT_AWAY_AFTER_IDLE_SECONDS,
  activityCheckIntervalMs: 1000,
  syncIntervalMinutes: 0.4167,
  appTrackingAllowed: false,
  windowTitlesAllowed: false,
};

export const STORE_CALL_LIMIT_MS = 8_000;
export const DELTA_READ_LIMIT_MS = 3_000;
export const STALE_LOCK_MS = 10_000;
export const STOP_LOCK_WAIT_MS = 2_000;
export const STOP_LOCK_POLL_MS = 25;
export const START_CHECKPOINT_DELAY_MS = 1_100;

export const LOG_PREFIX = '[TIME_TRACKER]';

export interface ActivityDelta {
  left_clicks: number;
  right_clicks: number;
  middle_clicks: number;
  total_clicks: number;
  keystrokes: number;
  scroll_count: number;
  mouse_distance: number;
  intensity: number;
}

export const ZERO_DELTA: ActivityDelta = {
  left_clicks: 0,
  right_clicks: 0,
  middle_clicks: 0,
  total_clicks: 0,
  keystrokes: 0,
  scroll_count: 0,
  mouse_distance: 0,
  intensity: 0,
};

export interface StopOptions {
  finalizeAtMs?: number;
  discardIdleSeconds?: number;
  discardIdleSinceMs?: number;
}

export interface ContextSwitchStats {
  raw: number;
  effective: number;
  lastSwitchAt?: string;
  lastSwitchApp: string | null;
}

type StatusCallback = (status: ActivityStatus) => void;
type TimeCallback = (productive: number, idle: number, breakTime: number) => void;
type EntryCallback = (entry: TimeEntry) => void;
type SuspendCallback = (atIso: string) => void;

export interface TimeTrackerOptions {
  clock?: TrackingClock;
  store?: TrackerStore;
  config?: Partial<TimeTrackerConfig>;
}

const errorMessage = (error: unknown) => (error instanceof Error ? error.message : String(error));
const isOpenEntryCollision = (error: unknown) => {
  const text = errorMessage(error).toLowerCase();
  return text.includes('unique') || text.includes('constraint') || text.includes('idx_time_entries_active');
};

export class TimeTracker {
  private config: TimeTrackerConfig;
  private readonly clock: TrackingClock;
  private readonly store: TrackerStore;
  private readonly segments: AppSegmentRecorder;

  private currentEntry: TimeEntry | null = null;
  private lastActivityTime: number;
  private micHeldAtMs = 0;
  private idleStartTime: number | null = null;
  private lastStatus: ActivityStatus = 'away';
  private productiveTimeAccumulated = 0;
  private idleTimeAccumulated = 0;
  private breakTimeAccumulated = 0;
  private sessionStartProductiveTime = 0;
  private sessionStartIdleTime = 0;
  private sessionStartBreakTime = 0;
  private templateBreakActive = false;
  private tick: TickState = { lastTickMs: null, remainderMs: 0 };
  private timeAcceleration = 1;
  private isSyncingEntry = false;
  private syncStartedAtMs = 0;
  private lastCheckpointAtMs = 0;
  private cadenceStopped = true;
  private lastMetricsSnapshot: MetricsSnapshot | null = null;
  private tickTimer: TimerHandle | null = null;
  private startCheckpointTimer: TimerHandle | null = null;
  private flushRunning: Promise<void> | null = null;
  private suspendStopInFlight = false;
  private stopInFlight = false;

  private onActivityChange: StatusCallback | null = null;
  private onTimeUpdate: TimeCallback | null = null;
  private onEntryUpdate: EntryCallback | null = null;
  private onSuspendAutoStop: SuspendCallback | null = null;

  constructor(options: TimeTrackerOptions = {}) {
    this.clock = options.clock ?? systemClock;
    this.store = options.store ?? localTrackerStore;
    this.config = { ...DEFAULT_TRACKER_CONFIG, ...options.config };
    this.lastActivityTime = this.clock.now();
    this.segments = new AppSegmentRecorder({
      clock: this.clock,
      store: this.store,
      runningEntry: () => (this.currentEntry?.is_active ? this.currentEntry : null),
      privacy: (): SegmentPrivacy => ({
        appTrackingAllowed: this.config.appTrackingAllowed,
        windowTitlesAllowed: this.config.windowTitlesAllowed,
      }),
      onEffectiveSwitch: (count) => {
        if (this.currentEntry) this.currentEntry = { ...this.currentEntry, context_switches_count: count };
      },
      log: (message, ...rest) => console.warn(LOG_PREFIX, message, ...rest),
    });
  }

  // ---- callbacks and settings -------------------------------------------------------------

  onActivity(callback: StatusCallback | null): void { this.onActivityChange = callback; }
  onTime(callback: TimeCallback | null): void { this.onTimeUpdate = callback; }
  onEntry(callback: EntryCallback | null): void { this.onEntryUpdate = callback; }
  onSuspendStop(callback: SuspendCallback | null): void { this.onSuspendAutoStop = callback; }
  clearCallbacks(): void {
    this.onActivityChange = null;
    this.onTimeUpdate = null;
    this.onEntryUpdate = null;
    this.onSuspendAutoStop = null;
  }

  updateConfig(partial: Partial<TimeTrackerConfig>): void {
    const away = partial.awayAfterIdleSeconds;
    this.config = { ...this.config, ...partial };
    if ('awayAfterIdleSeconds' in partial && !(typeof away === 'number' && Number.isFinite(away))) {
      this.config.awayAfterIdleSeconds = DEFAULT_AWAY_AFTER_IDLE_SECONDS;
    }
    if (this.tickTimer !== null && partial.activityCheckIntervalMs !== undefined) {
      this.stopTick();
      this.startTick();
    }
  }

  getConfig(): Readonly<TimeTrackerConfig> { return this.config; }

  setTimeAcceleration(factor: number): void {
    this.timeAcceleration = Number.isFinite(factor) ? Math.max(1, factor) : 1;
  }

  // ---- reads ------------------------------------------------------------------------------

  getCurrentEntry(): TimeEntry | null { return this.currentEntry; }
  isTracking(): boolean { return Boolean(this.currentEntry?.is_active); }
  getProductiveTime(): number { return this.productiveTimeAccumulated; }
  getIdleTime(): number { return this.idleTimeAccumulated; }
  getBreakTime(): number { return this.breakTimeAccumulated; }
  getIdleAnchorMs(): number { return Math.max(this.lastActivityTime, this.micHeldAtMs); }
  getMicHeldAtMs(): number { return this.micHeldAtMs; }
  getIdleBoundarySeconds(): number { return this.config.idleThresholdSeconds; }
  isTemplateBreakActive(): boolean { return this.templateBreakActive; }
  getIdleStartTime(): number | null { return this.idleStartTime; }
  getContextSwitchStats(): ContextSwitchStats { return this.segments.getContextSwitchStats(); }
  /** The segment recorder, for the tests and the developer pages. */
  getSegments(): AppSegmentRecorder { return this.segments; }

  getActivityStatus(): ActivityStatus {
    return activityStatusAt({
      nowMs: this.clock.now(),
      anchorMs: this.getIdleAnchorMs(),
      hasEntry: this.isTracking(),
      idleThresholdSeconds: this.config.idleThresholdSeconds,
      awayAfterIdleSeconds: this.config.awayAfterIdleSeconds,
    });
  }

  isIdle(): boolean {
    return (this.clock.now() - this.getIdleAnchorMs()) / 1000 >= this.config.idleThresholdSeconds;
  }

  // ---- input ------------------------------------------------------------------------------

  registerActivity(at?: number): void {
    const now = this.clock.now();
    const t = typeof at === 'number' && Number.isFinite(at) && at > 0 ? at : now;
    const wasIdle = this.isIdle();
    this.lastActivityTime = Math.max(this.lastActivityTime, t);
    if (wasIdle && this.isTracking()) {
      this.updateAccumulatedTime();
      this.lastActivityTime = Math.max(this.lastActivityTime, t);
      this.idleStartTime = null;
      this.lastStatus = 'active';
      this.onActivityChange?.('active');
    }
  }

  registerMicHold(at?: number): void {
    if (!this.isTracking()) return;
    const now = this.clock.now();
    const t = typeof at === 'number' && Number.isFinite(at) && at > 0 ? Math.min(at, now) : now;
    this.micHeldAtMs = Math.max(this.micHeldAtMs, t);
  }

  // ---- day totals -------------------------------------------------------------------------

  initializeDailyTime(productive = 0, idle = 0, breakTime = 0): void {
    const whole = (v: number) => (Number.isFinite(v) ? Math.max(0, Math.floor(v)) : 0);
    this.productiveTimeAccumulated = whole(productive);
    this.idleTimeAccumulated = whole(idle);
    this.breakTimeAccumulated = whole(breakTime);
    this.emitTime();
  }

  resetDailyTime(): void {
    this.productiveTimeAccumulated = 0;
    this.idleTimeAccumulated = 0;
    this.breakTimeAccumulated = 0;
    this.emitTime();
  }

  private emitTime(): void {
    this.onTimeUpdate?.(this.productiveTimeAccumulated, this.idleTimeAccumulated, this.breakTimeAccumulated);
  }

  // ---- the tick ---------------------------------------------------------------------------

  private startTick(): void {
    this.stopTick();
    // The tick keeps its second with main hidden, where a page's own timers are stretched.
    this.tickTimer = this.tickTimers().setInterval(() => this.checkActivity(), this.config.activityCheckIntervalMs);
  }

  private tickTimers() {
    return this.clock.steady ?? this.clock;
  }

  private stopTick(): void {
    if (this.tickTimer !== null) this.tickTimers().clearInterval(this.tickTimer);
    this.tickTimer = null;
  }

  private clearStartCheckpoint(): void {
    if (this.startCheckpointTimer !== null) this.clock.clearTimeout(this.startCheckpointTimer);
    this.startCheckpointTimer = null;
  }

  private armStartCheckpoint(): void {
    this.clearStartCheckpoint();
    this.startCheckpointTimer = this.clock.setTimeout(() => {
      this.startCheckpointTimer = null;
      if (!this.isTracking()) return;
      this.lastCheckpointAtMs = this.clock.now();
      void this.syncCurrentEntry();
    }, START_CHECKPOINT_DELAY_MS);
  }

  /** One tick: status changes, counting, the segment flush and the checkpoint cadence. */
  checkActivity(): void {
    // A stop in progress owns the session's last seconds and segments.
    if (!this.isTracking() || this.stopInFlight) return;
    const now = this.clock.now();
    if (this.tick.lastTickMs !== null && now - this.tick.lastTickMs > MAX_TICK_GAP_MS) {
      this.updateAccumulatedTime();
      return;
    }
    const s = this.getActivityStatus();
    const p = this.lastStatus;
    if (s === 'idle' && p === 'active') {
      this.idleStartTime = now;
      this.onActivityChange?.('idle');
    } else if (s === 'away' && p !== 'away') {
      if (this.idleStartTime === null) this.idleStartTime = now;
      this.onActivityChange?.('away');
    } else if (s === 'active' && p !== 'active') {
      this.idleStartTime = null;
      this.onActivityChange?.('active');
    }
    this.lastStatus = s;
    this.updateAccumulatedTime();
    if (!this.isTracking()) return;
    this.startFlush(false);
    this.maybeCheckpoint();
  }

  private startFlush(force: boolean): Promise<void> {
    const run = this.segments.flushAppSegment(force);
    this.flushRunning = run;
    void run.finally(() => {
      if (this.flushRunning === run) this.flushRunning = null;
    });
    return run;
  }

  private updateAccumulatedTime(): void {
    const entry = this.currentEntry;
    if (!entry?.is_active) return;
    const now = this.clock.now();
    const outcome = countTick(this.tick, now, this.timeAcceleration);
    this.tick = outcome.state;
    if (outcome.kind === 'first') return;
    if (outcome.kind === 'gap') {
      this.triggerSuspendAutoStop(outcome.previousTickMs);
      return;
    }
    const n = outcome.seconds;
    if (n <= 0) return;
    const kind = kindOfSeconds(isBreakEntry(entry) || this.templateBreakActive, this.getActivityStatus());
    if (kind === 'break') this.breakTimeAccumulated += n;
    else if (kind === 'productive') this.productiveTimeAccumulated += n;
    else this.idleTimeAccumulated += n;
    this.segments.queueAppTick(n, kind);
    const part = (total: number, start: number) => Math.max(0, Math.floor(total - start));
    this.currentEntry = {
      ...entry,
      last_activity_at: new Date(this.lastActivityTime || now).toISOString(),
      productive_time: part(this.productiveTimeAccumulated, this.sessionStartProductiveTime),
      idle_time: part(this.idleTimeAccumulated, this.sessionStartIdleTime),
      break_time: part(this.breakTimeAccumulated, this.sessionStartBreakTime),
      updated_at: new Date(now).toISOString(),
    };
    this.emitTime();
    this.onEntryUpdate?.(this.currentEntry);
  }

  private sessionParts() {
    const entry = this.currentEntry!;
    return { productive: entry.productive_time, idle: entry.idle_time, break: entry.break_time };
  }

  // ---- checkpoints ------------------------------------------------------------------------

  private maybeCheckpoint(): void {
    if (this.cadenceStopped) return;
    const interval = this.config.syncIntervalMinutes * 60 * 1000;
    if (!(Number.isFinite(interval) && interval > 0)) return;
    const now = this.clock.now();
    if (this.lastCheckpointAtMs === 0 || now - this.lastCheckpointAtMs >= interval) {
      this.lastCheckpointAtMs = now;
      void this.syncCurrentEntry();
    }
  }

  async readActivityDelta(): Promise<ActivityDelta> {
    if (!this.isTracking()) return { ...ZERO_DELTA };
    let snapshot: MetricsSnapshot | null;
    try {
      snapshot = await this.store.getActivityMetrics();
    } catch {
      snapshot = null;
    }
    if (!snapshot) return { ...ZERO_DELTA };
    const previous = this.lastMetricsSnapshot;
    this.lastMetricsSnapshot = snapshot;
    if (!previous) return { ...ZERO_DELTA };
    const d = (key: string) => increase(snapshot, previous, key);
    const delta = {
      left_clicks: d('left_clicks'),
      right_clicks: d('right_clicks'),
      middle_clicks: d('middle_clicks'),
      total_clicks: d('mouse_clicks'),
      keystrokes: d('keystrokes'),
      scroll_count: d('scroll_events'),
      mouse_distance: d('mouse_distance_px'),
      intensity: 0,
    };
    delta.intensity = intensityScore({
      clicks: delta.total_clicks,
      keys: delta.keystrokes,
      scrolls: delta.scroll_count,
      distance: delta.mouse_distance,
    });
    return delta;
  }

  private async deltaWithinLimit(): Promise<InputCounters | undefined> {
    try {
      return await withTimeout(this.clock, this.readActivityDelta(), DELTA_READ_LIMIT_MS, 'readActivityDelta');
    } catch (error) {
      console.warn(LOG_PREFIX, 'Input counters unavailable for this save:', errorMessage(error));
      return undefined;
    }
  }

  async syncCurrentEntry(): Promise<void> {
    if (!this.currentEntry) return;
    const now = this.clock.now();
    if (this.isSyncingEntry) {
      if (now - this.syncStartedAtMs < STALE_LOCK_MS) return;
      console.warn(LOG_PREFIX, 'Clearing stale checkpoint lock');
      this.isSyncingEntry = false;
    }
    this.isSyncingEntry = true;
    this.syncStartedAtMs = now;
    try {
      this.updateAccumulatedTime();
      // A gap just closed the session; its stop does the saving.
      if (!this.isTracking() || this.suspendStopInFlight) return;
      const entry = this.currentEntry!;
      const fitted = fitPartsToEnd(this.sessionParts(), entry.start_time, this.clock.now(), isBreakEntry(entry));
      const counters = await this.deltaWithinLimit();
      const effective = this.segments.contextSwitchesEffectiveCount;
      await withTimeout(
        this.clock,
        this.store.checkpointTracking(
          entry.id,
          {
            productive_time: fitted.productive,
            idle_time: fitted.idle,
            break_time: fitted.break,
            duration: fitted.duration,
            context_switches_count: effective,
            last_activity_at: entry.last_activity_at,
            is_active: true,
          },
          counters,
        ),
        STORE_CALL_LIMIT_MS,
        'checkpointTracking',
      );
      if (this.currentEntry && this.currentEntry.id === entry.id && this.currentEntry.is_active) {
        this.currentEntry = {
          ...this.currentEntry,
          productive_time: fitted.productive,
          idle_time: fitted.idle,
          break_time: fitted.break,
          duration: fitted.duration,
          context_switches_count: effective,
        };
      }
    } catch (error) {
      console.warn(LOG_PREFIX, 'Checkpoint failed:', errorMessage(error));
    } finally {
      this.isSyncingEntry = false;
    }
  }

  // ---- start ------------------------------------------------------------------------------

  private async closeStoredEntry(entry: TimeEntry, label: string): Promise<TimeEntry> {
    const close = storedEntryClose(entry);
    await withTimeout(this.clock, this.store.checkpointTracking(entry.id, close), STORE_CALL_LIMIT_MS, label);
    return {
      ...entry,
      end_time: close.end_time,
      duration: close.duration,
      productive_time: close.productive_time,
      idle_time: close.idle_time,
      break_time: close.break_time,
      is_active: false,
    };
  }

  /** Closes an entry the store holds open, by its checkpointed length (launch, stop and start use it). */
  finalizeStoredEntry(entry: TimeEntry, label = 'finalize orphan active entry'): Promise<TimeEntry> {
    return this.closeStoredEntry(entry, label);
  }

  async startTracking(projectId?: string | null, entryType = 'work', templateId?: string | null): Promise<TimeEntry> {
    if (this.currentEntry?.is_active) {
      console.log(LOG_PREFIX, 'Already tracking. Stop current entry first.');
      return this.currentEntry;
    }
    const now = this.clock.now();
    this.lastActivityTime = now;
    this.micHeldAtMs = 0;
    this.idleStartTime = null;
    this.tick = { lastTickMs: now, remainderMs: 0 };
    this.lastStatus = 'active';
    this.lastMetricsSnapshot = null;
    this.isSyncingEntry = false;
    this.segments.resetAppTrackingState();
    this.stopTick();
    this.clearStartCheckpoint();
    this.cadenceStopped = true;

    const startIso = new Date(now).toISOString();
    const request = { project_id: projectId || null, entry_type: entryType || 'work', start_time: startIso, template_id: templateId || null };
    let created: TimeEntry;
    try {
      created = await this.store.createTimeEntry(request);
    } catch (error) {
      if (!isOpenEntryCollision(error)) {
        this.logStartFailure(error);
        throw error;
      }
      console.warn(LOG_PREFIX, 'Detected existing open entry; attempting safe finalize before retrying start.');
      try {
        const open = await this.store.getActiveTimeEntry();
        if (open) await this.closeStoredEntry(open, 'finalize previous open entry');
      } catch (finalizeError) {
        console.warn(LOG_PREFIX, 'Could not finalize the previous open entry:', errorMessage(finalizeError));
      }
      try {
        created = await this.store.createTimeEntry(request);
      } catch (retryError) {
        this.logStartFailure(retryError);
        throw retryError;
      }
    }

    this.currentEntry = {
      ...created,
      is_active: true,
      last_activity_at: created.start_time || startIso,
      productive_time: 0,
      idle_time: 0,
      break_time: 0,
      context_switches_count: 0,
      ...(templateId ? { template_id: templateId } : {}),
    };
    this.sessionStartProductiveTime = this.productiveTimeAccumulated;
    this.sessionStartIdleTime = this.idleTimeAccumulated;
    this.sessionStartBreakTime = this.breakTimeAccumulated;
    this.templateBreakActive = false;
    this.lastCheckpointAtMs = 0;
    this.cadenceStopped = false;
    this.startTick();
    this.armStartCheckpoint();
    this.onEntryUpdate?.(this.currentEntry);
    void this.openFirstSegment();
    return this.currentEntry;
  }

  private logStartFailure(error: unknown): void {
    const e = (error ?? {}) as { code?: unknown; details?: unknown; hint?: unknown };
    console.error(LOG_PREFIX, 'Failed to start tracking:', { message: errorMessage(error), code: e.code, details: e.details, hint: e.hint });
  }

  private async openFirstSegment(): Promise<void> {
    try {
      await this.store.startActivityMetrics();
      const first = await this.store.getActivityMetrics();
      if (this.isTracking() && first && !this.lastMetricsSnapshot) this.lastMetricsSnapshot = first;
    } catch (error) {
      console.warn(LOG_PREFIX, 'Activity metrics unavailable:', errorMessage(error));
    }
    try {
      await this.startFlush(true);
    } catch (error) {
      console.warn(LOG_PREFIX, 'First app segment failed:', errorMessage(error));
    }
  }

  async startBreak(projectId?: string | null, templateId?: string | null): Promise<TimeEntry> {
    return this.startTracking(projectId, 'break', templateId);
  }

  // ---- stop -------------------------------------------------------------------------------

  private triggerSuspendAutoStop(atMs: number): void {
    if (this.suspendStopInFlight || this.stopInFlight || !this.isTracking()) return;
    this.suspendStopInFlight = true;
    const atIso = new Date(atMs).toISOString();
    console.log(LOG_PREFIX, 'Session closed after a suspend, as of', atIso);
    this.stopTracking({ finalizeAtMs: atMs })
      .then(() => this.onSuspendAutoStop?.(atIso))
      .catch((error: unknown) => console.warn(LOG_PREFIX, 'Closing after a suspend failed:', errorMessage(error)))
      .finally(() => {
        this.suspendStopInFlight = false;
      });
  }

  async stopTracking(options: StopOptions = {}): Promise<TimeEntry | null> {
    if (!this.currentEntry) {
      const open = await this.store.getActiveTimeEntry();
      if (!open) {
        console.log(LOG_PREFIX, 'No active entry to stop (memory + DB).');
        return null;
      }
      const closed = await this.closeStoredEntry(open, 'finalize orphan active entry');
      this.onEntryUpdate?.(closed);
      return closed;
    }

    if (this.stopInFlight) return null;
    this.stopInFlight = true;
    try {
      return await this.stopRunning(options);
    } finally {
      this.stopInFlight = false;
    }
  }

  private async stopRunning(options: StopOptions): Promise<TimeEntry | null> {
    const finalizeAtMs = options.finalizeAtMs;
    const endMs = finalizeAtMs ?? this.clock.now();
    this.cadenceStopped = true;
    this.lastCheckpointAtMs = 0;
    this.clearStartCheckpoint();
    const waitUntil = this.clock.now() + STOP_LOCK_WAIT_MS;
    while (this.isSyncingEntry && this.clock.now() < waitUntil) await sleep(this.clock, STOP_LOCK_POLL_MS);
    this.isSyncingEntry = true;
    this.syncStartedAtMs = this.clock.now();
    this.updateAccumulatedTime();

    const entry = this.currentEntry!;
    const breakEntry = isBreakEntry(entry);
    const fitted = fitPartsToEnd(this.sessionParts(), entry.start_time, endMs, breakEntry);
    const { parts, discarded, endIso } = discardIdle(
      fitted,
      entry.start_time,
      endMs,
      options.discardIdleSeconds,
      breakEntry,
      finalizeAtMs !== undefined,
    );
    const counters = await this.deltaWithinLimit();

    try {
      if (this.flushRunning) await this.flushRunning;
      await this.startFlush(false);
      if (discarded > 0) this.segments.trimUnpersistedAppIdle(discarded, options.discardIdleSinceMs);
      await this.segments.finalizeCurrentAppSegment(true);
    } catch (error) {
      console.warn(LOG_PREFIX, 'App segments at stop failed:', errorMessage(error));
    }

    const effective = this.segments.contextSwitchesEffectiveCount;
    try {
      await withTimeout(
        this.clock,
        this.store.checkpointTracking(
          entry.id,
          {
            end_time: endIso,
            duration: parts.duration,
            productive_time: parts.productive,
            idle_time: parts.idle,
            break_time: parts.break,
            is_active: false,
            context_switches_count: effective,
          },
          counters,
        ),
        STORE_CALL_LIMIT_MS,
        'final checkpointTracking',
      );
    } catch (error) {
      // The session keeps running: its seconds stay in memory and the cadence saves them again.
      console.error(LOG_PREFIX, 'Final save failed; tracking continues:', errorMessage(error));
      this.isSyncingEntry = false;
      this.cadenceStopped = false;
      this.armStartCheckpoint();
      throw error;
    }

    const closed: TimeEntry = {
      ...this.currentEntry!,
      end_time: endIso,
      duration: parts.duration,
      productive_time: parts.productive,
      idle_time: parts.idle,
      break_time: parts.break,
      context_switches_count: effective,
      is_active: false,
    };
    this.currentEntry = closed;
    this.micHeldAtMs = 0;
    if (discarded > 0) {
      this.idleTimeAccumulated = Math.max(0, this.idleTimeAccumulated - discarded);
      this.emitTime();
    }
    this.stopTick();
    this.isSyncingEntry = false;
    this.tick = { lastTickMs: null, remainderMs: 0 };
    void this.store.stopActivityMetrics().catch(() => undefined);
    this.onEntryUpdate?.(closed);
    this.templateBreakActive = false;
    this.currentEntry = null;
    this.segments.resetAppTrackingState();
    return closed;
  }

  // ---- focus breaks and resets ------------------------------------------------------------

  setTemplateBreakActive(active: boolean): void {
    if (!this.isTracking()) {
      this.templateBreakActive = false;
      return;
    }
    if (isBreakEntry(this.currentEntry) || this.templateBreakActive === active) return;
    this.updateAccumulatedTime();
    this.templateBreakActive = active;
    this.tick = { lastTickMs: this.clock.now(), remainderMs: 0 };
  }

  resetRuntimeState(reason = 'profile switch'): void {
    console.log(LOG_PREFIX, 'Resetting runtime state:', reason);
    this.stopTick();
    this.clearStartCheckpoint();
    this.cadenceStopped = true;
    this.currentEntry = null;
    this.micHeldAtMs = 0;
    this.isSyncingEntry = false;
    this.lastMetricsSnapshot = null;
    this.lastCheckpointAtMs = 0;
    this.sessionStartProductiveTime = this.productiveTimeAccumulated;
    this.sessionStartIdleTime = this.idleTimeAccumulated;
    this.sessionStartBreakTime = this.breakTimeAccumulated;
    this.templateBreakActive = false;
    this.tick = { lastTickMs: null, remainderMs: 0 };
    this.lastStatus = 'away';
    this.idleStartTime = null;
    this.segments.resetAppTrackingState();
  }
}

let shared: TimeTracker | null = null;

/** The window's one clock, made on first use with the default configuration. */
export function getTimeTracker(): TimeTracker {
  shared ??= new TimeTracker();
  return shared;
}
