import { afterEach, describe, expect, it, vi } from 'vitest';
import { placeFloating } from './placement';
import { createHoverIntent, HOVER_DELAY_MS, HOVER_GRACE_MS } from './hoverIntent';

const viewport = { width: 800, height: 600 };
const anchor = (left: number, top: number, width = 40, height = 20) => ({ left, top, right: left + width, bottom: top + height });

describe('placeFloating', () => {
  it.each([
    ['room on the right', anchor(100, 100), { width: 200, height: 100 }, {}, { side: 'right', x: 150, y: 100 }],
    ['the right is short, so left', anchor(600, 100), { width: 200, height: 100 }, {}, { side: 'left', x: 390, y: 100 }],
    ['below, centred and clamped into the margin', anchor(0, 100), { width: 300, height: 100 }, { sides: ['bottom'], align: 'center' }, { side: 'bottom', x: 8, y: 130 }],
    ['above, the given order first', anchor(400, 300), { width: 100, height: 50 }, { sides: ['top', 'bottom'] }, { side: 'top', x: 400, y: 240 }],
  ] as const)('%s', (_name, a, size, options, expected) => {
    expect(placeFloating(a, size, viewport, options)).toEqual(expected);
  });

  it('fits on no side: the side with the most room, both coordinates inside the 8 px margin', () => {
    const placed = placeFloating(anchor(300, 250, 200, 100), { width: 700, height: 560 }, viewport);
    // Right and left have 282 px for 700 (−418), bottom and top 232 for 560 (−328): bottom, the earlier tie.
    expect(placed).toEqual({ side: 'bottom', x: 92, y: 32 });
  });
});

describe('hover intent', () => {
  afterEach(() => vi.useRealTimers());

  it('waits 140 ms, opens the next one at once, and again at once within 320 ms of a close', () => {
    vi.useFakeTimers();
    const seen: Array<string | null> = [];
    const intent = createHoverIntent<string>((open) => seen.push(open));
    intent.show('a');
    vi.advanceTimersByTime(HOVER_DELAY_MS - 1);
    expect(intent.open).toBeNull();
    vi.advanceTimersByTime(1);
    expect(intent.open).toBe('a');
    intent.show('b');
    expect(intent.open).toBe('b');
    intent.hide('a');
    expect(intent.open).toBe('b');
    intent.hide('b');
    vi.advanceTimersByTime(HOVER_GRACE_MS - 1);
    intent.show('c');
    expect(intent.open).toBe('c');
    intent.hide();
    vi.advanceTimersByTime(HOVER_GRACE_MS);
    intent.show('d');
    expect(intent.open).toBeNull();
    window.dispatchEvent(new Event('scroll'));
    vi.advanceTimersByTime(HOVER_DELAY_MS);
    expect(intent.open).toBeNull();
    intent.show('e', { immediate: true });
    window.dispatchEvent(new Event('resize'));
    expect(seen).toEqual(['a', 'b', null, 'c', null, 'e', null]);
    intent.dispose();
  });
});
