// What the automations need from the desktop widget's channel: the main window hands them its
// channel (services/widget/widgetChannel); tests hand them a fake, or the port that shows nothing.
import { newMessageId, type WidgetDelivery, type WidgetHandlers, type WidgetMessage } from '../../widget/widgetChannel';

export type {
  WidgetAck,
  WidgetDelivery,
  WidgetDisposition,
  WidgetHandlers,
  WidgetMessage,
  WidgetPriority,
} from '../../widget/widgetChannel';

export interface WidgetPort {
  deliver(message: WidgetMessage, handlers?: WidgetHandlers): Promise<WidgetDelivery>;
  cancel(id: string): void;
  /** The message last handed to the widget and still its own (none without a channel behind). */
  lastWidgetMessageId?(): string | null;
}

export function messageId(prefix: string, now: number): string {
  return newMessageId(now, prefix);
}

/** A port with no widget behind it: every message is answered as not shown. */
export const notShownWidget: WidgetPort = {
  async deliver(message) {
    const id = message.id ?? `wm-${Date.now()}`;
    return { delivered: false, ack: { id, disposition: 'dropped-hidden' }, id };
  },
  cancel() {},
};
