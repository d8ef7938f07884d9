// The check-in as a form the person types into: the question, one line of input and the buttons.
import { Icon } from '../../components/Icon/Icon';
import { Card } from './Card';
import { IconButton } from './IconButton';
import { CHECK_IN_MAX, CHECK_IN_PLACEHOLDER, primaryButton } from './checkInForm';
import type { CheckInFormView } from './useCheckInForm';
import type { CardTone } from './presentation';

export function CheckInFormCard(props: {
  form: CheckInFormView;
  question: string;
  /** A line under the question; the form on the widget has none. */
  line?: string | null;
  icon: string;
  tone: CardTone;
  badge: string;
  life?: React.ReactNode;
  held: boolean;
  id: string;
  onAction(actionId: string): void;
  onClose(): void;
}) {
  const { form, question, line, icon, tone, badge, life, held, id, onAction, onClose } = props;
  const primary = primaryButton(form.draft, form.previous, form.saving);
  return (
    <Card
      badge={badge}
      icon={icon}
      tone={tone}
      text={question}
      line={line}
      asks
      onClose={onClose}
      className="is-form"
      id={id}
      moment="check-in"
      held={held}
      visual={
        <input
          className="widget-checkin__input"
          type="text"
          maxLength={CHECK_IN_MAX}
          placeholder={form.previous ?? CHECK_IN_PLACEHOLDER}
          aria-label="What you did"
          value={form.draft}
          onFocus={() => form.setFocused(true)}
          onBlur={() => form.setFocused(false)}
          onChange={(event) => form.setDraft(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && !event.shiftKey) {
              event.preventDefault();
              void form.save();
            } else if (event.key === 'Escape') {
              event.currentTarget.blur();
            }
          }}
        />
      }
      actions={
        <div className="widget-message__actions">
          {form.error ? (
            <span className="widget-checkin__error" role="alert">
              {form.error}
            </span>
          ) : (
            <IconButton glyph="arrow-left-right" label="Switch project" className="widget-message__lead" onClick={() => onAction('checkin-switch')} />
          )}
          <span className="widget-message__spacer" />
          <button type="button" className="widget-message__action" onClick={() => onAction('checkin-skip')}>
            Skip
          </button>
          <button
            type="button"
            className="widget-message__action is-primary"
            aria-label={primary.accessibleLabel}
            disabled={primary.disabled}
            onClick={() => void form.save()}
          >
            {primary.kind === 'same' && <Icon name="arrow-left" size={13} />}
            {primary.label}
          </button>
        </div>
      }
      life={life}
    />
  );
}
