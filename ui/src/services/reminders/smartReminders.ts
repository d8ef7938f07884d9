// The main window's reminder engine: fed the tracking context's state on every change, it runs
// each rule (one module per rule under rules/) and hands every message to the one sender. The
// 30 s and 60 s loops run on the tracking clock's steady intervals, as main's page is hidden most
// of the day.

import type { NotificationLogStatus } from '../notifications/notificationManager';
import type { TimerHandle, TrackingClock } from '../tracking/clock';
import { copyText, type MomentCopyKind } from '../coach/coachCopy';
import type { MomentRotation } from '../coach/momentRotation';
import { coachMomentsRule, type CoachMoments } from '../coach/useCoachMoments';
import type { AskStore } from '../checkIns/checkInPrompts';
import { newMessageId, type WidgetReport } from '../widget/widgetChannel';
import { coachActionGuard } from './coachActionGuard';
import { isUserPresent } from './presence';
import { maxWithFallback } from './reminderRules';
import { appStartedAt, readTrackingChange, writeTrackingChange, type StorageLike } from './reminderStorage';
import type { RuleNotification, RuleSender } from './sendRuleNotification';
import { breakIntervalRule } from './rules/breakIntervalRule';
import { CHECK_IN_NOTE_EVENT, checkInRule, type CheckInRule } from './rules/checkInRule';
import { focusEventsRule } from './rules/focusEventsRule';
import { goalMilestonesRule } from './rules/goalMilestonesRule';
import { extendedIdleRule, idleThresholdRule } from './rules/idleRules';
import type { ReminderEntry, ReminderInputs, Rule, RuleHost } from './rules/ruleHost';
import { dailySummaryRule, weeklyReportRule } from './rules/summaryRules';
import { workHoursRules } from './rules/workHoursRules';

export const MINUTE_LOOP_MS = 60_000;

function randomUuid(): string | null {
  try {
    return globalThis.crypto?.randomUUID?.() ?? null;
  } catch {
    return null;
  }
}

export interface SmartRemindersDeps {
  clock: TrackingClock;
  sender: RuleSender;
  rotation: MomentRotation;
  storage: StorageLike | null;
  session: StorageLike | null;
  popupInFront(): boolean;
  widgetAvailable(): boolean;
  /** The widget is switched on and the moment not muted. */
  momentAllowed(moment: string): boolean;
  cancelWidget(id: string): void;
  /** The monitor's last input instant, read when nothing tracks. */
  readLastActivity(): Promise<number>;
  readEntries(startDay: string, endDay: string): Promise<ReminderEntry[]>;
  /** "candle:focus-session-action"; true when a focus session took it. */
  dispatchFocusAction(type: string, extra?: Record<string, unknown>): boolean;
  startBreak(projectId: string | null, templateId: string | null): Promise<unknown>;
  /** The tracking request to this window; rejects when the bridge cannot take it. */
  requestStart(projectId: string | null): Promise<void>;
  track(properties: Record<string, unknown>): void;
  /** The check-in clock and ask log (shared with the other windows). */
  checkInStore?: AskStore | null;
  /** A random message id for a check-in; none falls back to one made of the day and time. */
  randomId?(): string | null;
  /** Window events (the focus lifecycle); none in a test that drives them by hand. */
  events?: EventTarget | null;
}

export class SmartReminders {
  private current: ReminderInputs | null = null;
  private previous: ReminderInputs | null = null;
  private readonly rules: Rule[];
  private readonly focus: ReturnType<typeof focusEventsRule>;
  readonly checkIns: CheckInRule;
  readonly coach: CoachMoments;
  private readonly minute: Array<() => Promise<void>>;
  private loop: TimerHandle | null = null;
  private cursorAt = 0;
  private lastChange = 0;
  private startedAt = 0;
  private profileId: string | null = null;
  readonly host: RuleHost;

  constructor(private readonly deps: SmartRemindersDeps) {
    const self = this;
    this.host = {
      clock: deps.clock,
      inputs: () => self.inputs(),
      send: (n: RuleNotification) => deps.sender.send(n),
      record: (ruleId: string, outcome: string, status: NotificationLogStatus) => deps.sender.record(ruleId, outcome, status),
      popupInFront: () => deps.popupInFront(),
      present: () => self.present(),
      line: (kind, values = {}) => copyText(kind as MomentCopyKind, values, deps.rotation(kind)),
      storage: deps.storage,
      readEntries: (a, b) => deps.readEntries(a, b),
      momentAllowed: (moment) => deps.momentAllowed(moment),
      coachAction: (actionId, offered) => self.coachAction(actionId, offered),
      cancelWidget: (id) => deps.cancelWidget(id),
      newId: () => newMessageId(deps.clock.now()),
      track: (p) => {
        try {
          deps.track(p);
        } catch {
          // The facade never takes a reminder down.
        }
      },
      requestStart: (projectId) => deps.requestStart(projectId),
    };
    this.focus = focusEventsRule(this.host, deps.events ?? null);
    this.coach = coachMomentsRule(this.host);
    this.checkIns = checkInRule(this.host, {
      store: deps.checkInStore ?? null,
      randomId: deps.randomId ?? randomUuid,
      dispatchNoteRequest: (detail) => {
        const target = deps.events;
        if (!target) return false;
        const event = new CustomEvent(CHECK_IN_NOTE_EVENT, { detail, cancelable: true });
        target.dispatchEvent(event);
        return event.defaultPrevented;
      },
    });
    this.rules = [idleThresholdRule(this.host), extendedIdleRule(this.host), breakIntervalRule(this.host), this.checkIns, goalMilestonesRule(this.host), this.focus, this.coach];
    const work = workHoursRules(this.host, { appStartedAt: () => this.startedAt, lastTrackingChange: () => this.lastChange });
    this.minute = [dailySummaryRule(this.host), weeklyReportRule(this.host), work];
  }

  inputs(): ReminderInputs {
    if (!this.current) throw new Error('The reminders were not given their inputs yet');
    return this.current;
  }

  /** Each change of the context's state. The first one starts the minute loop. */
  update(inputs: ReminderInputs): void {
    this.previous = this.current;
    this.current = inputs;
    const previous = this.previous;
    if (inputs.profile && inputs.profile.id !== this.profileId) this.adoptProfile(inputs.profile.id);
    if (previous && previous.isTracking !== inputs.isTracking) this.trackingChanged();
    for (const rule of this.rules) rule.update?.(previous);
    if (this.loop === null) {
      const timers = this.deps.clock.steady ?? this.deps.clock;
      this.loop = timers.setInterval(() => void this.minutePass(), MINUTE_LOOP_MS);
      void this.minutePass();
    }
  }

  /** A "widget:cursor" report: pointer movement over the widget. */
  onCursor(payload: unknown): void {
    if (!payload || typeof payload !== 'object') return;
    if (typeof (payload as { movedAt?: unknown }).movedAt === 'number') this.cursorAt = this.deps.clock.now();
  }

  /** A "candle:focus-session-lifecycle" detail (the window event calls it in the app). */
  onFocusLifecycle(detail: unknown): void {
    this.focus.onLifecycle(detail);
  }

  /** A widget report for a message this window no longer knows (after a reload). */
  onOrphanReport(report: WidgetReport): void {
    if (!this.current) return;
    if (this.checkIns.onOrphan(report)) return;
    if (report.kind === 'action') this.onOrphanAction(report.actionId);
  }

  /** A widget answer for a message this window no longer knows (after a reload). */
  onOrphanAction(actionId: string): void {
    if (actionId === 'nudge-start') void this.nudgeStart();
  }

  lastTrackingChange(): number {
    return this.lastChange;
  }

  async minutePass(): Promise<void> {
    if (!this.current?.main) return;
    for (const run of this.minute) {
      try {
        await run();
      } catch (error) {
        console.warn('[NOTIFICATION_RULE] A reminder run failed:', error instanceof Error ? error.message : String(error));
      }
    }
  }

  dispose(): void {
    if (this.loop !== null) (this.deps.clock.steady ?? this.deps.clock).clearInterval(this.loop);
    this.loop = null;
    for (const rule of this.rules) rule.dispose?.();
  }

  private adoptProfile(profileId: string): void {
    this.profileId = profileId;
    const now = this.deps.clock.now();
    this.startedAt = appStartedAt(this.deps.session, now);
    const stored = readTrackingChange(this.deps.storage, profileId);
    this.lastChange = maxWithFallback(stored !== null && stored <= now ? stored : null, this.startedAt);
  }

  private trackingChanged(): void {
    this.lastChange = this.deps.clock.now();
    if (this.profileId) writeTrackingChange(this.deps.storage, this.profileId, this.lastChange);
  }

  private present(): Promise<boolean> {
    const i = this.current;
    return isUserPresent({
      now: () => this.deps.clock.now(),
      widgetAvailable: () => this.deps.widgetAvailable(),
      popupInFront: () => this.deps.popupInFront(),
      lastCursorAt: () => this.cursorAt,
      lastInputAt: async () => (i?.isTracking ? i.lastActivityTime : this.deps.readLastActivity()),
    });
  }

  private coachAction(actionId: string, offered: readonly string[]): void {
    const i = this.current;
    if (!i) return;
    if (actionId === 'nudge-start' && offered.includes(actionId)) {
      void this.nudgeStart();
      return;
    }
    if (actionId === 'nudge-pick' && offered.includes(actionId)) return; // the widget opens its project menu itself
    const verdict = coachActionGuard(actionId, offered, {
      isTracking: i.isTracking,
      onBreak: i.onBreak,
      focusState: i.focus?.isActive ? i.focus.sessionState : null,
    });
    if (!verdict.ok) {
      this.deps.sender.record(`action-${actionId}`, verdict.reason, 'skipped');
      return;
    }
    if (verdict.run === 'extend-break') {
      this.deps.dispatchFocusAction('extend-break', { minutes: 10 });
      return;
    }
    if (this.deps.dispatchFocusAction('start-break')) return;
    this.deps.startBreak(i.activeProject?.id ?? null, i.activeTemplateId).catch((error: unknown) => {
      console.warn('[NOTIFICATION_RULE] The break did not start:', error instanceof Error ? error.message : String(error));
    });
  }

  private async nudgeStart(): Promise<void> {
    const i = this.current;
    if (i?.isTracking) {
      this.deps.sender.record('not-tracking-nudge', 'already-tracking', 'skipped');
      return;
    }
    try {
      await this.deps.requestStart(i?.activeProject?.id ?? null);
    } catch {
      this.deps.sender.record('not-tracking-nudge', 'no-bridge', 'failure');
    }
  }
}
