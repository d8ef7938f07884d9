// The main window's side of the message protocol with the desktop widget ("mini"): hands one
// message over, waits briefly for the widget's answer, and routes the widget's later reports back
// to whoever sent the message. It also keeps main's view of whether the widget is alive.
import { emitTo, listen, type Unlisten } from '../../platform';
import { systemClock, type TimerHandle, type TrackingClock } from '../tracking/clock';
import { trackEvent } from '../telemetry';
import { readWidgetPrefs } from './widgetPrefs';

export type WidgetPriority = 'idle-return' | 'check-in' | 'autostart' | 'app-suggest' | 'coach';
export type WidgetDisposition = 'shown' | 'dropped-stale' | 'dropped-busy' | 'dropped-hidden';

export interface WidgetAction {
  id: string;
  label: string;
  tone?: 'primary';
}

/** "widget:message" as a sender gives it; the channel adds `id` when missing and `deadlineAt`. */
export interface WidgetMessage {
  id?: string;
  priority: WidgetPriority;
  text: string;
  actions: WidgetAction[];
  ttlMs: number;
  moment: string | null;
  checkIn?: { sinceMs: number; entryId: string | null; projectId: string | null };
  week?: { seconds: number[]; today: number; letters?: string };
  preview?: boolean;
}

export interface SentWidgetMessage extends WidgetMessage {
  id: string;
  deadlineAt: number;
}

export interface WidgetAck {
  id: string;
  disposition: WidgetDisposition;
}

export interface WidgetHandlers {
  onAction?: (actionId: string) => void;
  onExpire?: () => void;
}

export interface WidgetDelivery {
  delivered: boolean;
  /** Null when the widget gave no answer (timeout, a refused send). */
  ack: WidgetAck | null;
  id: string;
}

export interface DeliverOptions {
  /** "Try it" previews show even for a muted moment. */
  ignoreMute?: boolean;
}

export type WidgetReport =
  | { kind: 'action'; messageId: string; actionId: string }
  | { kind: 'expire'; messageId: string };

export const WIDGET_LABEL = 'mini';
export const MAIN_LABEL = 'main';
export const WIDGET_MESSAGE_EVENT = 'widget:message';
export const WIDGET_ACK_EVENT = 'widget:message-ack';
export const WIDGET_CANCEL_EVENT = 'widget:message-cancel';
export const WIDGET_EXPIRED_EVENT = 'widget:message-expired';
export const WIDGET_ACTION_EVENT = 'widget:action';
export const WIDGET_ALIVE_EVENT = 'widget:alive';

/** How long main waits for the ack, and how much sooner the widget must have taken it. */
export const ACK_WAIT_MS = 2000;
export const DEADLINE_MARGIN_MS = 250;
export const CREATION_GRACE_MS = 20_000;
export const BEAT_LIMIT_MS = 20_000;
/** A running widget counts as gone this long after its last beat, for deliveries. */
export const AVAILABLE_BEAT_LIMIT_MS = 15_000;

/** A lower rank is more urgent. */
export const widgetPriorityRank: Readonly<Record<WidgetPriority, number>> = {
  'idle-return': 1,
  'check-in': 2,
  autostart: 3,
  'app-suggest': 4,
  coach: 5,
};

export const widgetDefaultTtlMs: Readonly<Record<WidgetPriority, number>> = {
  'idle-return': 300_000,
  'check-in': 120_000,
  autostart: 8000,
  'app-suggest': 45_000,
  coach: 8000,
};

export function isWidgetPriority(value: unknown): value is WidgetPriority {
  return typeof value === 'string' && Object.hasOwn(widgetPriorityRank, value);
}

export const widgetMomentIds = [
  'check-in',
  'idle-return-offer',
  'app-suggest',
  'idle',
  'break-over',
  'autostart-lit',
  'session-hour',
  'break-started',
  'break-left',
  'goal-halfway',
  'goal-reached',
  'goal-exceeded',
  'pacing-behind',
  'schedule-not-tracking',
  'not-tracking',
  'working-glance',
  'reset',
  'block-done',
  'end-of-day',
  'week',
  'block-start',
  'block-over',
  'estimate',
  'meeting',
] as const;
export type WidgetMomentId = (typeof widgetMomentIds)[number];

export const ruleMoments: Readonly<Record<string, WidgetMomentId>> = {
  'project-checkin': 'check-in',
  'idle-threshold': 'idle',
  'idle-extended-15': 'idle',
  'idle-extended-30': 'idle',
  'goal-halfway': 'goal-halfway',
  'goal-achieved': 'goal-reached',
  'goal-exceeded': 'goal-exceeded',
  'break-ending': 'break-over',
  'schedule-not-tracking': 'schedule-not-tracking',
  'goal-pacing-behind': 'pacing-behind',
  'not-tracking-nudge': 'not-tracking',
  'coach-session-hour': 'session-hour',
  'coach-break-left': 'break-left',
  'coach-break-started': 'break-started',
};

/** Own keys only: "constructor" or "__proto__" are no rule. */
export function momentForRule(ruleId: string): WidgetMomentId | null {
  return Object.hasOwn(ruleMoments, ruleId) ? ruleMoments[ruleId]! : null;
}

/** A random UUID; "<prefix>-<epoch ms>-<8 base-36 characters>" where the page has no UUID source. */
export function newMessageId(now: number, prefix = 'wm'): string {
  const uuid = typeof globalThis.crypto?.randomUUID === 'function' ? globalThis.crypto.randomUUID() : null;
  return uuid ?? `${prefix}-${now}-${Math.random().toString(36).slice(2, 10).padEnd(8, '0')}`;
}

const DISPOSITIONS: readonly string[] = ['shown', 'dropped-stale', 'dropped-busy', 'dropped-hidden'];

function idOf(payload: unknown, key: string): string | null {
  if (!payload || typeof payload !== 'object') return null;
  const value = (payload as Record<string, unknown>)[key];
  return typeof value === 'string' && value ? value : null;
}

export interface WidgetChannelDeps {
  clock: TrackingClock;
  emitTo(label: string, event: string, payload: unknown): Promise<void>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
  mutedMoments(): readonly string[];
  /** The analytics facade: told each delivery's priority. */
  track?(properties: Record<string, unknown>): void;
  newId?(now: number): string;
}

export class WidgetChannel {
  private readonly handlers = new Map<string, WidgetHandlers>();
  private readonly ackWaiters = new Map<string, (ack: WidgetAck | null) => void>();
  private acks: Promise<void> | null = null;
  private lastId: string | null = null;
  private fallback: ((report: WidgetReport) => void) | null = null;
  private routing: 'off' | 'subscribing' | 'on' = 'off';
  private visible = false;
  private createdAt = 0;
  private lastBeat = 0;

  constructor(private readonly deps: WidgetChannelDeps) {}

  async deliverWidgetMessage(message: WidgetMessage, handlers: WidgetHandlers = {}, options: DeliverOptions = {}): Promise<WidgetDelivery> {
    const { clock } = this.deps;
    const id = message.id || (this.deps.newId ?? newMessageId)(clock.now());
    const muted = message.moment !== null && message.moment !== undefined && this.deps.mutedMoments().includes(message.moment);
    if ((muted && !options.ignoreMute) || !this.isWidgetAvailable(clock.now())) {
      return { delivered: false, ack: { id, disposition: 'dropped-hidden' }, id };
    }
    this.handlers.set(id, handlers);
    this.lastId = id;
    this.ensureRouting();

    const answer = await this.sendAndWait({ ...message, id, deadlineAt: clock.now() + ACK_WAIT_MS - DEADLINE_MARGIN_MS });
    const delivered = answer?.disposition === 'shown';
    if (!delivered) {
      this.takeHandlers(id);
      // Without an answer the widget may still show it late: take it down there.
      if (!answer) this.sendCancel(id);
    }
    try {
      this.deps.track?.({ event: 'widget_message', priority: message.priority, delivered });
    } catch {
      // The facade never takes a delivery down.
    }
    return { delivered, ack: answer, id };
  }

  /** The ack, or null for no usable answer: 2000 ms without one, a refused send or subscription. */
  private async sendAndWait(message: SentWidgetMessage): Promise<WidgetAck | null> {
    const { clock } = this.deps;
    try {
      await this.ackSubscription();
    } catch {
      return null;
    }
    let settle: (ack: WidgetAck | null) => void = () => undefined;
    const answered = new Promise<WidgetAck | null>((resolve) => (settle = resolve));
    this.ackWaiters.set(message.id, settle);
    const timer: TimerHandle = clock.setTimeout(() => settle(null), ACK_WAIT_MS);
    this.deps.emitTo(WIDGET_LABEL, WIDGET_MESSAGE_EVENT, message).catch(() => settle(null));
    const ack = await answered;
    clock.clearTimeout(timer);
    if (this.ackWaiters.get(message.id) === settle) this.ackWaiters.delete(message.id);
    return ack;
  }

  // One subscription serves every delivery: each waits under its own id, so answers never cross,
  // and a delivery costs no listen and unlisten of its own. A failed subscription is tried again
  // by the next delivery.
  private ackSubscription(): Promise<void> {
    this.acks ??= this.deps
      .listen(WIDGET_ACK_EVENT, (payload) => {
        const id = idOf(payload, 'id');
        const waiter = id ? this.ackWaiters.get(id) : undefined;
        if (!id || !waiter) return;
        this.ackWaiters.delete(id);
        const disposition = (payload as { disposition?: unknown }).disposition;
        // An answer it cannot read is no answer: the widget may show it, so it is cancelled.
        waiter(typeof disposition === 'string' && DISPOSITIONS.includes(disposition) ? { id, disposition: disposition as WidgetDisposition } : null);
      })
      .then(
        () => undefined,
        (error: unknown) => {
          this.acks = null;
          throw error;
        },
      );
    return this.acks;
  }

  cancelWidgetMessage(id: string): void {
    this.takeHandlers(id);
    this.sendCancel(id);
  }

  /** The WidgetPort the automations use. */
  deliver(message: WidgetMessage, handlers?: WidgetHandlers, options?: DeliverOptions): Promise<WidgetDelivery> {
    return this.deliverWidgetMessage(message, handlers, options);
  }

  cancel(id: string): void {
    this.cancelWidgetMessage(id);
  }

  lastWidgetMessageId(): string | null {
    return this.lastId;
  }

  setWidgetFallbackListener(listener: (report: WidgetReport) => void): () => void {
    this.fallback = listener;
    this.ensureRouting();
    return () => {
      if (this.fallback === listener) this.fallback = null;
    };
  }

  setWidgetVisible(visible: boolean): void {
    this.visible = visible;
  }

  recordWidgetCreated(at: number): void {
    this.createdAt = at;
    this.lastBeat = 0;
  }

  recordWidgetBeat(at: number): void {
    this.lastBeat = at;
  }

  isWidgetVisible(): boolean {
    return this.visible;
  }

  /** The last beat's time, 0 when none came since the window was made. */
  lastWidgetBeatAt(): number {
    return this.lastBeat;
  }

  isWidgetSilent(now: number, grace = CREATION_GRACE_MS, limit = BEAT_LIMIT_MS): boolean {
    if (!this.visible) return false;
    if (this.lastBeat === 0) return this.createdAt > 0 && now - this.createdAt > grace;
    return now - this.lastBeat > limit;
  }

  isWidgetAvailable(now: number): boolean {
    return this.visible && !this.isWidgetSilent(now, CREATION_GRACE_MS, AVAILABLE_BEAT_LIMIT_MS);
  }

  private takeHandlers(id: string): WidgetHandlers | undefined {
    const taken = this.handlers.get(id);
    this.handlers.delete(id);
    if (this.lastId === id) this.lastId = null;
    return taken;
  }

  private sendCancel(id: string): void {
    this.deps.emitTo(WIDGET_LABEL, WIDGET_CANCEL_EVENT, { id }).catch(() => undefined);
  }

  private ensureRouting(): void {
    if (this.routing !== 'off') return;
    this.routing = 'subscribing';
    const subscriptions = [
      this.deps.listen(WIDGET_ACTION_EVENT, (payload) => {
        const messageId = idOf(payload, 'messageId');
        if (!messageId) return;
        const actionId = String((payload as { actionId?: unknown }).actionId ?? '');
        const taken = this.takeHandlers(messageId);
        if (taken) taken.onAction?.(actionId);
        else this.fallback?.({ kind: 'action', messageId, actionId });
      }),
      this.deps.listen(WIDGET_EXPIRED_EVENT, (payload) => {
        const messageId = idOf(payload, 'id');
        if (!messageId) return;
        const taken = this.takeHandlers(messageId);
        if (taken) taken.onExpire?.();
        else this.fallback?.({ kind: 'expire', messageId });
      }),
    ];
    void Promise.allSettled(subscriptions).then((results) => {
      if (results.every((r) => r.status === 'fulfilled')) {
        this.routing = 'on';
        return;
      }
      // Tried again on the next use, without a second listener for the half that worked.
      for (const r of results) if (r.status === 'fulfilled') r.value();
      this.routing = 'off';
    });
  }
}

let mainChannel: WidgetChannel | null = null;

/** The main window's one channel, on the page's clock and bridge. */
export function mainWidgetChannel(): WidgetChannel {
  mainChannel ??= new WidgetChannel({
    clock: systemClock,
    emitTo,
    listen,
    mutedMoments: () => readWidgetPrefs().mutedMoments,
    track: trackEvent,
  });
  return mainChannel;
}

/** Tests start from a fresh channel. */
export function resetMainWidgetChannel(): void {
  mainChannel = null;
}
