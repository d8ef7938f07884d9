// The popup's focus sessions: a start, a finished work block and the end of a break.

import { NotificationTemplates } from '../../notifications/notificationTemplates';
import { coachActions } from '../../coach/buildCoachMoment';
import { projectName } from '../../coach/coachCopy';
import { coachSurface, on, type Rule, type RuleHost } from './ruleHost';

export const FOCUS_LIFECYCLE_EVENT = 'candle:focus-session-lifecycle';

interface LifecycleDetail {
  type?: unknown;
  templateId?: unknown;
  blockNumber?: unknown;
  totalSessionSeconds?: unknown;
  workDurationMinutes?: unknown;
}

const part = (value: unknown) => (typeof value === 'string' || typeof value === 'number' ? String(value) : '');

export function focusEventsRule(host: RuleHost, target: EventTarget | null = typeof window === 'undefined' ? null : window): Rule & { onLifecycle(detail: unknown): void } {
  let breakOverCard: string | null = null;

  const onLifecycle = (raw: unknown) => {
    const i = host.inputs();
    const detail = (raw && typeof raw === 'object' ? raw : {}) as LifecycleDetail;
    const tail = `${part(detail.templateId)}:${part(detail.blockNumber)}:${part(detail.totalSessionSeconds)}`;
    const focusOn = on(i.profile?.focus_notifications_enabled, false);
    if (detail.type === 'session-start') {
      const given = typeof detail.workDurationMinutes === 'number' && Number.isFinite(detail.workDurationMinutes) ? detail.workDurationMinutes : null;
      const fallback = typeof i.profile?.focus_duration_minutes === 'number' && Number.isFinite(i.profile.focus_duration_minutes) ? i.profile.focus_duration_minutes : 25;
      void host.send({
        ruleId: 'focus-session-start',
        template: NotificationTemplates.FOCUS_SESSION_START(Math.max(1, Math.round(given ?? fallback))),
        enabled: focusOn,
        throttleKey: `focus-session-start:${tail}`,
        throttleIntervalMs: 1000,
        surfacePolicy: 'prefer-in-app-when-frontmost',
      });
    } else if (detail.type === 'work-complete') {
      void host.send({
        ruleId: 'focus-session-complete',
        template: NotificationTemplates.FOCUS_SESSION_COMPLETE(),
        enabled: focusOn,
        throttleKey: `focus-session-complete:${tail}`,
        throttleIntervalMs: 1000,
        surfacePolicy: 'prefer-in-app-when-frontmost',
      });
    } else if (detail.type === 'break-complete') {
      const id = host.newId();
      breakOverCard = id;
      const offered = coachActions.breakOver.map((a) => a.id);
      void host.send({
        ruleId: 'break-ending',
        template: NotificationTemplates.BREAK_ENDING(),
        enabled: on(i.profile?.break_over_notification_enabled, true),
        throttleKey: `break-ending:${tail}`,
        throttleIntervalMs: 1000,
        urgency: 'interruptive',
        surfacePolicy: coachSurface(host, 'desktop-first'),
        widget: {
          id,
          priority: 'coach',
          text: host.line('break-over', { project: projectName(i.activeProject?.name) }),
          actions: coachActions.breakOver.map((a) => ({ ...a })),
          ttlMs: 12_000,
          onAction: (actionId) => host.coachAction(actionId, offered),
        },
      });
    }
  };

  const listener = (event: Event) => onLifecycle((event as CustomEvent).detail);
  target?.addEventListener(FOCUS_LIFECYCLE_EVENT, listener);

  return {
    onLifecycle,
    update() {
      const state = host.inputs().focus;
      const inBreak = !!state?.isActive && (state.sessionState === 'break' || state.sessionState === 'break_complete');
      if (breakOverCard && !inBreak) {
        host.cancelWidget(breakOverCard);
        breakOverCard = null;
      }
    },
    dispose: () => target?.removeEventListener(FOCUS_LIFECYCLE_EVENT, listener),
  };
}
