// @vitest-environment node
import { describe, expect, it } from 'vitest';

import {
  anyCheckInSuppressed,
  CHECK_IN_SUPPRESS_KEY,
  checkInChoiceKey,
  hasCheckInChoice,
  readCheckInSuppressMap,
  resolveCheckInSettings,
  setCheckInChoice,
} from './checkInSettings';

const memory = () => {
  const map = new Map<string, string>();
  return { map, getItem: (k: string) => map.get(k) ?? null, setItem: (k: string, v: string) => void map.set(k, v) };
};

describe('resolveCheckInSettings', () => {
  const none = { legacyOptOut: false, choiceMirror: false, defaultOn: true };
  it.each([
    ['no profile', null, none, { enabled: false, intervalMinutes: 15, source: 'no-profile' }],
    [
      'an explicit choice off',
      { project_check_in_enabled: false, project_check_in_interval_minutes: 30, project_check_in_choice_at: '2026-01-01T00:00:00Z' },
      none,
      { enabled: false, intervalMinutes: 30, source: 'explicit' },
    ],
    [
      'the mirror counts as a choice',
      { project_check_in_enabled: true, project_check_in_interval_minutes: 3 },
      { ...none, choiceMirror: true },
      { enabled: true, intervalMinutes: 5, source: 'explicit' },
    ],
    ['the switch on', { project_check_in_enabled: true, project_check_in_interval_minutes: 45 }, none, { enabled: true, intervalMinutes: 45, source: 'legacy-on' }],
    [
      'off, no choice, a muted project',
      { project_check_in_enabled: false, project_check_in_interval_minutes: 45 },
      { ...none, legacyOptOut: true },
      { enabled: false, intervalMinutes: 45, source: 'legacy-opt-out' },
    ],
    [
      'off, no choice, nothing muted: on every 15 minutes',
      { project_check_in_enabled: false, project_check_in_interval_minutes: 45 },
      none,
      { enabled: true, intervalMinutes: 15, source: 'default-on' },
    ],
  ])('%s', (_what, profile, inputs, expected) => {
    expect(resolveCheckInSettings(profile, inputs)).toEqual(expected);
  });
});

describe('check-in storage', () => {
  it('reads the mute map defensively and honours only true', () => {
    const store = memory();
    expect(readCheckInSuppressMap(store)).toEqual({});
    store.setItem(CHECK_IN_SUPPRESS_KEY, '[1]');
    expect(readCheckInSuppressMap(store)).toEqual({});
    store.setItem(CHECK_IN_SUPPRESS_KEY, 'not json');
    expect(readCheckInSuppressMap(store)).toEqual({});
    store.setItem(CHECK_IN_SUPPRESS_KEY, '{"a":true,"b":"true"}');
    const map = readCheckInSuppressMap(store);
    expect(anyCheckInSuppressed(map)).toBe(true);
    expect(anyCheckInSuppressed(map, ['b', 'c'])).toBe(false);
    expect(anyCheckInSuppressed(map, ['a'])).toBe(true);
  });

  it('mirrors a choice per profile', () => {
    const store = memory();
    expect(hasCheckInChoice('p1', store)).toBe(false);
    setCheckInChoice('p1', false, store);
    expect(store.map.get(checkInChoiceKey('p1'))).toBe('0');
    expect(hasCheckInChoice('p1', store)).toBe(true);
    expect(hasCheckInChoice('p2', store)).toBe(false);
  });
});
