// The main window's sender, made with the automations kit: the tracking context's
// `sendRuleNotification` slot calls it, and the reminder engine sends through the same one, so
// throttles and the interruptive cooldown are shared by every rule.

import { getNotificationManager } from '../notifications/notificationManager';
import type { TrackingClock } from '../tracking/clock';
import type { WidgetPort } from '../tracking/automations/widgetPort';
import { playChime, windowChimeStamp } from '../coach/widgetChime';
import { readWidgetPrefs } from '../widget/widgetPrefs';
import { pageInFront } from './presence';
import type { ReminderProfile } from './rules/ruleHost';
import { createRuleSender, type RuleNotification, type RuleSender, type RuleSenderDeps } from './sendRuleNotification';

export interface ReminderContext {
  profile: ReminderProfile | null;
  inDesktopShell: boolean;
  isTracking: boolean;
  totalsDate: string | null;
}

export interface ReminderKit {
  sender: RuleSender;
  setContext(context: ReminderContext): void;
  /** The slot: a request that is not a rule notification is refused and logged. */
  send(notification: unknown): Promise<boolean>;
}

export function isRuleNotification(value: unknown): value is RuleNotification {
  if (!value || typeof value !== 'object') return false;
  const n = value as Record<string, unknown>;
  const template = n.template as Record<string, unknown> | null | undefined;
  return typeof n.ruleId === 'string' && n.ruleId !== '' && typeof n.enabled === 'boolean' && !!template && typeof template.title === 'string' && typeof template.message === 'string';
}

export function createReminderKit(options: { clock: TrackingClock; widget: WidgetPort; popupInFront?: () => boolean; notifications?: RuleSenderDeps['notifications']; chime?: RuleSenderDeps['chime'] }): ReminderKit {
  let context: ReminderContext = { profile: null, inDesktopShell: false, isTracking: false, totalsDate: null };
  const sender = createRuleSender({
    now: () => options.clock.now(),
    profile: () => context.profile,
    inDesktopShell: () => context.inDesktopShell,
    popupInFront: options.popupInFront ?? pageInFront,
    facts: () => ({ isTracking: context.isTracking, totalsDate: context.totalsDate }),
    widget: options.widget,
    chime: options.chime ?? { enabled: () => readWidgetPrefs().chime, play: (tone) => void playChime(tone), stamp: windowChimeStamp },
    notifications: options.notifications ?? getNotificationManager(),
  });
  return {
    sender,
    setContext: (next) => {
      context = next;
    },
    send: async (notification) => {
      if (isRuleNotification(notification)) return sender.send(notification);
      console.warn('[NOTIFICATION_RULE] Not a rule notification:', notification);
      return false;
    },
  };
}
