// Cuts a running session into per-application stretches and saves each as an app usage row of
// the entry. Stretches under 5 s fold into the one before, so a glance at another window does not
// make a row of its own.
import type { TimeEntry } from '../localDb';
import { intensityScore, normalizeAppName, normalizeWindowTitle } from './appNames';
import type { TrackingClock } from './clock';
import { increase, type MetricsSnapshot, type TrackerStore } from './trackerStore';
import type { SecondKind } from './tickCounting';

export const FOLD_BELOW_SECONDS = 5;
export const EFFECTIVE_SWITCH_MIN_SECONDS = 10;

export interface AppSegmentState {
  appName: string;
  windowTitle: string;
  iconKey?: string;
  startTimeIso: string;
  startMs: number;
  productiveTime: number;
  idleTime: number;
  breakTime: number;
  metricsBaseline?: MetricsSnapshot;
  startedFromSwitch: boolean;
}

export interface PendingTotals {
  productive: number;
  idle: number;
  breakTime: number;
}

/** What the profile allows the recorder to read. Both off until the person turns them on. */
export interface SegmentPrivacy {
  appTrackingAllowed: boolean;
  windowTitlesAllowed: boolean;
}

export interface SegmentHost {
  clock: TrackingClock;
  store: TrackerStore;
  runningEntry(): TimeEntry | null;
  privacy(): SegmentPrivacy;
  /** The effective count changed; the clock writes it into the entry. */
  onEffectiveSwitch(count: number): void;
  log(message: string, ...rest: unknown[]): void;
}

interface Snapshot {
  appName: string;
  windowTitle: string;
  iconKey?: string;
}

const whole = (value: number) => (Number.isFinite(value) ? Math.max(0, Math.floor(value)) : 0);
const total = (s: { productiveTime: number; idleTime: number; breakTime: number }) =>
  whole(s.productiveTime) + whole(s.idleTime) + whole(s.breakTime);

export class AppSegmentRecorder {
  appSegment: AppSegmentState | null = null;
  pendingAppSegment: AppSegmentState | null = null;
  pendingAppTotals: PendingTotals = { productive: 0, idle: 0, breakTime: 0 };
  appFlushInProgress = false;
  readonly appIconCache = new Map<string, string>();
  contextSwitchesRawCount = 0;
  contextSwitchesEffectiveCount = 0;
  lastContextSwitchAtMs = 0;
  lastContextSwitchApp: string | null = null;
  lastEffectiveAppName: string | null = null;

  constructor(private readonly host: SegmentHost) {}

  queueAppTick(seconds: number, kind: SecondKind): void {
    if (!this.host.runningEntry() || !(seconds > 0)) return;
    if (kind === 'productive') this.pendingAppTotals.productive += seconds;
    else if (kind === 'idle') this.pendingAppTotals.idle += seconds;
    else this.pendingAppTotals.breakTime += seconds;
  }

  resetAppTrackingState(): void {
    this.appSegment = null;
    this.pendingAppSegment = null;
    this.pendingAppTotals = { productive: 0, idle: 0, breakTime: 0 };
    this.appFlushInProgress = false;
    this.contextSwitchesRawCount = 0;
    this.contextSwitchesEffectiveCount = 0;
    this.lastContextSwitchAtMs = 0;
    this.lastContextSwitchApp = null;
    this.lastEffectiveAppName = null;
  }

  getContextSwitchStats() {
    return {
      raw: this.contextSwitchesRawCount,
      effective: this.contextSwitchesEffectiveCount,
      lastSwitchAt: this.lastContextSwitchAtMs > 0 ? new Date(this.lastContextSwitchAtMs).toISOString() : undefined,
      lastSwitchApp: this.lastContextSwitchApp,
    };
  }

  private async frontmost(): Promise<Snapshot | null> {
    const privacy = this.host.privacy();
    // Without the person's leave the frontmost window is not even asked for.
    if (!privacy.appTrackingAllowed) return null;
    try {
      const window = await this.host.store.getActiveAppWindow();
      if (!window) return null;
      const appName = normalizeAppName(String(window.app_name ?? '').trim());
      if (!appName) return null;
      const rawTitle = privacy.windowTitlesAllowed ? String(window.window_title ?? '').trim() : '';
      const windowTitle = normalizeWindowTitle(rawTitle, appName);
      const exePath = String(window.exe_path ?? '').trim();
      const cacheKey = exePath || appName;
      let iconKey = this.appIconCache.get(cacheKey);
      if (!iconKey) {
        const answer = await this.host.store.getAppIconKey({ appName, exePath: exePath || null });
        if (answer) {
          iconKey = answer;
          this.appIconCache.set(cacheKey, answer);
        }
      }
      return { appName, windowTitle, iconKey };
    } catch {
      return null;
    }
  }

  private async readMetrics(): Promise<MetricsSnapshot | undefined> {
    try {
      return (await this.host.store.getActivityMetrics()) ?? undefined;
    } catch {
      return undefined;
    }
  }

  async flushAppSegment(force: boolean): Promise<void> {
    if (!this.host.runningEntry() || this.appFlushInProgress) return;
    this.appFlushInProgress = true;
    const startedAt = this.host.clock.now();
    try {
      const snapshot = await this.frontmost();
      if (!snapshot) {
        this.bookPendingTotals();
        return;
      }
      const open = this.appSegment;
      const appChanged = open !== null && open.appName !== snapshot.appName;
      if (appChanged) {
        this.contextSwitchesRawCount += 1;
        this.lastContextSwitchAtMs = startedAt;
        this.lastContextSwitchApp = snapshot.appName;
      }
      if (force || open === null || appChanged || open.windowTitle !== snapshot.windowTitle) {
        if (open) await this.finalizeCurrentAppSegment(false);
        const now = this.host.clock.now();
        const baseline = await this.readMetrics();
        // The session may have stopped while the counters were read.
        if (!this.host.runningEntry()) return;
        this.appSegment = {
          appName: snapshot.appName,
          windowTitle: snapshot.windowTitle,
          iconKey: snapshot.iconKey,
          startTimeIso: new Date(now).toISOString(),
          startMs: now,
          productiveTime: 0,
          idleTime: 0,
          breakTime: 0,
          metricsBaseline: baseline,
          startedFromSwitch: appChanged,
        };
      }
      if (this.appSegment && !this.appSegment.iconKey && snapshot.iconKey) this.appSegment.iconKey = snapshot.iconKey;
      this.bookPendingTotals();
    } catch (error) {
      this.host.log('App segment flush failed', error);
    } finally {
      this.appFlushInProgress = false;
    }
  }

  private bookPendingTotals(): void {
    const open = this.appSegment;
    if (!open) return;
    const p = this.pendingAppTotals;
    if (p.productive > 0 || p.idle > 0 || p.breakTime > 0) {
      open.productiveTime += p.productive;
      open.idleTime += p.idle;
      open.breakTime += p.breakTime;
      this.pendingAppTotals = { productive: 0, idle: 0, breakTime: 0 };
    }
  }

  async finalizeCurrentAppSegment(force: boolean): Promise<void> {
    if (!this.host.runningEntry()) {
      this.appSegment = null;
      this.pendingAppSegment = null;
      return;
    }
    const open = this.appSegment;
    if (!open) {
      if (force) await this.savePending();
      return;
    }
    this.appSegment = null;
    const s = total(open);
    if (s <= 0) {
      if (force) await this.savePending();
      return;
    }
    if (!this.pendingAppSegment) {
      this.pendingAppSegment = open;
      if (force) await this.savePending();
      return;
    }
    if (s < FOLD_BELOW_SECONDS) {
      this.pendingAppSegment.productiveTime += whole(open.productiveTime);
      this.pendingAppSegment.idleTime += whole(open.idleTime);
      this.pendingAppSegment.breakTime += whole(open.breakTime);
      if (force) await this.savePending();
      return;
    }
    await this.savePending();
    this.pendingAppSegment = open;
    if (force) await this.savePending();
  }

  private async savePending(): Promise<void> {
    const pending = this.pendingAppSegment;
    this.pendingAppSegment = null;
    if (pending) await this.persistAppSegment(pending);
  }

  async persistAppSegment(segment: AppSegmentState): Promise<void> {
    const entry = this.host.runningEntry();
    if (!entry) return;
    const productive = whole(segment.productiveTime);
    const idle = whole(segment.idleTime);
    const brk = whole(segment.breakTime);
    const n = productive + idle + brk;
    if (n <= 0) return;
    if (n >= EFFECTIVE_SWITCH_MIN_SECONDS) {
      if (this.lastEffectiveAppName === null) this.lastEffectiveAppName = segment.appName;
      else if (this.lastEffectiveAppName !== segment.appName) {
        this.contextSwitchesEffectiveCount += 1;
        this.lastEffectiveAppName = segment.appName;
        this.host.onEffectiveSwitch(this.contextSwitchesEffectiveCount);
      }
    }
    let score = 0;
    if (segment.metricsBaseline) {
      const now = await this.readMetrics();
      if (now) {
        score = intensityScore({
          clicks: increase(now, segment.metricsBaseline, 'mouse_clicks'),
          keys: increase(now, segment.metricsBaseline, 'keystrokes'),
          scrolls: increase(now, segment.metricsBaseline, 'scroll_events'),
          distance: increase(now, segment.metricsBaseline, 'mouse_distance_px'),
        });
      }
    }
    try {
      await this.host.store.insertAppEntry({
        time_entry_id: entry.id,
        project_id: entry.project_id ?? null,
        app_name: segment.appName,
        window_title: segment.windowTitle || null,
        icon_key: segment.iconKey ?? null,
        start_time: segment.startTimeIso,
        end_time: new Date(segment.startMs + n * 1000).toISOString(),
        duration: n,
        productive_time: productive,
        idle_time: idle,
        break_time: brk,
        ...(score > 0 ? { avg_intensity: score, peak_intensity: score } : {}),
      });
    } catch (error) {
      this.host.log('Failed to persist app segment', error);
    }
  }

  /** Takes discarded idle seconds off what is not saved yet, newest place first. */
  trimUnpersistedAppIdle(seconds: number, sinceMs?: number): void {
    let k = whole(seconds);
    const qualifies = (segment: AppSegmentState | null): segment is AppSegmentState =>
      segment !== null && (sinceMs === undefined || segment.startMs <= sinceMs);
    const openQualifies = qualifies(this.appSegment);
    if (k > 0 && (sinceMs === undefined || openQualifies)) {
      const take = Math.min(k, this.pendingAppTotals.idle);
      this.pendingAppTotals.idle -= take;
      k -= take;
    }
    if (k > 0 && openQualifies && this.appSegment) {
      const take = Math.min(k, whole(this.appSegment.idleTime));
      this.appSegment.idleTime -= take;
      k -= take;
    }
    if (k > 0 && qualifies(this.pendingAppSegment)) {
      const take = Math.min(k, whole(this.pendingAppSegment.idleTime));
      this.pendingAppSegment.idleTime -= take;
      k -= take;
    }
  }
}
