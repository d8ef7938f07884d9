import { afterEach, describe, expect, it } from 'vitest';
import {
  DEFAULT_POPUP_LAYOUT,
  LAYOUT_GROUPS,
  POPUP_LAYOUT_KEY,
  applyPopupLayout,
  editPopupLayout,
  layoutProperties,
  loadPopupLayout,
  normalizePopupLayout,
} from './popupLayout';

afterEach(() => {
  localStorage.clear();
  document.body.removeAttribute('style');
});

describe('popupLayout', () => {
  it('holds the rows in their groups with the defaults as given, out-of-range ones included', () => {
    expect(LAYOUT_GROUPS.map((g) => [g.title, g.rows.length])).toEqual([['Window', 3], ['Padding', 3], ['Title bar', 20], ['Top row + candle', 7]]);
    expect(DEFAULT_POPUP_LAYOUT).toMatchObject({ width: 372, titlebarRadius: 31, titlebarBtnWidth: 30, topButtonsGap: 0, candleScale: 1, debug: false });
  });

  it.each([
    ['a width that is a word', JSON.stringify({ width: 'wide' }), { width: 372 }],
    ['a width that is a number', JSON.stringify({ width: 400 }), { width: 400 }],
    ['a button radius of 50', JSON.stringify({ titlebarBtnRadius: 50, topIconBtnRadius: -4 }), { titlebarBtnRadius: 32, topIconBtnRadius: 0 }],
    ['a debug flag', JSON.stringify({ debug: true }), { debug: true }],
    ['unparsable text', '{width: 4', DEFAULT_POPUP_LAYOUT],
    ['JSON that is not a record', '"hello"', DEFAULT_POPUP_LAYOUT],
    ['nothing stored', null, DEFAULT_POPUP_LAYOUT],
  ])('loads %s', (_what, stored, want) => {
    if (stored !== null) localStorage.setItem(POPUP_LAYOUT_KEY, stored);
    expect(loadPopupLayout()).toMatchObject(want);
  });

  it('a button radius of 50 stays stored as edited and applies as 32px; the scale applies without a unit', () => {
    const edited = editPopupLayout(DEFAULT_POPUP_LAYOUT, 'titlebarBtnRadius', '50');
    expect(edited.titlebarBtnRadius).toBe(50);
    applyPopupLayout(edited);
    expect(document.body.style.getPropertyValue('--tracking-titlebar-btn-radius')).toBe('32px');
    expect(document.body.style.getPropertyValue('--tracking-popup-width')).toBe('372px');
    expect(document.body.style.getPropertyValue('--tracking-candle-scale')).toBe('1');
    expect(Object.keys(layoutProperties(edited))).toHaveLength(33);
  });

  it.each([
    ['an emptied input', ''],
    ['a word', 'abc'],
    ['the same value', '372'],
  ])('%s changes nothing', (_what, input) => {
    expect(editPopupLayout(DEFAULT_POPUP_LAYOUT, 'width', input)).toBe(DEFAULT_POPUP_LAYOUT);
  });

  it('normalises what it applies, not what was edited', () => {
    const record = { ...DEFAULT_POPUP_LAYOUT, radius: Number.NaN } as typeof DEFAULT_POPUP_LAYOUT;
    expect(normalizePopupLayout(record).radius).toBe(31);
  });
});
