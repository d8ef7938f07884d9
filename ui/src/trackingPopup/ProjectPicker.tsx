// The project row's menu: the projects with today's time, then "Add project" and "Manage projects".

import { useEffect, useRef, type KeyboardEvent } from 'react';
import { PopupIcon } from './PopupIcon';
import { formatDuration } from './popupFormat';
import type { PopupProjectItem } from './popupRules';

export interface ProjectPickerProps {
  items: PopupProjectItem[];
  selectedId: string | null;
  onChoose(item: PopupProjectItem): void;
  onAdd?: () => void;
  onManage?: () => void;
  onClose(): void;
}

export function ProjectPicker({ items, selectedId, onChoose, onAdd, onManage, onClose }: ProjectPickerProps) {
  const menu = useRef<HTMLDivElement>(null);
  const entries = () => Array.from(menu.current?.querySelectorAll<HTMLElement>('[role^="menuitem"]') ?? []);

  useEffect(() => {
    const all = entries();
    (all.find((el) => el.getAttribute('aria-checked') === 'true') ?? all[0])?.focus();
    const onPress = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (menu.current && target && !menu.current.contains(target) && !(target as Element).closest?.('.tpv2-project-button')) onClose();
    };
    document.addEventListener('pointerdown', onPress);
    return () => document.removeEventListener('pointerdown', onPress);
    // Focus lands once, when the menu opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const onKeyDown = (event: KeyboardEvent) => {
    const all = entries();
    const at = all.indexOf(document.activeElement as HTMLElement);
    const go = (index: number) => all[(index + all.length) % all.length]?.focus();
    if (event.key === 'ArrowDown') go(at + 1);
    else if (event.key === 'ArrowUp') go(at - 1);
    else if (event.key === 'Home') go(0);
    else if (event.key === 'End') go(all.length - 1);
    else if (event.key === 'Escape') onClose();
    else return;
    event.preventDefault();
  };

  return (
    <div className="tpv2-picker" role="menu" aria-label="Switch project" ref={menu} onKeyDown={onKeyDown} data-no-drag data-tp="tp-picker">
      <div className="tpv2-picker__list" role="none" data-tp="tp-picker-list">
      {items.map((item) => {
        const selected = item.value === selectedId;
        return (
          <button
            key={item.value}
            type="button"
            role="menuitemradio"
            aria-checked={selected}
            className={`tpv2-picker__item${selected ? ' is-selected' : ''}`}
            tabIndex={-1}
            onClick={() => onChoose(item)}
          >
            <span className="tpv2-dot is-8" style={{ background: item.color }} aria-hidden="true" />
            <span className="tpv2-picker__name">{item.label}</span>
            <span className="tpv2-picker__time">{formatDuration(item.timeToday)}</span>
            <span className="tpv2-picker__check" aria-hidden="true">{selected && <PopupIcon name="check" size={14} />}</span>
          </button>
        );
      })}
      </div>
      <div className="tpv2-picker__rule" role="separator" />
      <button type="button" role="menuitem" className="tpv2-picker__action" tabIndex={-1} onClick={onAdd}>
        <PopupIcon name="plus" size={14} /> Add project
      </button>
      <button type="button" role="menuitem" className="tpv2-picker__action" tabIndex={-1} onClick={onManage}>
        <PopupIcon name="settings" size={14} /> Manage projects
      </button>
    </div>
  );
}
