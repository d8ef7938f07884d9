import { render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BurnedCandle } from './BurnedCandle';
import { CandleArt } from './CandleArt';

const px = (v: string) => Number.parseFloat(v);

describe('CandleArt', () => {
  it('draws the stage picture with wick, flame and front wick, hidden from assistive technology', () => {
    const { container } = render(<CandleArt stage={15} size={52} />);
    const root = container.firstElementChild as HTMLElement;
    expect(root.getAttribute('aria-hidden')).toBe('true');
    expect(root.dataset.stage).toBe('12');
    expect(root.className).toContain('is-lit');
    const images = [...root.querySelectorAll('img')].map((img) => img.getAttribute('src'));
    expect(images).toEqual(['/Candles/12.svg', '/Candles/stick.svg', '/Candles/fire.svg', '/Candles/stick.svg']);
    expect(root.style.width).toBe('52px');
    expect(root.style.height).toBe('58px');
  });

  it('unlit, it keeps the flame layer to fade it, and the offsets move the wick', () => {
    const { container } = render(<CandleArt stage={8} lit={false} tuning={{ combined: 0, wick: 0, flame: 0 }} />);
    const root = container.firstElementChild as HTMLElement;
    expect(root.className).toContain('is-out');
    expect(root.querySelector('.candle-art__flame')).not.toBeNull();
    const wick = root.querySelector('.candle-art__wick') as HTMLElement;
    expect(px(wick.style.top)).toBeCloseTo(((388 + 80) * 52) / 863, 3);
  });
});

describe('the flicker', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  const reduced = (matches: boolean) =>
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: matches && query.includes('reduce'), addEventListener() {}, removeEventListener() {} }));

  it('steps the flame a few times a second while lit, and stops when it goes out', () => {
    vi.useFakeTimers();
    reduced(false);
    const { container, rerender } = render(<CandleArt stage={4} />);
    const flame = container.querySelector('.candle-art__flame img') as HTMLElement;
    const first = flame.style.transform;
    expect(first).toMatch(/^translateY\(/);
    vi.advanceTimersByTime(500);
    expect(flame.style.transform).not.toBe(first);
    rerender(<CandleArt stage={4} lit={false} />);
    expect(flame.style.transform).toBe('');
  });

  it('runs no timer while its page is hidden, and steps again once the page shows', () => {
    vi.useFakeTimers();
    reduced(false);
    let visibility: DocumentVisibilityState = 'hidden';
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
    const { container } = render(<CandleArt stage={4} />);
    expect(vi.getTimerCount()).toBe(0);
    const flame = container.querySelector('.candle-art__flame img') as HTMLElement;
    visibility = 'visible';
    document.dispatchEvent(new Event('visibilitychange'));
    const shown = flame.style.transform;
    expect(shown).toMatch(/^translateY\(/);
    vi.advanceTimersByTime(500);
    expect(flame.style.transform).not.toBe(shown);
    visibility = 'hidden';
    document.dispatchEvent(new Event('visibilitychange'));
    expect(vi.getTimerCount()).toBe(0);
    vi.restoreAllMocks();
  });

  it('keeps still for a person who prefers reduced motion, or when not animated', () => {
    vi.useFakeTimers();
    reduced(true);
    const { container } = render(<CandleArt stage={4} />);
    vi.advanceTimersByTime(1000);
    expect((container.querySelector('.candle-art__flame img') as HTMLElement).style.transform).toBe('');
    reduced(false);
    const still = render(<CandleArt stage={4} animate={false} />);
    vi.advanceTimersByTime(1000);
    expect((still.container.querySelector('.candle-art__flame img') as HTMLElement).style.transform).toBe('');
  });
});

describe('BurnedCandle', () => {
  it('names its wax, shows its clamped stage and draws no flame while inactive', () => {
    const { container, getByAltText } = render(<BurnedCandle stage={0} isActive={false} />);
    const root = container.firstElementChild as HTMLElement;
    expect(root.dataset.stage).toBe('1');
    expect(getByAltText('Zuzive wax').getAttribute('src')).toBe('/Candles/1.svg');
    expect(root.querySelector('.candle-art__flame')).toBeNull();
    expect(root.style.width).toBe('160px');
  });
});
