// A short line with its glyph, for moments that only tell.
import type { ReactNode } from 'react';
import { Icon } from '../../components/Icon/Icon';
import type { CardTone } from './presentation';

export function Toast(props: { icon: string; tone: CardTone; text: string; children?: ReactNode; id?: string; moment?: string | null; held?: boolean }) {
  const { icon, tone, text, children, id, moment, held } = props;
  return (
    <div
      className={`widget-message is-toast is-tone-${tone}`}
      role="status"
      aria-label={text}
      data-message-id={id}
      data-moment={moment ?? ''}
      data-held={held ? 'true' : 'false'}
    >
      <span className="widget-message__icon" aria-hidden="true">
        <Icon name={icon} size={15} />
      </span>
      <p className="widget-message__text">{text}</p>
      {children}
    </div>
  );
}
