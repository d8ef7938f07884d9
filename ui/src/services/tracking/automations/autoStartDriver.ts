// Runs the auto-start matcher every 5 s while nothing is tracked in the main window, and acts on a
// "fire": picks the project, starts the session, and says so on the widget.

import type { TrackingClock, TimerHandle } from '../clock';
import { autoStartNoticeProject, autoStartProjectId, type ProjectChoice } from './autoStartProject';
import {
  AUTO_START_POLL_MS,
  AutoStartRuleMatcher as M,
  type AutoStartRule,
  type AutoStartState,
  type FrontmostWindow,
} from './autoStartRuleMatcher';
import { autostartLitText } from './coachTexts';
import { noticesSilenced, type NoticeProfile } from './quietHours';
import type { WidgetPort } from './widgetPort';

const LOG = '[TIME_TRACKING_CONTEXT]';
export const RULES_LOAD_FAILED_TEXT = `${LOG} Failed to load auto-start rules`;
export const AUTO_START_FAILED_TEXT = `${LOG} Auto-start failed`;
export const AUTO_START_CHECK_FAILED_TEXT = `${LOG} Auto-start check failed`;
export const AUTO_START_NOTICE_TTL_MS = 8_000;

export interface AutoStartContext {
  signedIn: boolean;
  profileId: string | null;
  isMainWindow: boolean;
  isTracking: boolean;
  projects: readonly ProjectChoice[];
  activeProject: ProjectChoice | null;
  activeTemplateId: string | null;
  profile: NoticeProfile | null;
}

export interface AutoStartActions {
  /** The clock's own flag, read at the moment of the poll. */
  isTrackingNow(): boolean;
  isTrackingMutationInFlight(): boolean;
  selectProject(projectId: string): Promise<void>;
  /** The entry started, or nothing when the start did not run. */
  startTracking(projectId: string | null, templateId: string | null, source: 'auto'): Promise<unknown>;
}

export interface AutoStartDriverDeps {
  clock: TrackingClock;
  readRules(): Promise<AutoStartRule[]>;
  readFrontmost(): Promise<FrontmostWindow | null>;
  surfaceActive(): boolean;
  widget: WidgetPort;
  rotation(moment: string): number;
  warn(...parts: unknown[]): void;
}

export class AutoStartDriver {
  private state: AutoStartState = M.initial();
  private rules: AutoStartRule[] = [];
  private context: AutoStartContext | null = null;
  private actions: AutoStartActions | null = null;
  private timer: TimerHandle | null = null;
  private polling = false;
  private disposed = false;
  private rulesRead = 0;

  constructor(private readonly deps: AutoStartDriverDeps) {}

  get currentState(): AutoStartState {
    return this.state;
  }

  /** Every change of the tracking context; a profile change starts over with a fresh rule list. */
  update(context: AutoStartContext, actions: AutoStartActions): void {
    if (this.disposed) return;
    const previous = this.context;
    this.context = context;
    this.actions = actions;
    if (previous?.profileId !== context.profileId) {
      this.state = M.initial();
      this.rules = [];
      if (context.profileId) void this.reloadRules();
    }
    this.schedule();
  }

  async reloadRules(): Promise<void> {
    if (this.disposed || !this.context?.profileId) return;
    const ticket = ++this.rulesRead;
    const profileId = this.context.profileId;
    let next: AutoStartRule[];
    try {
      next = await this.deps.readRules();
    } catch (error) {
      this.deps.warn(RULES_LOAD_FAILED_TEXT, error);
      return;
    }
    // A later read or a profile switch overtook this one.
    if (this.disposed || ticket !== this.rulesRead || this.context?.profileId !== profileId) return;
    this.state = M.rulesReloaded(this.state, this.rules, next);
    this.rules = next;
    this.schedule();
  }

  onManualStart(): void {
    this.state = M.manualStart(this.state);
  }

  onManualStop(): void {
    this.state = M.manualStop(this.state, this.deps.clock.now());
  }

  onSuspendClose(): void {
    this.state = M.suspendStop(this.state);
  }

  /** The feeding component went away: no polls until the next update, which starts over. */
  pause(): void {
    this.context = null;
    this.actions = null;
    this.stopTimer();
  }

  dispose(): void {
    this.disposed = true;
    this.stopTimer();
  }

  private shouldPoll(): boolean {
    const c = this.context;
    return (
      !this.disposed &&
      !!c &&
      c.signedIn &&
      !!c.profileId &&
      c.isMainWindow &&
      !c.isTracking &&
      this.rules.some((rule) => rule.trigger_enabled)
    );
  }

  private schedule(): void {
    if (!this.shouldPoll()) {
      this.stopTimer();
      return;
    }
    if (this.timer !== null) return;
    this.timer = this.deps.clock.setInterval(() => void this.poll(), AUTO_START_POLL_MS);
    void this.poll();
  }

  private stopTimer(): void {
    if (this.timer === null) return;
    this.deps.clock.clearInterval(this.timer);
    this.timer = null;
  }

  async poll(): Promise<void> {
    if (this.polling || !this.shouldPoll() || !this.actions) return;
    this.polling = true;
    try {
      let window: FrontmostWindow | null = null;
      try {
        window = await this.deps.readFrontmost();
      } catch {
        window = null;
      }
      if (!this.shouldPoll()) return;
      const { state, decision } = M.evaluate(this.state, {
        nowMs: this.deps.clock.now(),
        rules: this.rules,
        window,
        isTracking: this.actions.isTrackingNow(),
        surfaceActive: this.deps.surfaceActive(),
      });
      this.state = state;
      if (decision.kind === 'fire') await this.act(decision.rule);
    } catch (error) {
      this.deps.warn(AUTO_START_CHECK_FAILED_TEXT, error);
    } finally {
      this.polling = false;
    }
  }

  private async act(rule: AutoStartRule): Promise<void> {
    const actions = this.actions!;
    const context = this.context!;
    if (actions.isTrackingMutationInFlight()) {
      this.state = M.fireNotActed(this.state);
      return;
    }
    const selectedId = context.activeProject?.id ?? null;
    const projectId = autoStartProjectId(rule.project_id, context.projects, selectedId);
    if (projectId !== null && projectId !== selectedId) await actions.selectProject(projectId);
    let started = false;
    try {
      // The entry it answers is the proof: the context's flag may not have rendered yet.
      started = Boolean(await actions.startTracking(projectId, context.activeTemplateId, 'auto'));
    } catch (error) {
      this.deps.warn(AUTO_START_FAILED_TEXT, error);
    }
    if (!started && !actions.isTrackingNow()) {
      this.state = M.fireNotActed(this.state);
      return;
    }
    this.state = M.fireStarted(this.state, rule.id);
    if (noticesSilenced(context.profile, new Date(this.deps.clock.now()))) return;
    const chosen = context.projects.find((project) => project.id === projectId) ?? null;
    const text = autostartLitText(autoStartNoticeProject(chosen, context.activeProject), this.deps.rotation('autostart-lit'));
    await this.deps.widget
      .deliver({ priority: 'autostart', moment: 'autostart-lit', actions: [], ttlMs: AUTO_START_NOTICE_TTL_MS, text })
      .catch(() => undefined);
  }
}
