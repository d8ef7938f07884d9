// A break is due every interval of session time while working actively.

import { NotificationTemplates } from '../../notifications/notificationTemplates';
import { on, type Rule, type RuleHost } from './ruleHost';

export function breakIntervalMinutes(value: unknown): number {
  const n = typeof value === 'number' && Number.isFinite(value) ? value : 50;
  return Math.max(5, Math.round(n));
}

export function breakIntervalRule(host: RuleHost): Rule {
  let mark: { entryId: string; nextSecond: number } | null = null;
  return {
    update() {
      const i = host.inputs();
      if (!i.isTracking || !i.entryId) {
        mark = null;
        return;
      }
      if (i.onBreak || i.activityStatus !== 'active') return;
      const interval = breakIntervalMinutes(i.profile?.break_interval_minutes) * 60;
      if (!mark || mark.entryId !== i.entryId) mark = { entryId: i.entryId, nextSecond: interval };
      if (i.sessionSeconds < mark.nextSecond) return;
      const minutes = Math.max(1, Math.round(mark.nextSecond / 60));
      mark = { entryId: i.entryId, nextSecond: mark.nextSecond + interval };
      void host.send({
        ruleId: 'break-interval',
        template: NotificationTemplates.BREAK_REMINDER(minutes),
        enabled: on(i.profile?.break_reminder_enabled, false),
        throttleKey: `break-interval:${i.entryId}:${minutes}`,
        throttleIntervalMs: 60_000,
        surfacePolicy: 'prefer-in-app-when-frontmost',
      });
    },
  };
}
