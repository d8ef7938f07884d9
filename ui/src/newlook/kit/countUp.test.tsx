import { act, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CountUp } from './controls';

const motion = (reduce: boolean) => {
  if (!window.matchMedia) Object.defineProperty(window, 'matchMedia', { configurable: true, writable: true, value: () => null });
  vi.spyOn(window, 'matchMedia').mockImplementation(
    (query: string) => ({ matches: reduce && query.includes('reduce'), media: query, addEventListener() {}, removeEventListener() {} }) as unknown as MediaQueryList,
  );
};

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('CountUp', () => {
  it('counts from 0 to its value once, then follows the value', () => {
    motion(false);
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'performance'] });
    const { rerender } = render(<CountUp value={90} />);
    expect(screen.getByText('0')).toBeTruthy();
    act(() => vi.advanceTimersByTime(350));
    const midway = Number(document.querySelector('.nl-count')!.textContent);
    expect(midway).toBeGreaterThan(0);
    expect(midway).toBeLessThan(90);
    act(() => vi.advanceTimersByTime(500));
    expect(screen.getByText('90')).toBeTruthy();
    rerender(<CountUp value={91} />);
    expect(screen.getByText('91')).toBeTruthy();
  });

  it('shows the value at once with reduced motion, and waits for its data', () => {
    motion(true);
    const { rerender } = render(<CountUp value={12} ready={false} />);
    expect(screen.getByText('12')).toBeTruthy();
    rerender(<CountUp value={13} />);
    expect(screen.getByText('13')).toBeTruthy();
  });
});
