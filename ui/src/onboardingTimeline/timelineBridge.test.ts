// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { assetAddress, DAY_TYPE, framePath, fromPeer, readDay, readReady, readSize, readTheme, READY_TYPE, SIZE_TYPE } from './timelineBridge';

const day = { today: '2026-12-18', records: [], rows: [], projects: [], profile: {}, iconsDir: null, assetPrefix: null };

describe('timelineBridge', () => {
  it('serves the page beside the main one', () => {
    expect(framePath).toBe('/src/onboarding-timeline.html');
  });

  it.each([
    [{ type: SIZE_TYPE, height: 340 }, 340],
    [{ type: SIZE_TYPE, height: 0 }, 0],
    [{ type: SIZE_TYPE, height: 2500 }, 2000],
    [{ type: SIZE_TYPE, height: -1 }, null],
    [{ type: SIZE_TYPE, height: Number.NaN }, null],
    [{ type: SIZE_TYPE, height: Number.POSITIVE_INFINITY }, null],
    [{ type: SIZE_TYPE, height: '300' }, null],
    [{ type: SIZE_TYPE }, null],
    [{ type: READY_TYPE, height: 300 }, null],
    [[SIZE_TYPE, 300], null],
    [null, null],
  ])('readSize %j → %s', (data, height) => {
    expect(readSize(data)).toBe(height);
  });

  it.each([
    [{ type: DAY_TYPE, day, theme: 'dark', minSessionMs: 1000 }, { theme: 'dark', minSessionMs: 1000 }],
    [{ type: DAY_TYPE, day, theme: 'sepia' }, { theme: 'light', minSessionMs: 60000 }],
    [{ type: DAY_TYPE, day, minSessionMs: -5 }, { theme: 'light', minSessionMs: 60000 }],
    [{ type: DAY_TYPE, day, minSessionMs: Number.NaN }, { theme: 'light', minSessionMs: 60000 }],
  ])('readDay reads theme and bound of %j', (data, expected) => {
    expect(readDay(data)).toMatchObject({ type: DAY_TYPE, day, ...expected });
  });

  it.each([
    ['another type', { type: SIZE_TYPE, day }],
    ['no day', { type: DAY_TYPE }],
    ['a list for a day', { type: DAY_TYPE, day: [day] }],
    ['a date that is not text', { type: DAY_TYPE, day: { ...day, today: 20261218 } }],
    ['records that are no list', { type: DAY_TYPE, day: { ...day, records: {} } }],
    ['no app rows', { type: DAY_TYPE, day: { ...day, rows: undefined } }],
    ['projects that are no list', { type: DAY_TYPE, day: { ...day, projects: 'p' } }],
    ['a list for a profile', { type: DAY_TYPE, day: { ...day, profile: [] } }],
  ])('readDay drops %s', (_label, data) => {
    expect(readDay(data)).toBeNull();
  });

  it('reads the ready message and the theme', () => {
    expect(readReady({ type: READY_TYPE })).toBe(true);
    expect(readReady([READY_TYPE])).toBe(false);
    expect(readReady({ type: DAY_TYPE })).toBe(false);
    expect(readTheme('dark')).toBe('dark');
    expect(readTheme(undefined)).toBe('light');
  });

  it('accepts only its peer window on its own origin', () => {
    const peer = {};
    expect(fromPeer({ origin: 'zendaro://app', source: peer as MessageEventSource }, 'zendaro://app', peer)).toBe(true);
    expect(fromPeer({ origin: 'https://elsewhere.example', source: peer as MessageEventSource }, 'zendaro://app', peer)).toBe(false);
    expect(fromPeer({ origin: 'zendaro://app', source: {} as MessageEventSource }, 'zendaro://app', peer)).toBe(false);
    expect(fromPeer({ origin: 'zendaro://app', source: null }, 'zendaro://app', null)).toBe(false);
  });

  it('builds an icon address from the prefix with the path as one component', () => {
    expect(assetAddress('zendaro://app/local-file?path=', '/home/a b/icons/x.png')).toBe('zendaro://app/local-file?path=%2Fhome%2Fa%20b%2Ficons%2Fx.png');
  });
});
