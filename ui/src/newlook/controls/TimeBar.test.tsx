import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { TimeBar } from './TimeBar';
import type { MinuteRange } from '../calendar/planGeometry';

const r = (startMinute: number, endMinute: number): MinuteRange => ({ startMinute, endMinute });

function bar(range: MinuteRange, disabled = false) {
  const onCommit = vi.fn();
  const view = render(<TimeBar range={range} date="2026-05-07" format="24h" disabled={disabled} onCommit={onCommit} />);
  return { onCommit, view };
}

afterEach(() => vi.restoreAllMocks());

describe('TimeBar', () => {
  it.each([
    { name: 'Right on Ends of 10:00-11:00 gives 11:15', range: r(600, 660), handle: 'Ends', key: 'ArrowRight', shift: false, commit: [r(600, 675), 'end'] },
    { name: 'Shift+Right gives 12:00', range: r(600, 660), handle: 'Ends', key: 'ArrowRight', shift: true, commit: [r(600, 720), 'end'] },
    { name: 'Up raises like Right', range: r(600, 660), handle: 'Ends', key: 'ArrowUp', shift: false, commit: [r(600, 675), 'end'] },
    { name: 'Left on Starts lowers the start', range: r(600, 660), handle: 'Starts', key: 'ArrowLeft', shift: false, commit: [r(585, 660), 'start'] },
    { name: 'never within 15 minutes of the start', range: r(600, 630), handle: 'Ends', key: 'ArrowLeft', shift: true, commit: [r(600, 615), 'end'] },
    { name: 'a 15-minute range keeps its length', range: r(600, 615), handle: 'Ends', key: 'ArrowDown', shift: false, commit: null },
    { name: 'Starts stops 15 minutes before the end', range: r(600, 660), handle: 'Starts', key: 'ArrowRight', shift: true, commit: [r(645, 660), 'start'] },
  ])('$name', ({ range, handle, key, shift, commit }) => {
    const { onCommit } = bar(range);
    fireEvent.keyDown(screen.getByRole('slider', { name: handle }), { key, shiftKey: shift });
    if (commit) expect(onCommit).toHaveBeenCalledExactlyOnceWith(...commit);
    else expect(onCommit).not.toHaveBeenCalled();
  });

  it('keeps the window it was first shown with, and never goes past its end', () => {
    const onCommit = vi.fn();
    // 10:00-11:00 gives the window 07:00-13:00; the stored range then grows to 12:50.
    const view = render(<TimeBar range={r(600, 660)} date="2026-05-07" format="24h" onCommit={onCommit} />);
    view.rerender(<TimeBar range={r(600, 770)} date="2026-05-07" format="24h" onCommit={onCommit} />);
    const ends = screen.getByRole('slider', { name: 'Ends' });
    fireEvent.keyDown(ends, { key: 'ArrowRight', shiftKey: true });
    expect(onCommit).toHaveBeenCalledExactlyOnceWith(r(600, 780), 'end');
    view.rerender(<TimeBar range={r(600, 780)} date="2026-05-07" format="24h" onCommit={onCommit} />);
    fireEvent.keyDown(ends, { key: 'ArrowRight' });
    expect(onCommit).toHaveBeenCalledTimes(1);
  });

  it('shows the range, its length and the handles as sliders in minutes with HH:MM value texts', () => {
    bar(r(600, 690));
    expect(screen.getByText('10:00–11:30')).toBeTruthy();
    expect(screen.getByText('1h 30m')).toBeTruthy();
    const ends = screen.getByRole('slider', { name: 'Ends' });
    expect(ends.getAttribute('aria-valuenow')).toBe('690');
    expect(ends.getAttribute('aria-valuetext')).toBe('11:30');
    // Two hours either side, to the hour: 08:00-14:00.
    expect(ends.getAttribute('aria-valuemin')).toBe('480');
    expect(ends.getAttribute('aria-valuemax')).toBe('840');
  });

  it('moves the whole range with the pointer, keeping its length, and commits once on release', () => {
    const { onCommit, view } = bar(r(600, 660));
    const track = view.container.querySelector('.nl-timebar-track') as HTMLElement;
    // The window 07:00-13:00 over 360 px: a pixel a minute.
    vi.spyOn(track, 'getBoundingClientRect').mockReturnValue({ left: 0, top: 0, right: 360, bottom: 22, width: 360, height: 22, x: 0, y: 0, toJSON: () => ({}) });
    const fill = view.container.querySelector('.nl-timebar-fill') as HTMLElement;
    fireEvent.pointerDown(fill, { button: 0, pointerId: 1, clientX: 200 });
    fireEvent.pointerMove(track, { pointerId: 1, clientX: 230 });
    expect(screen.getByText('10:30–11:30')).toBeTruthy();
    fireEvent.pointerMove(track, { pointerId: 1, clientX: 262 });
    expect(onCommit).not.toHaveBeenCalled();
    fireEvent.pointerUp(track, { pointerId: 1, clientX: 262 });
    expect(onCommit).toHaveBeenCalledExactlyOnceWith(r(660, 720), 'move');
    // Dragged against the window's end, the length still holds.
    fireEvent.pointerDown(fill, { button: 0, pointerId: 2, clientX: 200 });
    fireEvent.pointerMove(track, { pointerId: 2, clientX: 900 });
    fireEvent.pointerCancel(track, { pointerId: 2, clientX: 900 });
    expect(onCommit).toHaveBeenLastCalledWith(r(720, 780), 'move');
  });

  it('commits nothing when a drag ends where it began', () => {
    const { onCommit, view } = bar(r(600, 660));
    const track = view.container.querySelector('.nl-timebar-track') as HTMLElement;
    vi.spyOn(track, 'getBoundingClientRect').mockReturnValue({ left: 0, top: 0, right: 360, bottom: 22, width: 360, height: 22, x: 0, y: 0, toJSON: () => ({}) });
    fireEvent.pointerDown(screen.getByRole('slider', { name: 'Ends' }), { button: 0, pointerId: 1, clientX: 240 });
    fireEvent.pointerMove(track, { pointerId: 1, clientX: 300 });
    fireEvent.pointerMove(track, { pointerId: 1, clientX: 240 });
    fireEvent.pointerUp(track, { pointerId: 1, clientX: 240 });
    expect(onCommit).not.toHaveBeenCalled();
  });

  it('does nothing while disabled, and its handles leave the tab order', () => {
    const { onCommit, view } = bar(r(600, 660), true);
    for (const name of ['Starts', 'Ends']) {
      const handle = screen.getByRole('slider', { name });
      expect(handle.tabIndex).toBe(-1);
      fireEvent.keyDown(handle, { key: 'ArrowRight' });
    }
    const track = view.container.querySelector('.nl-timebar-track') as HTMLElement;
    fireEvent.pointerDown(view.container.querySelector('.nl-timebar-fill')!, { button: 0, pointerId: 1, clientX: 200 });
    fireEvent.pointerMove(track, { pointerId: 1, clientX: 260 });
    fireEvent.pointerUp(track, { pointerId: 1, clientX: 260 });
    expect(onCommit).not.toHaveBeenCalled();
  });
});
