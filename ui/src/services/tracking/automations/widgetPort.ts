// What the automations need from the desktop widget's channel. Until the channel lands, the port
// answers every message as not shown, so offers live in the popup only and notices go nowhere.

export type WidgetPriority = 'idle-return' | 'check-in' | 'autostart' | 'app-suggest' | 'coach';
export type WidgetDisposition = 'shown' | 'dropped-stale' | 'dropped-busy' | 'dropped-hidden';

export interface WidgetMessage {
  id?: string;
  priority: WidgetPriority;
  text: string;
  actions: Array<{ id: string; label: string; tone?: 'primary' }>;
  ttlMs: number;
  moment: string | null;
}

export interface WidgetHandlers {
  onAction?: (actionId: string) => void;
  onExpire?: () => void;
}

export interface WidgetDelivery {
  delivered: boolean;
  ack: { id: string; disposition: WidgetDisposition } | null;
  id: string;
}

export interface WidgetPort {
  deliver(message: WidgetMessage, handlers?: WidgetHandlers): Promise<WidgetDelivery>;
  cancel(id: string): void;
}

export function messageId(prefix: string, now: number): string {
  const uuid = globalThis.crypto?.randomUUID?.();
  return uuid ?? `${prefix}-${now}-${Math.random().toString(36).slice(2, 10).padEnd(8, '0')}`;
}

export const notShownWidget: WidgetPort = {
  async deliver(message) {
    const id = message.id ?? messageId('wm', Date.now());
    return { delivered: false, ack: { id, disposition: 'dropped-hidden' }, id };
  },
  cancel() {},
};
