// A button that opens a month grid to pick one day. Weeks start on Monday whatever the profile
// says; dates read in British English, the today footer in US English.
import { useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { CalendarDays, ChevronDown, ChevronLeft, ChevronRight } from 'lucide-react';
import { addDaysToKey, dateKeyNoon, todayKey, toDateKey, weekdayIndexMondayFirst } from '../../services/dateKeys';
import { PopoverPanel } from './PopoverPanel';
import { usePopover } from './usePopover';
import './controls.css';

export interface DatePickerProps {
  value: string;
  onChange: (dayKey: string) => void;
  label?: string;
  children?: ReactNode;
  className?: string;
  today?: string;
  footnote?: ReactNode;
}

const WEEKDAY_INITIALS = ['M', 'T', 'W', 'T', 'F', 'S', 'S'] as const;
const GRID_DAYS = 42;

const DAY_KEY = /^\d{4}-\d{2}-\d{2}$/;
const readable = (key: string): boolean => DAY_KEY.test(key) && toDateKey(dateKeyNoon(key)) === key;

const british = (key: string, options: Intl.DateTimeFormatOptions) => dateKeyNoon(key).toLocaleDateString('en-GB', options).replace(/\bSept\b/, 'Sep');

/** "Mon 14 Dec". */
export const triggerText = (key: string): string => british(key, { weekday: 'short', day: 'numeric', month: 'short' });
/** "Monday 14 December 2026": assembled, since en-GB puts a comma after the weekday. */
export const dayLabel = (key: string): string =>
  `${british(key, { weekday: 'long' })} ${british(key, { day: 'numeric', month: 'long', year: 'numeric' })}`;
/** "December 2026". */
export const monthHeading = (monthKey: string): string => british(`${monthKey}-01`, { month: 'long', year: 'numeric' });
/** "Today · Dec 14". */
export const todayFootnote = (key: string): string =>
  `Today \u00b7 ${dateKeyNoon(key).toLocaleDateString('en-US', { month: 'short', day: 'numeric' })}`;

/** The first day of the month n months after the day's month. */
function firstOfMonth(key: string, n: number): string {
  const noon = dateKeyNoon(key);
  return toDateKey(new Date(noon.getFullYear(), noon.getMonth() + n, 1, 12));
}

/** The 42 days of the grid: from the Monday on or before the first of the month. */
export function monthGrid(monthKey: string): string[] {
  const first = `${monthKey}-01`;
  const start = addDaysToKey(first, -weekdayIndexMondayFirst(first));
  return Array.from({ length: GRID_DAYS }, (_, i) => addDaysToKey(start, i));
}

function keyTarget(key: string, day: string): string | null {
  switch (key) {
    case 'ArrowLeft':
      return addDaysToKey(day, -1);
    case 'ArrowRight':
      return addDaysToKey(day, 1);
    case 'ArrowUp':
      return addDaysToKey(day, -7);
    case 'ArrowDown':
      return addDaysToKey(day, 7);
    case 'Home':
      return addDaysToKey(day, -weekdayIndexMondayFirst(day));
    case 'End':
      return addDaysToKey(day, 6 - weekdayIndexMondayFirst(day));
    case 'PageUp':
      return firstOfMonth(day, -1);
    case 'PageDown':
      return firstOfMonth(day, 1);
    default:
      return null;
  }
}

export function DatePicker({ value, onChange, label = 'Choose date', children, className = '', today = todayKey(), footnote }: DatePickerProps) {
  const { open, setOpen, close, containerRef, triggerRef, panelRef, contains } = usePopover<HTMLButtonElement>();
  const home = readable(value) ? value : today;
  const [focused, setFocused] = useState(home);
  const headingId = useId();
  const panelId = useId();
  const days = useRef(new Map<string, HTMLButtonElement>());
  const shownMonth = focused.slice(0, 7);

  useEffect(() => {
    if (!open) return;
    const focusDay = () => {
      const button = days.current.get(focused);
      button?.focus();
      return document.activeElement === button;
    };
    // The panel is hidden until it is placed; a hidden button takes no focus, so try once more
    // on the next frame.
    if (focusDay()) return;
    const frame = requestAnimationFrame(() => void focusDay());
    return () => cancelAnimationFrame(frame);
  }, [open, focused]);

  useEffect(() => {
    if (open) panelRef.current?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
  }, [open, panelRef]);

  const pick = (day: string) => {
    onChange(day);
    close(true);
  };

  const onGridKeyDown = (event: React.KeyboardEvent) => {
    const target = keyTarget(event.key, focused);
    if (!target) return;
    event.preventDefault();
    setFocused(target);
  };

  return (
    <div
      ref={containerRef}
      className={`nl-date-picker ${className}`.trim()}
      onBlur={(event) => {
        // Focus moving to a known element outside the control closes it; a press on a bare part
        // of the panel (no related target) leaves it open.
        if (open && event.relatedTarget && !contains(event.relatedTarget as Node)) close(false);
      }}
    >
      <button
        ref={triggerRef}
        type="button"
        className="nl-menu-trigger nl-date-trigger"
        aria-label={label}
        aria-haspopup="dialog"
        aria-expanded={open}
        aria-controls={open ? panelId : undefined}
        onClick={() => {
          setFocused(home);
          setOpen((was) => !was);
        }}
      >
        <CalendarDays className="nl-menu-icon" size={15} aria-hidden="true" />
        <span className="nl-menu-current">{children ?? (readable(value) ? triggerText(value) : label)}</span>
        <ChevronDown className="nl-menu-chevron" size={15} aria-hidden="true" />
      </button>
      {open && (
        <PopoverPanel anchor={triggerRef.current} panelRef={panelRef} align="start" fit={false} className="nl-date-panel" role="dialog" label={label} id={panelId}>
          <div className="nl-date-head">
            <button type="button" className="nl-date-step" aria-label="Previous month" onClick={() => setFocused(firstOfMonth(focused, -1))}>
              <ChevronLeft size={16} aria-hidden="true" />
            </button>
            <span id={headingId} className="nl-date-month" aria-live="polite">
              {monthHeading(shownMonth)}
            </span>
            <button type="button" className="nl-date-step" aria-label="Next month" onClick={() => setFocused(firstOfMonth(focused, 1))}>
              <ChevronRight size={16} aria-hidden="true" />
            </button>
          </div>
          <div role="grid" aria-labelledby={headingId} className="nl-date-grid" onKeyDown={onGridKeyDown}>
            <div role="row" className="nl-date-row">
              {WEEKDAY_INITIALS.map((initial, i) => (
                <span key={i} role="columnheader" className="nl-date-weekday">
                  {initial}
                </span>
              ))}
            </div>
            {Array.from({ length: GRID_DAYS / 7 }, (_, week) => (
              <div key={week} role="row" className="nl-date-row">
                {monthGrid(shownMonth)
                  .slice(week * 7, week * 7 + 7)
                  .map((day) => (
                    <span key={day} role="gridcell" aria-selected={day === value}>
                      <button
                        ref={(element) => {
                          if (element) days.current.set(day, element);
                          else days.current.delete(day);
                        }}
                        type="button"
                        className="nl-date-day"
                        data-outside={day.slice(0, 7) !== shownMonth || undefined}
                        data-selected={day === value || undefined}
                        aria-label={dayLabel(day)}
                        aria-current={day === today ? 'date' : undefined}
                        tabIndex={day === focused ? 0 : -1}
                        onClick={() => pick(day)}
                      >
                        {Number(day.slice(8))}
                      </button>
                    </span>
                  ))}
              </div>
            ))}
          </div>
          <div className="nl-date-foot">
            <span className="nl-date-note">{footnote ?? todayFootnote(today)}</span>
            <button type="button" className="nl-date-today" onClick={() => pick(today)}>
              Today
            </button>
          </div>
        </PopoverPanel>
      )}
    </div>
  );
}
