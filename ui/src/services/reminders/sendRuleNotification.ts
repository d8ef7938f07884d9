// The one sender of reminder, coach and check-in messages: the delivery policy decides, then the
// message is skipped, counted as seen in the popup, put on the widget (with a desktop fallback
// where the policy allows) or posted as a desktop notification. Every decision is logged.

import { chimeGatePasses, toneForRule, type ChimeStamp, type ChimeTone } from '../coach/widgetChime';
import { deliveryPolicy, withSoundSetting, type ReminderUrgency } from '../notifications/deliveryPolicy';
import type { NotificationLogStatus } from '../notifications/notificationManager';
import type { NotificationResult, NotificationTemplate } from '../notifications/notificationTemplates';
import { momentForRule, newMessageId, widgetDefaultTtlMs, type WidgetAction, type WidgetDelivery, type WidgetHandlers, type WidgetMessage, type WidgetPriority } from '../widget/widgetChannel';

export const RULE_LOG = '[NOTIFICATION_RULE]';
export const DEFAULT_THROTTLE_MS = 600_000;
export const INTERRUPTIVE_COOLDOWN_MS = 90_000;

export type SurfacePolicy = 'desktop-first' | 'widget-first' | 'widget-only' | 'prefer-in-app-when-frontmost';

export interface RuleWidgetPayload {
  id?: string;
  priority: WidgetPriority;
  text: string;
  actions?: WidgetAction[];
  ttlMs?: number;
  moment?: string | null;
  checkIn?: WidgetMessage['checkIn'];
  onAction?: (actionId: string) => void;
  onExpire?: () => void;
}

export interface RuleNotification {
  ruleId: string;
  template: NotificationTemplate;
  enabled: boolean;
  throttleKey?: string;
  throttleIntervalMs?: number;
  urgency?: ReminderUrgency;
  surfacePolicy?: SurfacePolicy;
  widget?: RuleWidgetPayload;
  onDesktopShown?: (notificationId: string) => void;
}

/** The profile fields the sender reads; absent ones take their defaults. */
export interface SenderProfile {
  notifications_enabled?: boolean | null;
  play_sounds?: boolean | null;
  dnd_enabled?: boolean | null;
  dnd_start?: string | null;
  dnd_end?: string | null;
}

export interface RuleSenderDeps {
  now(): number;
  profile(): SenderProfile | null;
  inDesktopShell(): boolean;
  /** Main's page visible and focused. */
  popupInFront(): boolean;
  facts(): { isTracking: boolean; totalsDate: string | null };
  widget: { deliver(message: WidgetMessage, handlers?: WidgetHandlers): Promise<WidgetDelivery>; lastWidgetMessageId?(): string | null };
  /** The chime after a widget delivery: the widget's Chime preference, the player and the window's last chime. */
  chime?: { enabled(): boolean; play(tone: ChimeTone): void; stamp?: ChimeStamp };
  notifications: {
    showFromTemplate(template: NotificationTemplate): Promise<NotificationResult>;
    logDecision(detail: string, options?: { status?: NotificationLogStatus; notificationId?: string; title?: string; message?: string }): void;
  };
  log?(line: string, facts: Record<string, unknown>): void;
  newId?(now: number): string;
}

export interface RuleSender {
  send(notification: RuleNotification): Promise<boolean>;
  /** A refused or skipped step outside a send (a coach action), in the same two logs. */
  record(ruleId: string, outcome: string, status: NotificationLogStatus, notificationId?: string): void;
  /** The last stamp of a throttle key (0 when none). */
  stampOf(key: string): number;
  cooldownAt(): number;
}

/** Lower case; runs of anything but a–z and 0–9 become one "-", none at either end. */
export function errorSlug(error: unknown): string {
  const text = error === null || error === undefined ? '' : String(error);
  const slug = text
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
  return slug || 'unknown';
}

export function createRuleSender(deps: RuleSenderDeps): RuleSender {
  const stamps = new Map<string, number>();
  let cooldown = 0;
  const chimeStamp: ChimeStamp = deps.chime?.stamp ?? { last: null };
  const log = deps.log ?? ((line, facts) => console.log(line, facts));

  const record = (ruleId: string, outcome: string, status: NotificationLogStatus, notificationId?: string) => {
    const detail = `rule:${ruleId}:${outcome}`;
    const facts = deps.facts();
    log(`${RULE_LOG} ${detail}`, { notificationId: notificationId ?? null, isTracking: facts.isTracking, totalsDate: facts.totalsDate });
    try {
      deps.notifications.logDecision(detail, { status, notificationId });
    } catch {
      // The decision log never takes a send down.
    }
  };

  // Only a card still on top of the widget chimes: one a later card already replaced stays quiet.
  const chimeAfter = (ruleId: string, id: string, profile: SenderProfile) => {
    const chime = deps.chime;
    const tone = toneForRule(ruleId);
    if (!chime || !tone) return;
    try {
      if ((deps.widget.lastWidgetMessageId?.() ?? id) !== id) return;
      const now = deps.now();
      if (!chimeGatePasses({ chimeOn: chime.enabled(), playSounds: profile.play_sounds !== false, tone, now, lastChimeAt: chimeStamp.last })) return;
      chimeStamp.last = now;
      chime.play(tone);
    } catch {
      // A chime never takes a delivery down.
    }
  };

  const send = async (n: RuleNotification): Promise<boolean> => {
    const now = deps.now();
    const profile = deps.profile() ?? {};
    const urgency = n.urgency ?? 'ambient';
    const key = n.throttleKey || null;
    const inFront = deps.popupInFront();
    const decision = deliveryPolicy({
      isAuxWindow: false,
      notificationsEnabled: profile.notifications_enabled !== false,
      ruleEnabled: n.enabled,
      isDesktopHost: deps.inDesktopShell(),
      quietHours: { enabled: profile.dnd_enabled === true, start: profile.dnd_start ?? '22:00', end: profile.dnd_end ?? '07:00' },
      now: new Date(now),
      throttleKey: key,
      throttleLastAt: key ? (stamps.get(key) ?? 0) : 0,
      throttleIntervalMs: n.throttleIntervalMs ?? DEFAULT_THROTTLE_MS,
      urgency,
      interruptiveCooldownAt: cooldown,
      interruptiveCooldownMs: INTERRUPTIVE_COOLDOWN_MS,
      surfacePolicy: n.surfacePolicy ?? 'desktop-first',
      isAppFrontmost: inFront,
    });
    if (decision.stampThrottle && key) stamps.set(key, now);

    if (decision.action === 'skip') {
      if (decision.outcome !== 'aux-window') record(n.ruleId, decision.outcome ?? 'skipped', 'skipped');
      return false;
    }
    if (decision.action === 'in-app') {
      record(n.ruleId, 'in-app-visible', 'success');
      return true;
    }

    let widgetDisposition: string | null = null;
    if (decision.action === 'widget') {
      const payload = n.widget;
      if (!payload) {
        record(n.ruleId, 'widget-payload-missing', 'failure');
        return false;
      }
      const id = payload.id || (deps.newId ?? newMessageId)(now);
      const message: WidgetMessage = {
        id,
        priority: payload.priority,
        text: payload.text,
        actions: payload.actions ?? [],
        ttlMs: payload.ttlMs ?? widgetDefaultTtlMs[payload.priority],
        moment: payload.moment ?? momentForRule(n.ruleId),
        ...(payload.checkIn ? { checkIn: payload.checkIn } : {}),
      };
      let delivery: WidgetDelivery;
      try {
        delivery = await deps.widget.deliver(message, { onAction: payload.onAction, onExpire: payload.onExpire });
      } catch {
        delivery = { delivered: false, ack: null, id };
      }
      if (delivery.delivered) {
        if (urgency === 'interruptive') cooldown = deps.now();
        record(n.ruleId, 'widget-delivered', 'success', delivery.id);
        chimeAfter(n.ruleId, delivery.id, profile);
        return true;
      }
      widgetDisposition = delivery.ack?.disposition ?? 'timeout';
      if (!decision.fallbackToDesktop) {
        record(n.ruleId, `widget-${widgetDisposition}`, 'skipped', delivery.id);
        return false;
      }
    }

    let result: NotificationResult;
    try {
      result = await deps.notifications.showFromTemplate(withSoundSetting(n.template, profile.play_sounds !== false));
    } catch (error) {
      result = { success: false, notificationId: '', error: error instanceof Error ? error.message : String(error) };
    }
    if (!result.success) {
      record(n.ruleId, `failed-${errorSlug(result.error)}`, 'failure', result.notificationId || undefined);
      return false;
    }
    if (urgency === 'interruptive') cooldown = deps.now();
    try {
      n.onDesktopShown?.(result.notificationId);
    } catch {
      // A caller's follow-up never undoes a shown notification.
    }
    record(n.ruleId, widgetDisposition ? `delivered-after-widget-${widgetDisposition}` : 'delivered', 'success', result.notificationId);
    return true;
  };

  return { send, record, stampOf: (key) => stamps.get(key) ?? 0, cooldownAt: () => cooldown };
}
