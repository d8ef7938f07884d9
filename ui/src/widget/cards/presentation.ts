// How each moment looks on the widget: its glyph, tone and badge, and whether it is drawn as a
// short toast or as a card. An unknown moment is drawn as the flame toast.
import type { InboxMessage } from '../inbox/widgetInbox';
import { readAwayFromDropped } from '../../services/coach/readBack';

export type CardTone = 'focus' | 'idle' | 'break' | 'productive' | 'accent';

export interface MomentPresentation {
  icon: string;
  tone: CardTone;
  /** Drawn as a toast when the message carries no actions. */
  toast: boolean;
  badge: string;
}

export const DEFAULT_BADGE = 'Zendaro';

const row = (icon: string, tone: CardTone, toast: boolean, badge = DEFAULT_BADGE): MomentPresentation => ({ icon, tone, toast, badge });

export const MOMENT_PRESENTATION: Readonly<Record<string, MomentPresentation>> = {
  'check-in': row('message-circle', 'focus', false, 'Check-in'),
  'idle-return-offer': row('clock', 'idle', false, 'Away'),
  'app-suggest': row('app-window', 'accent', false, 'Suggestion'),
  idle: row('hourglass', 'idle', false, 'Idle'),
  'break-over': row('coffee', 'break', false, 'Break'),
  'autostart-lit': row('zap', 'accent', true),
  'session-hour': row('timer', 'focus', true),
  'break-started': row('coffee', 'break', true),
  'break-left': row('alarm-clock', 'break', true),
  'goal-halfway': row('target', 'productive', true),
  'goal-reached': row('circle-check-big', 'productive', false, 'Goal'),
  'goal-exceeded': row('flag', 'productive', true),
  'pacing-behind': row('gauge', 'accent', false, 'Pace'),
  'schedule-not-tracking': row('sunrise', 'accent', true),
  'not-tracking': row('play', 'accent', false, 'Not tracking'),
  'working-glance': row('flame', 'accent', true),
  reset: row('coffee', 'break', false, 'Break'),
  'block-done': row('circle-check', 'focus', true),
  'end-of-day': row('sunset', 'accent', false, 'End of day'),
  week: row('calendar-days', 'focus', false, 'Your week'),
  'block-start': row('calendar-clock', 'focus', false, 'Calendar'),
  'block-over': row('arrow-left-right', 'accent', false, 'Calendar'),
  estimate: row('hourglass', 'idle', false, 'Estimate'),
  meeting: row('video', 'focus', false, 'Meeting'),
};

export function momentPresentation(moment: string | null | undefined): MomentPresentation | null {
  return moment && Object.hasOwn(MOMENT_PRESENTATION, moment) ? MOMENT_PRESENTATION[moment]! : null;
}

export type MessageLook =
  | { kind: 'toast'; icon: string; tone: CardTone }
  | { kind: 'card'; icon: string; tone: CardTone; badge: string }
  | { kind: 'check-in-form'; icon: string; tone: CardTone; badge: string };

/** The widget window here can take typing: a check-in that asks is the form. */
export const WIDGET_TAKES_TYPING = true;

const FLAME_TOAST: MessageLook = { kind: 'toast', icon: 'flame', tone: 'accent' };

export function messageLook(message: Pick<InboxMessage, 'moment' | 'actions' | 'text'>, takesTyping = WIDGET_TAKES_TYPING): MessageLook {
  const asks = message.actions.length > 0;
  const shown = momentPresentation(message.moment);
  if (!asks) {
    if (message.moment === 'idle-return-offer') {
      return { kind: 'toast', icon: 'check', tone: readAwayFromDropped(message.text) !== null ? 'accent' : 'productive' };
    }
    // No moment, or one this widget does not know: the flame toast.
    if (!shown) return FLAME_TOAST;
    if (shown.toast) return { kind: 'toast', icon: shown.icon, tone: shown.tone };
  }
  if (!shown) return { kind: 'card', icon: 'flame', tone: 'accent', badge: DEFAULT_BADGE };
  if (message.moment === 'check-in' && asks && takesTyping) return { kind: 'check-in-form', icon: shown.icon, tone: shown.tone, badge: shown.badge };
  return { kind: 'card', icon: shown.icon, tone: shown.tone, badge: shown.badge };
}
