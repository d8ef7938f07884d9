// The candle's own lines, sent from the reminder engine: the hour mark, "break almost over" and
// "break started", each widget-only and within the ambient budget.

import { NotificationTemplates } from '../notifications/notificationTemplates';
import { on, type ReminderInputs, type Rule, type RuleHost } from '../reminders/rules/ruleHost';
import { cutName } from './coachCopy';
import { budgetAllows, coachPacing, emptyBudget, recordDelivery, type AmbientBudget, type BreakLeftState, type HourMarkState } from './coachPacing';

const LINE_TTL_MS = 8000;

export interface CoachMoments extends Rule {
  budget(): AmbientBudget;
}

export function coachMomentsRule(host: RuleHost): CoachMoments {
  let user: string | null = null;
  let budget = emptyBudget();
  let hour: HourMarkState = { entryId: null, lastHours: 0 };
  let breakLeft: BreakLeftState = { blockKey: null, fired: false };
  let blocks = 0;
  let blockMax = 0;
  let wasInBreak = false;
  let wasOnBreak = false;

  const sending = (i: ReminderInputs) => on(i.profile?.widget_coach_enabled, true) && on(i.profile?.notifications_enabled, true);

  const speak = async (moment: string, ruleId: string, throttleKey: string, throttleIntervalMs: number, text: string): Promise<boolean> => {
    const shown = await host.send({
      ruleId,
      // Only a placeholder: these lines never leave the widget.
      template: NotificationTemplates.FOCUS_SESSION_COMPLETE(),
      enabled: on(host.inputs().profile?.widget_coach_enabled, true),
      throttleKey,
      throttleIntervalMs,
      surfacePolicy: 'widget-only',
      widget: { priority: 'coach', text, actions: [], ttlMs: LINE_TTL_MS, moment },
    });
    if (shown) budget = recordDelivery(budget, host.clock.now());
    return shown;
  };

  const hourMark = (i: ReminderInputs) => {
    const entry = i.isTracking ? i.entryId : null;
    if (!entry) return;
    const hours = Math.floor(Math.max(0, i.sessionSeconds) / 3600);
    if (entry !== hour.entryId) {
      hour = { entryId: entry, lastHours: hours };
      return;
    }
    if (hours <= hour.lastHours || i.onBreak || i.activityStatus !== 'active') return;
    if (!sending(i)) {
      hour = { entryId: entry, lastHours: hours };
      return;
    }
    if (!budgetAllows(budget, host.clock.now(), 'session-hour')) return;
    hour = { entryId: entry, lastHours: hours };
    const text = host.line('session-hour', { hours, project: cutName(i.activeProject?.name) || 'this project' });
    void speak('session-hour', 'coach-session-hour', `coach-session-hour:${entry}:${hours}`, coachPacing.sessionHourThrottleMs, text);
  };

  const breakAlmostOver = (i: ReminderInputs) => {
    const inBreak = i.focus?.isActive === true && i.focus.sessionState === 'break';
    if (!inBreak) {
      wasInBreak = false;
      breakLeft = { blockKey: null, fired: false };
      return;
    }
    const countdown = i.focus!.blockCountdownSeconds;
    if (!wasInBreak) {
      blocks += 1;
      blockMax = 0;
      breakLeft = { blockKey: `break-${blocks}`, fired: false };
    }
    wasInBreak = true;
    if (Number.isFinite(countdown)) blockMax = Math.max(blockMax, countdown);
    if (breakLeft.fired || !breakLeft.blockKey) return;
    if (blockMax < coachPacing.breakLeftMinBlockSeconds || !Number.isFinite(countdown)) return;
    if (countdown > coachPacing.breakLeftFireAtSeconds || countdown <= coachPacing.breakLeftMinRemainingSeconds) return;
    if (!sending(i) || !budgetAllows(budget, host.clock.now(), 'break-left')) return;
    const block = breakLeft.blockKey;
    breakLeft = { blockKey: block, fired: true };
    const minutes = Math.max(1, Math.round(countdown / 60));
    void speak('break-left', 'coach-break-left', `coach-break-left:${block}`, 60_000, host.line('break-left', { minutes })).then((shown) => {
      if (!shown && breakLeft.blockKey === block) breakLeft = { blockKey: block, fired: false };
    });
  };

  const breakStarted = (i: ReminderInputs) => {
    const started = i.onBreak && !wasOnBreak;
    wasOnBreak = i.onBreak;
    if (!started || !sending(i) || host.popupInFront() || !budgetAllows(budget, host.clock.now(), 'break-started')) return;
    void speak('break-started', 'coach-break-started', 'coach-break-started', 60_000, host.line('break-started'));
  };

  return {
    budget: () => budget,
    update() {
      const i = host.inputs();
      if (!i.main || !i.inDesktopShell) return;
      const id = i.profile?.id ?? null;
      if (id !== user) {
        user = id;
        budget = emptyBudget();
        hour = { entryId: null, lastHours: 0 };
        breakLeft = { blockKey: null, fired: false };
      }
      hourMark(i);
      breakAlmostOver(i);
      breakStarted(i);
    },
  };
}
