// Where one reminder goes: nowhere (with a reason), the widget, the app itself when it is in
// front, or a desktop notification. Pure: the caller keeps the stamps and passes them in.

import type { NotificationTemplate } from './notificationTemplates';

export type DeliveryAction = 'skip' | 'widget' | 'in-app' | 'desktop';
export type ReminderUrgency = 'ambient' | 'interruptive';

export interface QuietHours {
  enabled: boolean;
  start: string | null | undefined;
  end: string | null | undefined;
}

export interface DeliveryPolicyInput {
  isAuxWindow: boolean;
  notificationsEnabled: boolean;
  ruleEnabled: boolean;
  isDesktopHost: boolean;
  quietHours: QuietHours;
  now: Date;
  throttleKey?: string | null;
  throttleLastAt: number;
  throttleIntervalMs: number;
  urgency: ReminderUrgency;
  interruptiveCooldownAt: number;
  interruptiveCooldownMs: number;
  surfacePolicy: string;
  isAppFrontmost: boolean;
}

export interface DeliveryDecision {
  action: DeliveryAction;
  outcome?: string;
  stampThrottle: boolean;
  fallbackToDesktop?: boolean;
}

/** "HH:MM" as minutes after midnight, or null. */
export function clockMinutes(text: string | null | undefined): number | null {
  if (!text) return null;
  const parts = text.split(':');
  if (parts.length !== 2 || parts.some((part) => part.trim() === '')) return null;
  const [h, m] = parts.map(Number);
  if (!Number.isFinite(h) || !Number.isFinite(m) || h < 0 || h > 23 || m < 0 || m > 59) return null;
  return h * 60 + m;
}

/** Inside the do-not-disturb window at `now` (local time); a window may wrap midnight. */
export function inQuietHours(input: QuietHours & { now: Date }): boolean {
  if (!input.enabled) return false;
  const start = clockMinutes(input.start);
  const end = clockMinutes(input.end);
  if (start === null || end === null || start === end) return false;
  const c = input.now.getHours() * 60 + input.now.getMinutes();
  return start < end ? c >= start && c < end : c >= start || c < end;
}

const skip = (outcome: string, stampThrottle = false): DeliveryDecision => ({ action: 'skip', outcome, stampThrottle });

export function deliveryPolicy(input: DeliveryPolicyInput): DeliveryDecision {
  if (input.isAuxWindow) return skip('aux-window');
  if (!input.notificationsEnabled) return skip('notifications-disabled');
  if (!input.ruleEnabled) return skip('flag-disabled');
  if (!input.isDesktopHost) return skip('not-desktop-host');
  if (inQuietHours({ ...input.quietHours, now: input.now })) return skip('quiet-hours');
  const now = input.now.getTime();
  if (input.throttleKey && input.throttleLastAt > 0 && now - input.throttleLastAt < input.throttleIntervalMs) {
    return skip('throttled');
  }
  if (
    input.urgency === 'interruptive' &&
    input.interruptiveCooldownAt > 0 &&
    now - input.interruptiveCooldownAt < input.interruptiveCooldownMs
  ) {
    // Held back by the cooldown counts as sent for the rule's own throttle.
    return skip('cooldown', true);
  }
  if (input.surfacePolicy === 'widget-first' || input.surfacePolicy === 'widget-only') {
    return { action: 'widget', stampThrottle: true, fallbackToDesktop: input.surfacePolicy === 'widget-first' };
  }
  if (input.surfacePolicy === 'prefer-in-app-when-frontmost' && input.isAppFrontmost) {
    return { action: 'in-app', outcome: 'in-app-visible', stampThrottle: true };
  }
  return { action: 'desktop', stampThrottle: true };
}

/** The template as it is with sounds on, else a copy without its sound. */
export function withSoundSetting(template: NotificationTemplate, playSounds: boolean): NotificationTemplate {
  return playSounds ? template : { ...template, sound: false };
}
