// Today's goal: halfway, reached and a quarter past it, each tried once a day.

import { NotificationTemplates } from '../../notifications/notificationTemplates';
import { goalTotalText } from '../../coach/coachCopy';
import { coachSurface, on, type Rule, type RuleHost } from './ruleHost';

export function goalMilestonesRule(host: RuleHost): Rule {
  let flags = { goal: -1, day: '', halfway: false, reached: false, exceeded: false };
  let lastTotal = -1;
  return {
    update() {
      const i = host.inputs();
      const day = i.totalsDay ?? '';
      if (flags.goal !== i.goalSeconds || flags.day !== day) {
        flags = { goal: i.goalSeconds, day, halfway: false, reached: false, exceeded: false };
        lastTotal = -1;
      }
      if (!i.isTracking || i.goalSeconds <= 0 || i.todaySeconds === lastTotal) return;
      lastTotal = i.todaySeconds;
      const total = i.todaySeconds;
      const goal = i.goalSeconds;
      const surfacePolicy = coachSurface(host, 'prefer-in-app-when-frontmost');
      const widget = (text: string) => ({ priority: 'coach' as const, text, actions: [], ttlMs: 8000 });
      if (!flags.halfway && total >= goal / 2) {
        flags.halfway = true;
        void host.send({
          ruleId: 'goal-halfway',
          template: NotificationTemplates.DAILY_GOAL_50_PERCENT(),
          enabled: on(i.profile?.goal_milestone_notifications_enabled, false),
          throttleKey: `goal-halfway:${day}`,
          surfacePolicy,
          widget: widget(host.line('goal-halfway')),
        });
      }
      if (!flags.reached && total >= goal) {
        flags.reached = true;
        void host.send({
          ruleId: 'goal-achieved',
          template: NotificationTemplates.DAILY_GOAL_ACHIEVED(),
          enabled: on(i.profile?.goal_completion_notification_enabled, true),
          throttleKey: `goal-achieved:${day}`,
          surfacePolicy,
          widget: widget(host.line('goal-reached', { total: goalTotalText(total) })),
        });
      }
      if (!flags.exceeded && total >= goal * 1.25) {
        flags.exceeded = true;
        void host.send({
          ruleId: 'goal-exceeded',
          template: NotificationTemplates.DAILY_GOAL_EXCEEDED(Math.round((total / goal - 1) * 100)),
          enabled: on(i.profile?.goal_milestone_notifications_enabled, false),
          throttleKey: `goal-exceeded:${day}`,
          surfacePolicy,
          widget: widget(host.line('goal-exceeded')),
        });
      }
    },
  };
}
