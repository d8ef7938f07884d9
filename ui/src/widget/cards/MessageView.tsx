// Main's message in the widget's slot, drawn from its moment: a toast, a card or the check-in form.
import { lifetimeUsed, type ShowingMessage } from '../inbox/widgetInbox';
import { Card, CardButtonRow } from './Card';
import { CheckInFormCard } from './CheckInForm';
import { LifetimeBar } from './LifetimeBar';
import { Toast } from './Toast';
import { VisualView } from './VisualView';
import { cardButtons } from './buttons';
import { useAppGlyph } from './glyph';
import { explainingLine } from './lines';
import { messageLook } from './presentation';
import type { CheckInFormView } from './useCheckInForm';
import { cardVisual } from './visuals';
import type { WidgetContext } from './widgetContext';

export interface MessageViewProps {
  showing: ShowingMessage;
  context: WidgetContext;
  form: CheckInFormView;
  onAction(actionId: string): void;
  onClose(): void;
}

export function MessageView({ showing, context, form, onAction, onClose }: MessageViewProps) {
  const { message } = showing;
  const look = messageLook(message);
  const held = showing.heldAt !== null;
  const visual = look.kind === 'card' ? cardVisual(message, context, showing.receivedAt) : null;
  const glyph = useAppGlyph(visual?.kind === 'app' ? visual.app : null);
  const life = (
    <LifetimeBar key={`${message.id}:${showing.shownAt}`} ttlMs={message.ttlMs} usedMs={lifetimeUsed(showing, Date.now())} held={held} />
  );
  if (look.kind === 'toast') {
    return (
      <Toast icon={look.icon} tone={look.tone} text={message.text} id={message.id} moment={message.moment} held={held}>
        {life}
      </Toast>
    );
  }
  if (look.kind === 'check-in-form') {
    return (
      <CheckInFormCard
        form={form}
        question={message.text}
        icon={look.icon}
        tone={look.tone}
        badge={look.badge}
        life={life}
        held={held}
        id={message.id}
        onAction={onAction}
        onClose={onClose}
      />
    );
  }
  const ring = visual?.kind === 'ring';
  return (
    <Card
      badge={look.badge}
      icon={look.icon}
      tone={look.tone}
      text={message.text}
      asks={message.actions.length > 0}
      onClose={onClose}
      id={message.id}
      moment={message.moment}
      held={held}
      beside={ring && visual ? <VisualView visual={visual} glyph={null} /> : null}
      line={explainingLine(message.moment, message.text, context)}
      visual={!ring && visual ? <VisualView visual={visual} glyph={glyph} /> : null}
      actions={<CardButtonRow buttons={cardButtons(message.actions, message.text)} onPress={onAction} />}
      life={life}
    />
  );
}
