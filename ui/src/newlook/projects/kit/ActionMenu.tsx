// A button with a popup menu: arrow keys move among enabled items (wrapping), Escape closes and
// refocuses the button, a press outside closes, choosing closes first and then runs the item.
import { useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { flushSync } from 'react-dom';
import { Icon } from '../../../components/Icon';

export interface ActionMenuItem {
  key?: string;
  label: string;
  hint?: string;
  icon?: ReactNode;
  disabled?: boolean;
  danger?: boolean;
  onSelect: () => void;
}

export interface ActionMenuProps {
  label: string;
  items: ActionMenuItem[];
  buttonContent?: ReactNode;
  buttonClassName?: string;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
}

export function ActionMenu({ label, items, buttonContent, buttonClassName = 'pp-icon-button', open: controlled, onOpenChange }: ActionMenuProps) {
  const [own, setOwn] = useState(false);
  const open = controlled ?? own;
  const setOpen = (next: boolean) => {
    if (controlled === undefined) setOwn(next);
    onOpenChange?.(next);
  };
  const button = useRef<HTMLButtonElement>(null);
  const wrap = useRef<HTMLDivElement>(null);
  const itemRefs = useRef<Array<HTMLButtonElement | null>>([]);
  const menuId = useId();
  const enabled = items.map((item, i) => (item.disabled ? -1 : i)).filter((i) => i >= 0);

  useEffect(() => {
    if (!open) return;
    itemRefs.current[enabled[0] ?? -1]?.focus();
    const onPress = (event: PointerEvent) => {
      if (wrap.current && !wrap.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('pointerdown', onPress, true);
    return () => document.removeEventListener('pointerdown', onPress, true);
    // Focus the first item only when the menu opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  const move = (from: number, step: number) => {
    if (enabled.length === 0) return;
    const at = enabled.indexOf(from);
    const next = at < 0 ? (step > 0 ? 0 : enabled.length - 1) : (at + step + enabled.length) % enabled.length;
    itemRefs.current[enabled[next]!]?.focus();
  };

  const choose = (item: ActionMenuItem) => {
    if (item.disabled) return;
    // The menu is gone before the item runs, so a dialog it opens takes the focus.
    flushSync(() => setOpen(false));
    item.onSelect();
  };

  return (
    <div className="pp-menu-wrap" ref={wrap}>
      <button
        ref={button}
        type="button"
        className={buttonClassName}
        aria-label={buttonContent ? undefined : label}
        title={label}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => setOpen(!open)}
      >
        {buttonContent ?? <Icon name="ellipsis" size={18} />}
      </button>
      {open && (
        <div className="pp-menu" role="menu" id={menuId} aria-label={label}>
          {items.map((item, i) => (
            <button
              key={item.key ?? item.label}
              ref={(el) => void (itemRefs.current[i] = el)}
              type="button"
              role="menuitem"
              tabIndex={-1}
              className={['pp-menu-item', item.danger && 'is-danger'].filter(Boolean).join(' ')}
              aria-disabled={item.disabled || undefined}
              onClick={() => choose(item)}
              onKeyDown={(event) => {
                if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
                  event.preventDefault();
                  move(i, event.key === 'ArrowDown' ? 1 : -1);
                } else if (event.key === 'Escape') {
                  event.preventDefault();
                  event.stopPropagation();
                  setOpen(false);
                  button.current?.focus();
                } else if (event.key === 'Tab') {
                  setOpen(false);
                }
              }}
            >
              {item.icon && <span className="pp-menu-icon">{item.icon}</span>}
              <span className="pp-menu-words">
                <span className="pp-menu-label">{item.label}</span>
                {item.hint && <span className="pp-menu-hint">{item.hint}</span>}
              </span>
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
