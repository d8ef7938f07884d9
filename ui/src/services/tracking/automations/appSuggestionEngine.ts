// While a session runs, notices a long stay in an app that has mostly meant another project and
// offers the switch on the widget ("Switch", "Not now", "Mute").

import type { ActivityStatus } from '../activityStatus';
import type { TimerHandle, TrackingClock } from '../clock';
import { AppSuggestionPrefs } from './appSuggestionPrefs';
import { appSuggestText } from './coachTexts';
import { SUGGEST_DWELL_MS, SUGGEST_SAMPLE_SPACING_MS, nextDwellStreak, suggestionAppLabel, suggestionProjectLabel, type DwellStreak } from './dwellStreak';
import { noticesSilenced, type NoticeProfile } from './quietHours';
import {
  SuggestionVerdict,
  currentProjectKey,
  preHistorySkip,
  suggestionAppName,
  type AppProjectAffinity,
} from './suggestionVerdict';
import { messageId, type WidgetPort } from './widgetPort';

export const SUGGEST_TICK_MS = 5_000;
export const SUGGEST_SWITCH_CONFIRM_MS = 10_000;
export const SUGGEST_AFFINITY_LIFE_MS = 600_000;
export const SUGGEST_AFFINITY_CACHE_SIZE = 50;
export const SUGGEST_LOOKBACK_DAYS = 60;
export const SUGGEST_CARD_TTL_MS = 45_000;

export interface SuggestionProject {
  id: string;
  name: string;
  status?: string | null;
}

export interface SuggestionContext {
  enabled: boolean;
  isTracking: boolean;
  userId: string | null;
  activityStatus: ActivityStatus;
  currentEntryId: string | null;
  currentEntryProjectId: string | null;
  activeProjectId: string | null;
  projects: readonly SuggestionProject[];
  profile: NoticeProfile | null;
}

export interface SuggestionActions {
  isTrackingMutationInFlight(): boolean;
  setActiveProject(project: SuggestionProject): Promise<void>;
}

export interface AppSuggestionDeps {
  clock: TrackingClock;
  readFrontmostApp(): Promise<string | null>;
  /** Null when the history cannot be read: then nothing is suggested. */
  readAffinity(query: { appName: string; currentProjectId: string | null; excludeTimeEntryId: string | null; lookbackDays: number }): Promise<AppProjectAffinity | null>;
  widget: WidgetPort;
  suggestionsSwitch(): string;
  prefsFor(userId: string | null): AppSuggestionPrefs;
}

interface Pending {
  id: string;
  appName: string;
  projectId: string;
  fromKey: string | null;
}

export class AppSuggestionEngine {
  private context: SuggestionContext | null = null;
  private actions: SuggestionActions | null = null;
  private prefs: AppSuggestionPrefs;
  private streak: DwellStreak | null = null;
  private lastSampleAtMs: number | null = null;
  private ticking = false;
  private pending: Pending | null = null;
  private pendingSwitch: { targetId: string; fromKey: string | null; atMs: number } | null = null;
  private recentlyLeft: { projectId: string; atMs: number } | null = null;
  private affinity = new Map<string, { atMs: number; answer: AppProjectAffinity }>();
  private timer: TimerHandle | null = null;
  private disposed = false;

  constructor(private readonly deps: AppSuggestionDeps) {
    this.prefs = deps.prefsFor(null);
  }

  get pendingSuggestion(): Readonly<Pending> | null {
    return this.pending;
  }

  private key(c: SuggestionContext | null): string | null {
    return c ? currentProjectKey(c.activeProjectId, c.currentEntryProjectId) : null;
  }

  update(context: SuggestionContext, actions: SuggestionActions): void {
    if (this.disposed) return;
    if (context.userId !== this.context?.userId) {
      this.prefs = this.deps.prefsFor(context.userId);
      this.affinity.clear();
      this.streak = null;
      this.recentlyLeft = null;
    }
    this.context = context;
    this.actions = actions;
    const key = this.key(context);
    if (this.pendingSwitch && context.isTracking && key === this.pendingSwitch.targetId) {
      if (this.pendingSwitch.fromKey) this.recentlyLeft = { projectId: this.pendingSwitch.fromKey, atMs: this.deps.clock.now() };
      this.pendingSwitch = null;
    }
    if (this.pending && (!context.enabled || !context.isTracking || key !== this.pending.fromKey)) this.cancelPending();
    if (!context.enabled || !context.isTracking) this.streak = null;

    const run = context.enabled && context.isTracking;
    if (run && this.timer === null) this.timer = this.deps.clock.setInterval(() => void this.tick(), SUGGEST_TICK_MS);
    if (!run) this.stopTimer();
  }

  /** The feeding component went away: no ticks until the next update, which starts over. */
  pause(): void {
    this.stopTimer();
    this.cancelPending();
    this.context = null;
    this.actions = null;
  }

  dispose(): void {
    this.disposed = true;
    this.stopTimer();
    this.cancelPending();
  }

  private stopTimer(): void {
    if (this.timer !== null) this.deps.clock.clearInterval(this.timer);
    this.timer = null;
  }

  private cancelPending(): void {
    if (!this.pending) return;
    this.deps.widget.cancel(this.pending.id);
    this.pending = null;
  }

  async tick(): Promise<void> {
    if (this.disposed || this.ticking) return;
    this.ticking = true;
    try {
      await this.tickBody();
    } catch {
      // A failed tick only waits for the next one.
    } finally {
      this.ticking = false;
    }
  }

  private async tickBody(): Promise<void> {
    const now = this.deps.clock.now();
    if (this.pendingSwitch && now - this.pendingSwitch.atMs > SUGGEST_SWITCH_CONFIRM_MS) this.pendingSwitch = null;
    const c = this.context;
    if (!c || !c.enabled || !c.isTracking || !c.userId || this.deps.suggestionsSwitch() !== '1') {
      this.streak = null;
      this.cancelPending();
      return;
    }
    if (this.pending || (this.lastSampleAtMs !== null && now - this.lastSampleAtMs < SUGGEST_SAMPLE_SPACING_MS)) return;
    this.lastSampleAtMs = now;

    const appName = suggestionAppName(await this.deps.readFrontmostApp().catch(() => null));
    const key = this.key(c);
    this.streak = nextDwellStreak(this.streak, { appName, projectKey: key, status: c.activityStatus, nowMs: now });
    if (!this.streak || this.streak.dwellMs < SUGGEST_DWELL_MS) return;

    const muted = this.prefs.muted();
    const lastShownAtMs = this.prefs.lastShownAtMs();
    if (preHistorySkip({ appName, muted, lastShownAtMs, nowMs: now })) return;
    if (noticesSilenced(c.profile, new Date(now))) return;

    const affinity = await this.readAffinity(appName, key, c.currentEntryId, now);
    const after = this.context;
    if (this.disposed || !affinity || !after?.isTracking || this.key(after) !== key) return;

    const decision = SuggestionVerdict({
      appName,
      nowMs: now,
      muted,
      lastShownAtMs,
      affinity,
      currentEntryProjectId: after.currentEntryProjectId,
      activeProjectId: after.activeProjectId,
      projects: after.projects,
      isSnoozed: (app, project) => this.prefs.isSnoozed(app, project),
      recentlyLeft: this.recentlyLeft,
    });
    if (decision.kind !== 'suggest') return;
    const project = after.projects.find((p) => p.id === decision.projectId);
    if (!project) return;

    const id = messageId('suggest', now);
    this.pending = { id, appName, projectId: project.id, fromKey: key };
    const delivery = await this.deps.widget.deliver(
      {
        id,
        priority: 'app-suggest',
        moment: 'app-suggest',
        ttlMs: SUGGEST_CARD_TTL_MS,
        actions: [
          { id: 'suggest-switch', label: 'Switch', tone: 'primary' },
          { id: 'suggest-not-now', label: 'Not now' },
          { id: 'suggest-mute', label: 'Mute' },
        ],
        text: appSuggestText(suggestionAppLabel(appName), suggestionProjectLabel(project.name)),
      },
      { onAction: (actionId) => void this.answer(id, actionId), onExpire: () => this.expire(id) },
    );
    if (!delivery.delivered) {
      if (this.pending?.id === id) this.pending = null;
      return;
    }
    this.prefs.markShown(now);
    this.streak = null;
  }

  private async readAffinity(appName: string, key: string | null, entryId: string | null, now: number): Promise<AppProjectAffinity | null> {
    const cacheKey = `${appName}::${key ?? ''}`;
    const cached = this.affinity.get(cacheKey);
    if (cached && now - cached.atMs < SUGGEST_AFFINITY_LIFE_MS) return cached.answer;
    const answer = await this.deps.readAffinity({ appName, currentProjectId: key, excludeTimeEntryId: entryId, lookbackDays: SUGGEST_LOOKBACK_DAYS });
    if (!answer) return null;
    this.affinity.delete(cacheKey);
    this.affinity.set(cacheKey, { atMs: now, answer });
    while (this.affinity.size > SUGGEST_AFFINITY_CACHE_SIZE) this.affinity.delete(this.affinity.keys().next().value as string);
    return answer;
  }

  private expire(id: string): void {
    if (this.pending?.id === id) this.pending = null;
  }

  async answer(id: string, actionId: string): Promise<void> {
    const pending = this.pending;
    if (!pending || pending.id !== id || !['suggest-switch', 'suggest-not-now', 'suggest-mute'].includes(actionId)) return;
    this.pending = null;
    if (actionId === 'suggest-not-now') {
      this.prefs.snooze(pending.appName, pending.projectId);
      return;
    }
    if (actionId === 'suggest-mute') {
      this.prefs.mute(pending.appName);
      for (const cacheKey of [...this.affinity.keys()]) if (cacheKey.startsWith(`${pending.appName}::`)) this.affinity.delete(cacheKey);
      return;
    }
    const c = this.context;
    const actions = this.actions;
    const project = c?.projects.find((p) => p.id === pending.projectId && p.status === 'active');
    if (!c || !actions || !project || actions.isTrackingMutationInFlight()) return;
    await actions.setActiveProject(project);
    this.pendingSwitch = { targetId: project.id, fromKey: pending.fromKey, atMs: this.deps.clock.now() };
    if (this.context && this.actions) this.update(this.context, this.actions);
  }
}
