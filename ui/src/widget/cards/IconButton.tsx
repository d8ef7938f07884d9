// A button drawn as its glyph alone: the label is its accessible name and its tooltip.
import { Icon } from '../../components/Icon/Icon';

export function IconButton(props: { glyph: string; label: string; onClick(): void; className?: string; disabled?: boolean }) {
  const { glyph, label, onClick, className, disabled } = props;
  return (
    <button type="button" className={['widget-icon-button', className].filter(Boolean).join(' ')} aria-label={label} title={label} disabled={disabled} onClick={onClick}>
      <Icon name={glyph} size={14} />
    </button>
  );
}
