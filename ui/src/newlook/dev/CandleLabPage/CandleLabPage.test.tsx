import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DebugProvider } from '../../../services/debug/DebugProvider';
import { offsetValue } from './candleLab';
import CandleLabPage from './CandleLabPage';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  localStorage.clear();
});

describe('a typed offset', () => {
  it.each([
    ['900', 600],
    ['-900', -600],
    ['600', 600],
    ['-315', -315],
    ['12.5', 12.5],
    ['', null],
    ['abc', null],
    ['1e9', 600],
  ])('%j keeps %j', (text, kept) => {
    expect(offsetValue(text)).toBe(kept);
  });
});

describe('the candle lab', () => {
  const field = (name: string) => screen.getByRole('spinbutton', { name }) as HTMLInputElement;

  it('keeps a value within its bounds, ignores a word, writes the profile once after 250 ms and resets to the defaults', async () => {
    vi.useFakeTimers();
    const updateProfile = vi.fn(async () => undefined);
    const profile = { candle_global_combined_offset: -315, candle_global_wick_offset: 53, candle_global_flame_offset: 200 };
    render(
      <DebugProvider profile={profile} updateProfile={updateProfile}>
        <CandleLabPage onNavigate={() => undefined} />
      </DebugProvider>,
    );
    expect([field('Combined Y').value, field('Wick container Y').value, field('Flame container Y').value]).toEqual(['-315', '53', '200']);
    expect(screen.getAllByText(/^Stage \d+$/).map((n) => n.textContent)).toEqual(Array.from({ length: 12 }, (_, n) => `Stage ${n + 1}`));

    fireEvent.change(field('Combined Y'), { target: { value: '90' } });
    fireEvent.change(field('Combined Y'), { target: { value: '900' } });
    expect(field('Combined Y').value).toBe('600');
    fireEvent.change(field('Wick container Y'), { target: { value: 'abc' } });
    expect(field('Wick container Y').value).toBe('53');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(249);
    });
    expect(updateProfile).not.toHaveBeenCalled();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
    expect(updateProfile).toHaveBeenCalledTimes(1);
    expect(updateProfile).toHaveBeenCalledWith({ candle_global_combined_offset: 600, candle_global_wick_offset: 53, candle_global_flame_offset: 200 });

    fireEvent.change(screen.getByRole('slider', { name: 'Flame container Y slider' }), { target: { value: '-20' } });
    expect(field('Flame container Y').value).toBe('-20');
    fireEvent.click(screen.getByRole('button', { name: 'Reset offsets' }));
    expect([field('Combined Y').value, field('Wick container Y').value, field('Flame container Y').value]).toEqual(['-315', '53', '200']);
  });
});
