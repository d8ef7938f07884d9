// Idle while tracking: one message when the status turns idle, and one each at 15 and 30 minutes
// of the same idle stretch.

import { NotificationTemplates } from '../../notifications/notificationTemplates';
import type { TimerHandle } from '../../tracking/clock';
import { coachActions } from '../../coach/buildCoachMoment';
import { coachSurface, on, type Rule, type RuleHost } from './ruleHost';

export const EXTENDED_IDLE_CHECK_MS = 30_000;
const EXTENDED_MARKS = [
  { seconds: 900, ruleId: 'idle-extended-15' },
  { seconds: 1800, ruleId: 'idle-extended-30' },
] as const;

function idleWidget(host: RuleHost) {
  const offered = coachActions.idle.map((a) => a.id);
  return {
    priority: 'coach' as const,
    text: host.line('idle'),
    actions: coachActions.idle.map((a) => ({ ...a })),
    ttlMs: 8000,
    onAction: (actionId: string) => host.coachAction(actionId, offered),
  };
}

export function idleThresholdRule(host: RuleHost): Rule {
  return {
    update(previous) {
      const i = host.inputs();
      if (!previous || previous.activityStatus === i.activityStatus || !i.isTracking) return;
      if (i.activityStatus !== 'idle' || i.onBreak) return;
      const since = Math.floor((host.clock.now() - i.idleAnchorTime) / 1000);
      const seconds = Math.max(i.idleThresholdSeconds, Number.isFinite(since) ? since : 0);
      void host.send({
        ruleId: 'idle-threshold',
        template: NotificationTemplates.IDLE_THRESHOLD_HIT(seconds),
        enabled: on(i.profile?.idle_reminder_enabled, true),
        throttleKey: 'idle-threshold',
        throttleIntervalMs: 600_000,
        urgency: 'interruptive',
        surfacePolicy: coachSurface(host, 'desktop-first'),
        widget: idleWidget(host),
      });
    },
  };
}

export function extendedIdleRule(host: RuleHost): Rule & { flags(): { sent15: boolean; sent30: boolean } } {
  const sent = new Set<string>();
  let timer: TimerHandle | null = null;
  const timers = () => host.clock.steady ?? host.clock;

  const applies = () => {
    const i = host.inputs();
    return i.isTracking && on(i.profile?.idle_reminder_enabled, true) && !i.onBreak && (i.activityStatus === 'idle' || i.activityStatus === 'away');
  };
  const check = async () => {
    if (!applies()) return;
    const i = host.inputs();
    const seconds = Math.floor((host.clock.now() - i.idleAnchorTime) / 1000);
    for (const mark of EXTENDED_MARKS) {
      if (seconds < mark.seconds || sent.has(mark.ruleId)) continue;
      // Set when tried: a throttled mark is not tried again in this stretch.
      sent.add(mark.ruleId);
      await host.send({
        ruleId: mark.ruleId,
        template: NotificationTemplates.EXTENDED_IDLE(seconds),
        enabled: true,
        throttleKey: 'idle-extended',
        throttleIntervalMs: 120_000,
        urgency: 'interruptive',
        surfacePolicy: coachSurface(host, 'desktop-first'),
        widget: idleWidget(host),
      });
    }
  };
  const stop = () => {
    if (timer !== null) timers().clearInterval(timer);
    timer = null;
  };
  return {
    update() {
      if (!applies()) {
        stop();
        sent.clear();
        return;
      }
      if (timer !== null) return;
      timer = timers().setInterval(() => void check(), EXTENDED_IDLE_CHECK_MS);
      void check();
    },
    dispose: stop,
    flags: () => ({ sent15: sent.has('idle-extended-15'), sent30: sent.has('idle-extended-30') }),
  };
}
