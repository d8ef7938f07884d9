import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MenuSelect, type MenuOption } from './MenuSelect';
import { RangeControl, rangeDetail, throughNote } from './RangeControl';

const OPTIONS: MenuOption[] = [
  { key: 'a', label: 'Alpha' },
  { key: 'b', label: 'Beta', detail: 'second' },
  { key: 'c', label: 'Gamma' },
];

function Harness({ initial = 'b', onChange }: { initial?: string; onChange?: (key: string) => void }) {
  const [value, setValue] = useState(initial);
  return (
    <>
      <button type="button">outside</button>
      <MenuSelect
        value={value}
        onChange={(key) => {
          onChange?.(key);
          setValue(key);
        }}
        options={OPTIONS}
        label="Pick one"
        heading="Choices"
        note="A note"
      />
    </>
  );
}

const trigger = () => screen.getByRole('button', { name: 'Pick one' });
const items = () => screen.getAllByRole('menuitemradio');
const open = () => fireEvent.click(trigger());

describe('MenuSelect', () => {
  it('opens on the checked item, shows heading, details and note, and chooses by click', async () => {
    const onChange = vi.fn();
    render(<Harness onChange={onChange} />);
    expect(trigger().textContent).toContain('Beta');
    expect(trigger().getAttribute('aria-expanded')).toBe('false');
    open();
    expect(trigger().getAttribute('aria-expanded')).toBe('true');
    expect(screen.getByRole('menu', { name: 'Pick one' })).toBeTruthy();
    expect(screen.getByText('Choices')).toBeTruthy();
    expect(screen.getByText('second')).toBeTruthy();
    expect(screen.getByText('A note')).toBeTruthy();
    expect(items().map((item) => item.getAttribute('aria-checked'))).toEqual(['false', 'true', 'false']);
    expect(document.activeElement).toBe(items()[1]);
    fireEvent.click(items()[2]!);
    expect(onChange).toHaveBeenCalledWith('c');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(trigger().textContent).toContain('Gamma');
    await waitFor(() => expect(document.activeElement).toBe(trigger()));
  });

  it('falls back to the first option when the value is unknown', () => {
    render(<Harness initial="zzz" />);
    expect(trigger().textContent).toContain('Alpha');
  });

  it.each([
    ['ArrowDown', 2],
    ['ArrowUp', 0],
    ['Home', 0],
    ['End', 2],
  ])('%s from the checked middle item focuses item %i', (key, index) => {
    render(<Harness />);
    open();
    fireEvent.keyDown(items()[1]!, { key });
    expect(document.activeElement).toBe(items()[index]);
  });

  it('wraps around at both ends and chooses the focused item with Enter', () => {
    const onChange = vi.fn();
    render(<Harness initial="c" onChange={onChange} />);
    open();
    fireEvent.keyDown(items()[2]!, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(items()[0]);
    fireEvent.keyDown(items()[0]!, { key: 'ArrowUp' });
    expect(document.activeElement).toBe(items()[2]);
    // A focused button activates on Enter through a click.
    fireEvent.keyDown(items()[2]!, { key: 'ArrowUp' });
    fireEvent.click(document.activeElement!);
    expect(onChange).toHaveBeenCalledWith('b');
  });

  it('closes on Escape before other handlers and gives focus back to the trigger', async () => {
    const behind = vi.fn();
    document.addEventListener('keydown', behind);
    try {
      render(<Harness />);
      open();
      fireEvent.keyDown(items()[1]!, { key: 'Escape' });
      expect(screen.queryByRole('menu')).toBeNull();
      expect(behind).not.toHaveBeenCalled();
      await waitFor(() => expect(document.activeElement).toBe(trigger()));
    } finally {
      document.removeEventListener('keydown', behind);
    }
  });

  it('closes on a press outside without moving focus, and when focus leaves for another element', async () => {
    render(<Harness />);
    const outside = screen.getByRole('button', { name: 'outside' });
    open();
    fireEvent.pointerDown(outside);
    expect(screen.queryByRole('menu')).toBeNull();
    await act(async () => void (await new Promise((resolve) => requestAnimationFrame(resolve))));
    expect(document.activeElement).not.toBe(trigger());

    open();
    expect(screen.getByRole('menu')).toBeTruthy();
    fireEvent.blur(items()[1]!, { relatedTarget: outside });
    expect(screen.queryByRole('menu')).toBeNull();

    open();
    // A press inside the panel keeps it open.
    fireEvent.pointerDown(screen.getByText('A note'));
    expect(screen.getByRole('menu')).toBeTruthy();
  });

  it('toggles closed from its trigger', () => {
    render(<Harness />);
    open();
    open();
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

describe('RangeControl', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 11, 14, 10, 0));
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    [{ start: '2026-12-14', end: '2026-12-14' }, '14 Dec'],
    [{ start: '2026-12-08', end: '2026-12-14' }, '8 Dec \u2013 14 Dec'],
    [{ start: '2026-09-01', end: '2026-09-30' }, '1 Sep \u2013 30 Sep'],
  ])('writes %o as %s', (range, text) => {
    expect(rangeDetail(range)).toBe(text);
  });

  it('lists the presets with their dates, notes the end and hands back the chosen key', () => {
    const onChange = vi.fn();
    render(<RangeControl value="last7" onChange={onChange} />);
    const button = screen.getByRole('button', { name: 'Date range' });
    expect(button.textContent).toContain('Last 7 days');
    fireEvent.click(button);
    expect(items().map((item) => item.textContent)).toEqual([
      'Last 7 days8 Dec \u2013 14 Dec',
      'Last 28 days17 Nov \u2013 14 Dec',
      'This week14 Dec',
      'This month1 Dec \u2013 14 Dec',
      'Today14 Dec',
    ]);
    expect(screen.getByText('Date range')).toBeTruthy();
    expect(screen.getByText('Through Dec 14, 2026')).toBeTruthy();
    fireEvent.keyDown(items()[0]!, { key: 'ArrowDown' });
    fireEvent.click(document.activeElement!);
    expect(onChange).toHaveBeenCalledWith('last28');
  });

  it('takes its own label, resolver, options and note', () => {
    const getRange = (key: string) => (key === 'q' ? { start: '2026-10-01', end: '2026-12-31' } : { start: '2026-01-01', end: '2026-01-01' });
    render(<RangeControl value="q" onChange={() => undefined} label="Period" getRange={getRange} options={[{ key: 'q', label: 'Quarter' }, { key: 'd', label: 'A day' }]} />);
    fireEvent.click(screen.getByRole('button', { name: 'Period' }));
    expect(items().map((item) => item.textContent)).toEqual(['Quarter1 Oct \u2013 31 Dec', 'A day1 Jan']);
    expect(screen.getByText(throughNote('2026-12-31'))).toBeTruthy();
    expect(throughNote('2026-12-31')).toBe('Through Dec 31, 2026');
  });
});
