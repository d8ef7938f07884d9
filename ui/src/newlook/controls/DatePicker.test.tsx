import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DatePicker, dayLabel, monthGrid, todayFootnote, triggerText } from './DatePicker';
import { DatePicker as Exported } from './index';

function Harness({ initial = '2026-12-14', today = '2026-12-14', onChange, ...rest }: { initial?: string; today?: string; onChange?: (key: string) => void; footnote?: string; label?: string; children?: string }) {
  const [value, setValue] = useState(initial);
  return (
    <>
      <button type="button">outside</button>
      <DatePicker
        value={value}
        today={today}
        onChange={(key) => {
          onChange?.(key);
          setValue(key);
        }}
        {...rest}
      />
    </>
  );
}

const trigger = (name = 'Choose date') => screen.getByRole('button', { name });
const dialog = () => screen.queryByRole('dialog', { name: 'Choose date' });
const day = (name: string) => screen.getByRole('button', { name });
// The grid is labelled by the month heading.
const heading = (): HTMLElement => document.getElementById(screen.getByRole('grid').getAttribute('aria-labelledby') ?? '')!;
const press = (key: string) => fireEvent.keyDown(document.activeElement!, { key });
const nextFrame = () => act(async () => void (await new Promise((resolve) => requestAnimationFrame(resolve))));

describe('the month grid', () => {
  it.each([
    ['a month starting on a Monday begins on that Monday', '2026-06', '2026-06-01', '2026-07-12'],
    ['a month starting on a Sunday begins six days before', '2026-02', '2026-01-26', '2026-03-08'],
    ['a month across the October clock change keeps one day a cell', '2026-10', '2026-09-28', '2026-11-08'],
  ])('%s', (_name, month, first, last) => {
    const grid = monthGrid(month);
    expect(grid).toHaveLength(42);
    expect([grid[0], grid[41]]).toEqual([first, last]);
    expect(new Set(grid).size).toBe(42);
  });

  it.each([
    ['2026-12-14', 'Mon 14 Dec', 'Monday 14 December 2026', 'Today \u00b7 Dec 14'],
    ['2026-09-03', 'Thu 3 Sep', 'Thursday 3 September 2026', 'Today \u00b7 Sep 3'],
  ])('writes %s as %s, %s and %s', (key, trigger, label, footer) => {
    expect([triggerText(key), dayLabel(key), todayFootnote(key)]).toEqual([trigger, label, footer]);
  });
});

describe('DatePicker', () => {
  afterEach(() => vi.useRealTimers());

  it('opens a dialog on the value: month heading, weekday initials, 42 days, only the focused day tabbable', () => {
    render(<Harness />);
    expect(trigger().textContent).toContain('Mon 14 Dec');
    expect(trigger().getAttribute('aria-haspopup')).toBe('dialog');
    expect(trigger().getAttribute('aria-expanded')).toBe('false');
    fireEvent.click(trigger());
    expect(trigger().getAttribute('aria-expanded')).toBe('true');
    const panel = dialog()!;
    expect(heading().textContent).toBe('December 2026');
    expect(heading().getAttribute('aria-live')).toBe('polite');
    expect(within(panel).getAllByRole('columnheader').map((cell) => cell.textContent)).toEqual(['M', 'T', 'W', 'T', 'F', 'S', 'S']);
    const cells = within(panel).getAllByRole('gridcell');
    expect(cells).toHaveLength(42);
    expect(cells[0]!.querySelector('button')!.getAttribute('aria-label')).toBe('Monday 30 November 2026');
    expect(cells[0]!.querySelector('button')!.hasAttribute('data-outside')).toBe(true);
    const value = day('Monday 14 December 2026');
    expect(document.activeElement).toBe(value);
    expect(value.closest('[role="gridcell"]')!.getAttribute('aria-selected')).toBe('true');
    expect(value.getAttribute('aria-current')).toBe('date');
    expect(value.hasAttribute('data-outside')).toBe(false);
    expect(cells.map((cell) => cell.querySelector('button')!.tabIndex).filter((index) => index === 0)).toHaveLength(1);
    expect(within(panel).getByText('Today \u00b7 Dec 14')).toBeTruthy();
  });

  it.each([
    ['Page Down from 31 January focuses 1 February', '2026-01-31', ['PageDown'], 'Sunday 1 February 2026', 'February 2026'],
    ['Page Up from 31 March focuses 1 February', '2026-03-31', ['PageUp'], 'Sunday 1 February 2026', 'February 2026'],
    ['Left from the 1st switches to the month before', '2026-02-01', ['ArrowLeft'], 'Saturday 31 January 2026', 'January 2026'],
    ['Right from the last day switches to the month after', '2026-01-31', ['ArrowRight'], 'Sunday 1 February 2026', 'February 2026'],
    ['Down moves a week into the next month', '2026-01-28', ['ArrowDown'], 'Wednesday 4 February 2026', 'February 2026'],
    ['Up moves a week into the year before', '2026-01-03', ['ArrowUp'], 'Saturday 27 December 2025', 'December 2025'],
    ['Home goes to the week\'s Monday', '2026-01-01', ['Home'], 'Monday 29 December 2025', 'December 2025'],
    ['End goes to the week\'s Sunday', '2026-01-28', ['End'], 'Sunday 1 February 2026', 'February 2026'],
    ['End on a Sunday stays', '2026-02-01', ['End'], 'Sunday 1 February 2026', 'February 2026'],
    ['keys chain from the focused day', '2026-12-14', ['ArrowRight', 'ArrowRight', 'ArrowDown', 'Home'], 'Monday 21 December 2026', 'December 2026'],
  ])('%s', (_name, initial, keys, focused, month) => {
    render(<Harness initial={initial} />);
    fireEvent.click(trigger());
    for (const key of keys) press(key);
    expect(document.activeElement).toBe(day(focused));
    expect(day(focused).tabIndex).toBe(0);
    expect(heading().textContent).toBe(month);
  });

  it('"Previous month" and "Next month" focus that month\'s first day', () => {
    render(<Harness />);
    fireEvent.click(trigger());
    fireEvent.click(screen.getByRole('button', { name: 'Previous month' }));
    expect(document.activeElement).toBe(day('Sunday 1 November 2026'));
    expect(heading().textContent).toBe('November 2026');
    fireEvent.click(screen.getByRole('button', { name: 'Next month' }));
    fireEvent.click(screen.getByRole('button', { name: 'Next month' }));
    expect(document.activeElement).toBe(day('Friday 1 January 2027'));
    expect(heading().textContent).toBe('January 2027');
  });

  it('picks a clicked day, closes and gives focus back to the trigger', async () => {
    const onChange = vi.fn();
    render(<Harness onChange={onChange} />);
    fireEvent.click(trigger());
    fireEvent.click(day('Thursday 3 December 2026'));
    expect(onChange).toHaveBeenCalledWith('2026-12-03');
    expect(dialog()).toBeNull();
    expect(trigger().textContent).toContain('Thu 3 Dec');
    await waitFor(() => expect(document.activeElement).toBe(trigger()));
  });

  it('picks a day from the keyboard through the focused button', () => {
    const onChange = vi.fn();
    render(<Harness onChange={onChange} />);
    fireEvent.click(trigger());
    press('PageDown');
    fireEvent.click(document.activeElement!);
    expect(onChange).toHaveBeenCalledWith('2027-01-01');
  });

  it('"Today" picks today and closes', () => {
    const onChange = vi.fn();
    render(<Harness initial="2026-03-02" today="2026-12-14" onChange={onChange} />);
    fireEvent.click(trigger());
    expect(heading().textContent).toBe('March 2026');
    fireEvent.click(screen.getByRole('button', { name: 'Today' }));
    expect(onChange).toHaveBeenCalledWith('2026-12-14');
    expect(dialog()).toBeNull();
  });

  it('reopens on the value, not on the month last shown', () => {
    render(<Harness />);
    fireEvent.click(trigger());
    press('PageDown');
    fireEvent.click(trigger());
    expect(dialog()).toBeNull();
    fireEvent.click(trigger());
    expect(heading().textContent).toBe('December 2026');
    expect(document.activeElement).toBe(day('Monday 14 December 2026'));
  });

  it('closes on Escape before other handlers and refocuses the trigger', async () => {
    const behind = vi.fn();
    document.addEventListener('keydown', behind);
    try {
      render(<Harness />);
      fireEvent.click(trigger());
      press('Escape');
      expect(dialog()).toBeNull();
      expect(behind).not.toHaveBeenCalled();
      await waitFor(() => expect(document.activeElement).toBe(trigger()));
    } finally {
      document.removeEventListener('keydown', behind);
    }
  });

  it('closes on a press outside, leaving focus where it went, and when focus leaves the control', async () => {
    render(<Harness />);
    const outside = screen.getByRole('button', { name: 'outside' });
    fireEvent.click(trigger());
    fireEvent.pointerDown(outside);
    outside.focus();
    expect(dialog()).toBeNull();
    await nextFrame();
    expect(document.activeElement).toBe(outside);

    fireEvent.click(trigger());
    fireEvent.blur(day('Monday 14 December 2026'), { relatedTarget: outside });
    expect(dialog()).toBeNull();
    await nextFrame();
    expect(document.activeElement).not.toBe(trigger());

    fireEvent.click(trigger());
    // Pressing inside the panel or moving between its buttons keeps it open.
    fireEvent.pointerDown(screen.getByText('Today \u00b7 Dec 14'));
    fireEvent.blur(day('Monday 14 December 2026'), { relatedTarget: screen.getByRole('button', { name: 'Next month' }) });
    expect(dialog()).toBeTruthy();
  });

  it('takes its own label, trigger content and footnote', () => {
    render(<Harness label="Calendar date" footnote="Planned days only">Week 51</Harness>);
    const button = trigger('Calendar date');
    expect(button.textContent).toContain('Week 51');
    fireEvent.click(button);
    expect(screen.getByRole('dialog', { name: 'Calendar date' })).toBeTruthy();
    expect(screen.getByText('Planned days only')).toBeTruthy();
    expect(screen.queryByText('Today \u00b7 Dec 14')).toBeNull();
  });

  it('defaults today to the current day and is exported with the controls', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 6, 9, 10, 0));
    expect(Exported).toBe(DatePicker);
    render(<DatePicker value="2026-07-01" onChange={() => undefined} />);
    fireEvent.click(trigger());
    expect(day('Thursday 9 July 2026').getAttribute('aria-current')).toBe('date');
    expect(screen.getByText('Today \u00b7 Jul 9')).toBeTruthy();
  });

  it('scrolls the panel into view as it opens', () => {
    const scroll = vi.fn();
    const had = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'scrollIntoView');
    Object.defineProperty(HTMLElement.prototype, 'scrollIntoView', { configurable: true, value: scroll });
    try {
      render(<Harness />);
      fireEvent.click(trigger());
      expect(scroll).toHaveBeenCalledWith({ block: 'nearest', inline: 'nearest' });
      expect(scroll.mock.contexts[0]).toBe(dialog());
    } finally {
      if (had) Object.defineProperty(HTMLElement.prototype, 'scrollIntoView', had);
      else delete (HTMLElement.prototype as { scrollIntoView?: unknown }).scrollIntoView;
    }
  });

  it('opens on today when the value cannot be read', () => {
    render(<Harness initial="soon" today="2026-12-14" />);
    expect(trigger().textContent).toContain('Choose date');
    fireEvent.click(trigger());
    expect(document.activeElement).toBe(day('Monday 14 December 2026'));
  });
});
