// A message card: the badge and the close button, the text (with a ring beside it), the
// explaining line, a visual, the buttons and the lifetime bar.
import type { ReactNode } from 'react';
import { Icon } from '../../components/Icon/Icon';
import { IconButton } from './IconButton';
import type { CardButtons } from './buttons';
import type { CardTone } from './presentation';

export interface CardProps {
  badge: string;
  icon: string;
  tone: CardTone;
  text: string;
  /** Announced as an alert dialog when it asks something, else as a status. */
  asks: boolean;
  onClose(): void;
  beside?: ReactNode;
  line?: string | null;
  visual?: ReactNode;
  actions?: ReactNode;
  life?: ReactNode;
  className?: string;
  id?: string;
  moment?: string | null;
  held?: boolean;
}

export function Card(props: CardProps) {
  const { badge, icon, tone, text, asks, onClose, beside, line, visual, actions, life, className, id, moment, held } = props;
  return (
    <div
      className={['widget-message', 'is-card', `is-tone-${tone}`, className].filter(Boolean).join(' ')}
      role={asks ? 'alertdialog' : 'status'}
      aria-label={text}
      data-message-id={id}
      data-moment={moment ?? ''}
      data-held={held ? 'true' : 'false'}
    >
      <div className="widget-message__head">
        <span className="widget-message__badge">
          <Icon name={icon} size={13} />
          {badge}
        </span>
        <IconButton glyph="x" label="Dismiss" className="widget-message__dismiss" onClick={onClose} />
      </div>
      <div className="widget-message__body">
        <p className="widget-message__text">{text}</p>
        {beside}
      </div>
      {line && <p className="widget-message__line">{line}</p>}
      {visual}
      {actions}
      {life}
    </div>
  );
}

export function CardButtonRow({ buttons, onPress }: { buttons: CardButtons; onPress(actionId: string): void }) {
  if (!buttons.lead && buttons.buttons.length === 0) return null;
  return (
    <div className="widget-message__actions">
      {buttons.lead && <IconButton glyph={buttons.lead.glyph!} label={buttons.lead.label} className="widget-message__lead" onClick={() => onPress(buttons.lead!.id)} />}
      <span className="widget-message__spacer" />
      {buttons.buttons.map((b) => (
        <button key={b.id} type="button" className={`widget-message__action${b.primary ? ' is-primary' : ''}`} onClick={() => onPress(b.id)}>
          {b.glyph && <Icon name={b.glyph} size={13} />}
          {b.label}
        </button>
      ))}
    </div>
  );
}
