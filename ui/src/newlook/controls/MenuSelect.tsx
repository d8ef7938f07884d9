// A button that opens a single-choice menu.
import { useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { Check, ChevronDown } from 'lucide-react';
import { PopoverPanel } from './PopoverPanel';
import { usePopover } from './usePopover';
import './controls.css';

export interface MenuOption {
  key: string;
  label: string;
  detail?: string;
}

export interface MenuSelectProps {
  value: string;
  onChange: (key: string) => void;
  options: readonly MenuOption[];
  label: string;
  heading?: ReactNode;
  note?: ReactNode;
  icon?: ReactNode;
  variant?: 'plain' | 'field';
  align?: 'end' | 'start';
  fit?: boolean;
  className?: string;
}

export function MenuSelect({ value, onChange, options, label, heading, note, icon, variant = 'field', align = 'end', fit = true, className = '' }: MenuSelectProps) {
  const popover = usePopover<HTMLButtonElement>();
  const { open, setOpen, close, containerRef, triggerRef, panelRef, contains } = popover;
  const panelId = useId();
  const items = useRef<Array<HTMLButtonElement | null>>([]);
  const currentIndex = Math.max(0, options.findIndex((option) => option.key === value));
  const current = options[currentIndex];
  const [focused, setFocused] = useState(currentIndex);

  useEffect(() => {
    if (!open) return;
    setFocused(currentIndex);
    items.current[currentIndex]?.focus();
    // Only on opening: later value changes close the menu anyway.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  const moveTo = (index: number) => {
    const wrapped = (index + options.length) % options.length;
    setFocused(wrapped);
    items.current[wrapped]?.focus();
  };

  const onMenuKeyDown = (event: React.KeyboardEvent) => {
    const to = { ArrowDown: focused + 1, ArrowUp: focused - 1, Home: 0, End: options.length - 1 }[event.key];
    if (to === undefined) return;
    event.preventDefault();
    moveTo(to);
  };

  const choose = (key: string) => {
    onChange(key);
    close(true);
  };

  return (
    <div
      ref={containerRef}
      className={`nl-menu-select is-${variant} ${className}`.trim()}
      onBlur={(event) => {
        // Focus moving to a known element outside the control closes it; a press on a bare part
        // of the panel (no related target) leaves it open.
        if (open && event.relatedTarget && !contains(event.relatedTarget as Node)) close(false);
      }}
    >
      <button
        ref={triggerRef}
        type="button"
        className="nl-menu-trigger"
        aria-label={label}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? panelId : undefined}
        onClick={() => setOpen((was) => !was)}
      >
        {icon && <span className="nl-menu-icon" aria-hidden="true">{icon}</span>}
        <span className="nl-menu-current">{current?.label ?? ''}</span>
        <ChevronDown className="nl-menu-chevron" size={15} aria-hidden="true" />
      </button>
      {open && (
        <PopoverPanel anchor={triggerRef.current} panelRef={panelRef} align={align} fit={fit} className="nl-menu-panel" id={panelId}>
          {heading && <div className="nl-menu-heading">{heading}</div>}
          <div role="menu" aria-label={label} className="nl-menu-list" onKeyDown={onMenuKeyDown}>
            {options.map((option, index) => {
              const checked = index === currentIndex;
              return (
                <button
                  key={option.key}
                  ref={(element) => void (items.current[index] = element)}
                  type="button"
                  role="menuitemradio"
                  aria-checked={checked}
                  tabIndex={index === focused ? 0 : -1}
                  className="nl-menu-item"
                  onClick={() => choose(option.key)}
                >
                  <span className="nl-menu-item-words">
                    <span className="nl-menu-item-label">{option.label}</span>
                    {option.detail && <span className="nl-menu-item-detail">{option.detail}</span>}
                  </span>
                  {checked && <Check className="nl-menu-check" size={15} aria-hidden="true" />}
                </button>
              );
            })}
          </div>
          {note && <div className="nl-menu-note">{note}</div>}
        </PopoverPanel>
      )}
    </div>
  );
}
