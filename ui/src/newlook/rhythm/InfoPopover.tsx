// An information popover: a small trigger and a titled panel of paragraphs beside it.
import { Info } from 'lucide-react';
import { useId, type ReactNode } from 'react';
import { PopoverPanel, usePopover } from '../controls';
import './infoPopover.css';

export interface InfoPopoverProps {
  /** The panel's title. */
  title: string;
  /** The trigger's accessible name. */
  label: string;
  /** Text shown beside the trigger's icon; none shows the icon alone. */
  text?: string;
  children: ReactNode;
}

export function InfoPopover({ title, label, text, children }: InfoPopoverProps) {
  const popover = usePopover();
  const id = useId();
  return (
    <div className="nl-info" ref={popover.containerRef}>
      <button
        ref={popover.triggerRef}
        type="button"
        className={text ? 'nl-info-trigger has-text' : 'nl-info-trigger'}
        aria-label={label}
        aria-expanded={popover.open}
        aria-controls={popover.open ? id : undefined}
        onClick={() => popover.setOpen((open) => !open)}
      >
        <Info size={15} aria-hidden="true" />
        {text ? <span>{text}</span> : null}
      </button>
      {popover.open ? (
        <PopoverPanel anchor={popover.triggerRef.current} panelRef={popover.panelRef} fit={false} className="nl-info-panel" role="dialog" label={title} id={id}>
          <h3>{title}</h3>
          {children}
        </PopoverPanel>
      ) : null}
    </div>
  );
}
