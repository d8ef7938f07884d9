// Ctrl+K: every tracking action, project and page in one filtered list.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { Icon } from '../../components/Icon';
import type { PlatformKind } from '../../platform';
import { prefersReducedMotion } from '../../onboarding/useReducedMotion';
import { clampSelection, filterCommands, type PaletteCommand } from './paletteCommands';
import { closeModal, returnFocus, showModal } from './modal';

export const PALETTE_EXIT_MS = 120;

export interface CommandPaletteProps {
  open: boolean;
  commands: PaletteCommand[];
  platform: PlatformKind;
  onClose: () => void;
}

export function CommandPalette({ open, commands, platform, onClose }: CommandPaletteProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const before = useRef<Element | null>(null);
  const pointer = useRef<{ x: number; y: number } | null>(null);
  const [query, setQuery] = useState('');
  const [selected, setSelected] = useState(0);
  const [visible, setVisible] = useState(false);
  const [leaving, setLeaving] = useState(false);
  const shown = useMemo(() => filterCommands(commands, query), [commands, query]);
  const index = clampSelection(selected, shown.length);

  useLayoutEffect(() => {
    if (open) {
      before.current = document.activeElement;
      setQuery('');
      setSelected(0);
      setLeaving(false);
      setVisible(true);
      pointer.current = null;
      return;
    }
    if (!visible) return;
    const finish = () => {
      setVisible(false);
      setLeaving(false);
      closeModal(dialog.current);
      returnFocus(before.current);
    };
    if (prefersReducedMotion()) {
      finish();
      return;
    }
    setLeaving(true);
    const timer = setTimeout(finish, PALETTE_EXIT_MS);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  useLayoutEffect(() => {
    if (!visible || !open) return;
    showModal(dialog.current);
    const frame = requestAnimationFrame(() => input.current?.focus());
    return () => cancelAnimationFrame(frame);
  }, [visible, open]);

  useEffect(() => {
    const node = dialog.current?.querySelector<HTMLElement>(`[data-index="${index}"]`);
    node?.scrollIntoView?.({ block: 'nearest' });
  }, [index]);

  if (!visible) return null;

  const run = (command: PaletteCommand | undefined) => {
    if (!command) return;
    onClose();
    command.run();
  };

  const onKeyDown = (event: React.KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      onClose();
    } else if (event.key === 'ArrowDown') {
      event.preventDefault();
      setSelected(clampSelection(index + 1, shown.length));
    } else if (event.key === 'ArrowUp') {
      event.preventDefault();
      setSelected(clampSelection(index - 1, shown.length));
    } else if (event.key === 'Enter') {
      event.preventDefault();
      run(shown[index]);
    } else if (event.key === 'Tab') {
      event.preventDefault();
      input.current?.focus();
    }
  };

  const mod = platform === 'macos' ? '⌘' : 'Ctrl';
  let group = '';
  return (
    <dialog
      ref={dialog}
      className={`nl-palette${leaving ? ' is-leaving' : ''}`}
      aria-label="Command palette"
      onKeyDown={onKeyDown}
      onCancel={(event) => {
        event.preventDefault();
        onClose();
      }}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div className="nl-palette-panel">
        <div className="nl-palette-search">
          <Icon name="search" size={18} />
          <input
            ref={input}
            type="text"
            aria-label="Search commands"
            placeholder="Type a command, a project or a page"
            value={query}
            onChange={(event) => {
              setQuery(event.target.value);
              setSelected(0);
            }}
            role="combobox"
            aria-expanded="true"
            aria-controls="nl-palette-list"
            aria-activedescendant={shown[index] ? `nl-cmd-${shown[index].id}` : undefined}
          />
          <kbd>Esc</kbd>
        </div>
        <ul id="nl-palette-list" className="nl-palette-list" role="listbox" aria-label="Commands">
          {shown.length === 0 && <li className="nl-palette-empty">Nothing matches “{query.trim()}”.</li>}
          {shown.map((command, i) => {
            const heading = command.group !== group ? command.group : null;
            group = command.group;
            return (
              <li key={command.id} role="presentation">
                {heading && <div className="nl-palette-group" role="presentation">{heading}</div>}
                <div
                  id={`nl-cmd-${command.id}`}
                  role="option"
                  data-index={i}
                  aria-selected={i === index}
                  className={`nl-palette-item${i === index ? ' is-selected' : ''}`}
                  style={{ '--i': Math.min(i, 7) } as React.CSSProperties}
                  onMouseMove={(event) => {
                    const last = pointer.current;
                    pointer.current = { x: event.clientX, y: event.clientY };
                    // A list scrolled under a still pointer sends moves at the same spot.
                    if (last && last.x === event.clientX && last.y === event.clientY) return;
                    if (i !== index) setSelected(i);
                  }}
                  onClick={() => run(command)}
                >
                  {command.color ? <span className="nl-dot" style={{ background: command.color }} /> : <Icon name={command.icon} size={17} />}
                  <span className="nl-palette-label">{command.label}</span>
                  {command.hint && <kbd>{command.hint}</kbd>}
                </div>
              </li>
            );
          })}
        </ul>
        <footer className="nl-palette-footer">
          <span><kbd>↑</kbd><kbd>↓</kbd> move</span>
          <span><kbd>Enter</kbd> run</span>
          <span><kbd>{mod}</kbd><kbd>K</kbd> anywhere</span>
        </footer>
      </div>
    </dialog>
  );
}
