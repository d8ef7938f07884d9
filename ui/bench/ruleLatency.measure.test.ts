// The rule sender over the test host: a rule's decision until the widget's "shown" ack (widget)
// and until the host's notifier has taken the post (desktop), against a bare emit and its echo
// between the same two bridge clients and a bare `show_notification` round trip. The test host is
// started by bench/rule-latency.sh; the four are timed in turn.
import { test } from 'vitest';
import { NotificationManager } from '../src/services/notifications/notificationManager';
import { NotificationTemplates } from '../src/services/notifications/notificationTemplates';
import { createRuleSender } from '../src/services/reminders/sendRuleNotification';
import { systemClock } from '../src/services/tracking/clock';
import { WidgetChannel } from '../src/services/widget/widgetChannel';
import { echo, main } from './hostPages';
import { timeInTurn, type Mark } from './inTurn';

const channel = new WidgetChannel({
  clock: systemClock,
  listen: (event, handler) => main.listen(event, handler),
  emitTo: (label, event, payload) => main.emit(event, payload, label),
  mutedMoments: () => [],
});
channel.setWidgetVisible(true);
channel.recordWidgetCreated(0);
const manager = new NotificationManager({
  invoke: (cmd, args) => main.invoke(cmd, args),
  listen: (event, handler) => main.listen(event, handler),
  platform: 'macos',
  now: () => Date.now(),
});
const sender = createRuleSender({
  now: () => Date.now(),
  profile: () => ({ notifications_enabled: true }),
  inDesktopShell: () => true,
  popupInFront: () => false,
  facts: () => ({ isTracking: true, totalsDate: null }),
  widget: channel,
  notifications: manager,
  log: () => undefined,
});

let keys = 0;
const widgetRule = () => sender.send({
  ruleId: 'goal-halfway',
  template: NotificationTemplates.DAILY_GOAL_50_PERCENT(),
  enabled: true,
  throttleKey: `bench:${++keys}`,
  surfacePolicy: 'widget-only',
  widget: { priority: 'coach', text: 'Halfway to your goal. Strong.', actions: [], ttlMs: 8000 },
});
const desktopRule = () => sender.send({
  ruleId: 'break-interval',
  template: NotificationTemplates.BREAK_REMINDER(50),
  enabled: true,
  throttleKey: `bench:${++keys}`,
  surfacePolicy: 'desktop-first',
});
const bareShow = () => main.invoke('show_notification', {
  config: { id: `bench-${++keys}`, title: 'Time for a break?', message: '50 minutes in this session.', notificationType: 'info', sound: true, persistent: false, actions: [], timeoutMs: 5000 },
});

const MARKS: Mark[] = [
  ['widget rule until "shown"', async () => {
    if (!(await widgetRule())) throw new Error('the widget did not show it');
  }],
  ['bare emit and echo', echo],
  ['desktop rule until posted', async () => {
    if (!(await desktopRule())) throw new Error('the post failed');
  }],
  ['bare show_notification', bareShow],
];
test('rule sender over the test host', async () => {
  // Every subscription is in place before timing.
  await widgetRule();
  await desktopRule();
  await echo();
  await timeInTurn(MARKS);
});
