// The plain message card above the candle: the text, one button per action, "Dismiss" and the
// lifetime bar. The cards issue draws each moment's own card in its place.
import { lifetimeUsed } from './widgetInbox';
import type { WidgetInboxView } from './useWidgetInbox';

export function InboxSlot({ inbox }: { inbox: WidgetInboxView }) {
  const { showing, now } = inbox;
  if (!showing) return null;
  const { message } = showing;
  const hasActions = message.actions.length > 0;
  const left = message.ttlMs > 0 ? Math.max(0, 1 - lifetimeUsed(showing, now) / message.ttlMs) : null;
  // The lifetime pauses while the pointer rests on a card that asks something.
  const hold = (on: boolean) => () => hasActions && inbox.hold(on);
  return (
    <>
      <div
        className="widget-message"
        role={hasActions ? 'alertdialog' : 'status'}
        aria-label={message.text}
        data-message-id={message.id}
        data-moment={message.moment ?? ''}
        data-held={showing.heldAt !== null ? 'true' : 'false'}
        onPointerEnter={hold(true)}
        onPointerLeave={hold(false)}
      >
        <p className="widget-message__text">{message.text}</p>
        <div className="widget-message__actions">
          {message.actions.map((action) => (
            <button
              key={action.id}
              type="button"
              className={`widget-message__action${action.tone === 'primary' ? ' is-primary' : ''}`}
              onClick={() => inbox.triggerAction(action.id)}
            >
              {action.label}
            </button>
          ))}
          <button type="button" className="widget-message__dismiss" onClick={inbox.dismiss}>
            Dismiss
          </button>
        </div>
        {left !== null && (
          <div className="widget-message__life" aria-hidden="true">
            <div className="widget-message__life-left" style={{ transform: `scaleX(${left})` }} />
          </div>
        )}
      </div>
    </>
  );
}
