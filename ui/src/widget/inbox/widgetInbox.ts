// The widget's message slot as a pure reducer: whether a message from main shows or is dropped,
// its lifetime and hold, and the reports that go back. The hook (useWidgetInbox) sends the reports.
import {
  isWidgetPriority,
  widgetDefaultTtlMs,
  widgetPriorityRank,
  type WidgetAction,
  type WidgetDisposition,
  type WidgetPriority,
} from '../../services/widget/widgetChannel';

/** A "widget:message" as the widget takes it: read defensively, the sender is another page. */
export interface InboxMessage {
  id: string;
  priority: WidgetPriority;
  text: string;
  actions: WidgetAction[];
  ttlMs: number;
  moment: string | null;
  deadlineAt: number | null;
  checkIn?: unknown;
  week?: unknown;
  preview?: boolean;
}

export interface ShowingMessage {
  message: InboxMessage;
  /** When its lifetime started or last resumed. */
  shownAt: number;
  receivedAt: number;
  heldAt: number | null;
}

export interface InboxState {
  showing: ShowingMessage | null;
}

export type InboxInput =
  | { kind: 'receive'; payload: unknown; now: number; busy: boolean }
  | { kind: 'cancel'; payload: unknown }
  | { kind: 'tick'; now: number }
  | { kind: 'hold'; on: boolean; now: number }
  | { kind: 'action'; actionId: string }
  | { kind: 'dismiss' };

/** What goes back to main. */
export type InboxReport =
  | { event: 'widget:message-ack'; payload: { id: string; disposition: Exclude<WidgetDisposition, 'dropped-hidden'> } }
  | { event: 'widget:message-expired'; payload: { id: string } }
  | { event: 'widget:action'; payload: { messageId: string; actionId: string; source: 'widget' } };

export interface InboxStep {
  state: InboxState;
  reports: InboxReport[];
}

export const INBOX_TICK_MS = 500;
export const EMPTY_INBOX: InboxState = { showing: null };

function readActions(value: unknown): WidgetAction[] {
  if (!Array.isArray(value)) return [];
  const actions: WidgetAction[] = [];
  for (const item of value) {
    if (!item || typeof item !== 'object') continue;
    const { id, label, tone } = item as Record<string, unknown>;
    if (typeof id !== 'string' || !id || typeof label !== 'string') continue;
    actions.push(tone === 'primary' ? { id, label, tone } : { id, label });
  }
  return actions;
}

/** Null for anything that is no message: not an object, or without a text id. */
export function readInboxMessage(payload: unknown): InboxMessage | null {
  if (!payload || typeof payload !== 'object' || Array.isArray(payload)) return null;
  const raw = payload as Record<string, unknown>;
  if (typeof raw.id !== 'string' || !raw.id) return null;
  // An unknown priority is the least urgent one: it never pushes a known message away.
  const priority: WidgetPriority = isWidgetPriority(raw.priority) ? raw.priority : 'coach';
  const ttl = raw.ttlMs;
  const message: InboxMessage = {
    id: raw.id,
    priority,
    text: typeof raw.text === 'string' ? raw.text : '',
    actions: readActions(raw.actions),
    ttlMs: typeof ttl === 'number' && Number.isFinite(ttl) && ttl >= 0 ? ttl : widgetDefaultTtlMs[priority],
    moment: typeof raw.moment === 'string' ? raw.moment : null,
    deadlineAt: typeof raw.deadlineAt === 'number' && Number.isFinite(raw.deadlineAt) ? raw.deadlineAt : null,
  };
  if (raw.checkIn !== undefined) message.checkIn = raw.checkIn;
  if (raw.week !== undefined) message.week = raw.week;
  if (raw.preview === true) message.preview = true;
  return message;
}

const ack = (id: string, disposition: Exclude<WidgetDisposition, 'dropped-hidden'>): InboxReport => ({
  event: 'widget:message-ack',
  payload: { id, disposition },
});

/** Milliseconds of lifetime used so far; a held message stands still. */
export function lifetimeUsed(showing: ShowingMessage, now: number): number {
  return Math.max(0, (showing.heldAt ?? now) - showing.shownAt);
}

export function widgetInbox(state: InboxState, input: InboxInput): InboxStep {
  const same = { state, reports: [] };
  const { showing } = state;
  switch (input.kind) {
    case 'receive': {
      const message = readInboxMessage(input.payload);
      if (!message) return same;
      if (message.deadlineAt !== null && input.now > message.deadlineAt) return { state, reports: [ack(message.id, 'dropped-stale')] };
      if (input.busy) return { state, reports: [ack(message.id, 'dropped-busy')] };
      if (showing && widgetPriorityRank[message.priority] >= widgetPriorityRank[showing.message.priority]) {
        return { state, reports: [ack(message.id, 'dropped-busy')] };
      }
      // A replaced message ends silently: main's rules treat it as they treat any unanswered one.
      return { state: { showing: { message, shownAt: input.now, receivedAt: input.now, heldAt: null } }, reports: [ack(message.id, 'shown')] };
    }
    case 'cancel': {
      const id = payloadId(input.payload);
      if (!showing || !id || id !== showing.message.id) return same;
      return { state: EMPTY_INBOX, reports: [] };
    }
    case 'tick': {
      if (!showing || showing.heldAt !== null) return same;
      if (input.now - showing.shownAt < showing.message.ttlMs) return same;
      return { state: EMPTY_INBOX, reports: [{ event: 'widget:message-expired', payload: { id: showing.message.id } }] };
    }
    case 'hold': {
      if (!showing) return same;
      if (input.on) {
        if (showing.heldAt !== null) return same;
        return { state: { showing: { ...showing, heldAt: input.now } }, reports: [] };
      }
      if (showing.heldAt === null) return same;
      return { state: { showing: { ...showing, shownAt: showing.shownAt + (input.now - showing.heldAt), heldAt: null } }, reports: [] };
    }
    case 'action': {
      if (!showing) return same;
      return {
        state: EMPTY_INBOX,
        reports: [{ event: 'widget:action', payload: { messageId: showing.message.id, actionId: input.actionId, source: 'widget' } }],
      };
    }
    case 'dismiss': {
      if (!showing) return same;
      return { state: EMPTY_INBOX, reports: [{ event: 'widget:message-expired', payload: { id: showing.message.id } }] };
    }
  }
}

function payloadId(payload: unknown): string | null {
  if (!payload || typeof payload !== 'object') return null;
  const id = (payload as { id?: unknown }).id;
  return typeof id === 'string' && id ? id : null;
}
