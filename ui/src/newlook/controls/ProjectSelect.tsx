// A project picker: a button with the chosen project's colour dot and name, opening a list box of
// the given projects. Only a real change is reported.
import { useEffect, useId, useRef, useState } from 'react';
import { Check, ChevronDown } from 'lucide-react';
import { PopoverPanel } from './PopoverPanel';
import { usePopover } from './usePopover';
import './controls.css';

export interface ProjectOption {
  id: string;
  name: string;
  color: string;
}

export interface ProjectSelectProps {
  value: string | null;
  options: readonly ProjectOption[];
  onChange: (id: string | null) => void;
  disabled?: boolean;
  /** Adds an "Uncategorized" entry meaning no project. */
  allowNone?: boolean;
}

const NONE = 'Uncategorized';
const NONE_COLOR = 'var(--zd-muted)';

export function ProjectSelect({ value, options, onChange, disabled = false, allowNone = false }: ProjectSelectProps) {
  const { open, setOpen, close, containerRef, triggerRef, panelRef, contains } = usePopover<HTMLButtonElement>();
  const listId = useId();
  const entries: Array<{ id: string | null; name: string; color: string }> = [
    ...options,
    ...(allowNone ? [{ id: null, name: NONE, color: NONE_COLOR }] : []),
  ];
  const current = options.find((option) => option.id === value) ?? null;
  const name = current?.name ?? NONE;
  const items = useRef<Array<HTMLButtonElement | null>>([]);
  const chosenIndex = Math.max(0, entries.findIndex((entry) => entry.id === (current ? current.id : null)));
  const [focused, setFocused] = useState(chosenIndex);

  useEffect(() => {
    if (!open) return;
    setFocused(chosenIndex);
    items.current[chosenIndex]?.focus();
    // Only on opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  useEffect(() => {
    if (disabled && open) close(false);
  }, [disabled, open, close]);

  const moveTo = (index: number) => {
    const wrapped = (index + entries.length) % entries.length;
    setFocused(wrapped);
    items.current[wrapped]?.focus();
  };

  const onListKeyDown = (event: React.KeyboardEvent) => {
    const to = { ArrowDown: focused + 1, ArrowUp: focused - 1, Home: 0, End: entries.length - 1 }[event.key];
    if (to === undefined) return;
    event.preventDefault();
    moveTo(to);
  };

  const choose = (id: string | null) => {
    close(true);
    if (id !== (value ?? null)) onChange(id);
  };

  return (
    <div
      ref={containerRef}
      className="nl-project-select"
      onBlur={(event) => {
        if (open && event.relatedTarget && !contains(event.relatedTarget as Node)) close(false);
      }}
    >
      <button
        ref={triggerRef}
        type="button"
        className="nl-menu-trigger nl-project-trigger"
        aria-label={`Project: ${name}`}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        disabled={disabled}
        onClick={() => setOpen((was) => !was)}
      >
        <span className="nl-project-dot" style={{ background: current?.color ?? NONE_COLOR }} aria-hidden="true" />
        <span className="nl-project-name">{name}</span>
        <ChevronDown className="nl-menu-chevron" size={15} aria-hidden="true" />
      </button>
      {open && (
        <PopoverPanel anchor={triggerRef.current} panelRef={panelRef} align="start" className="nl-menu-panel nl-project-panel">
          <div role="listbox" id={listId} aria-label="Project" className="nl-menu-list" onKeyDown={onListKeyDown}>
            {entries.map((entry, index) => {
              const selected = index === chosenIndex;
              return (
                <button
                  key={entry.id ?? ''}
                  ref={(element) => void (items.current[index] = element)}
                  type="button"
                  role="option"
                  aria-selected={selected}
                  tabIndex={index === focused ? 0 : -1}
                  className="nl-menu-item"
                  onClick={() => choose(entry.id)}
                >
                  <span className="nl-project-entry">
                    <span className="nl-project-dot" style={{ background: entry.color }} aria-hidden="true" />
                    <span className="nl-project-name">{entry.name}</span>
                  </span>
                  {selected && <Check className="nl-menu-check" size={15} aria-hidden="true" />}
                </button>
              );
            })}
          </div>
        </PopoverPanel>
      )}
    </div>
  );
}
