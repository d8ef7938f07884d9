// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { ActivityStatus } from '../activityStatus';
import {
  IdleReturnTracker,
  awayLabel,
  idleDiscardRefusal,
  idleDiscardRestarts,
  idleModeOf,
  idleModeSwitches,
  idleOfferStillValid,
  type IdleObservation,
  type IdleReturnOffer,
} from './idleReturnTracker';

const T0 = 1_700_000_000_000;
const seen = (status: ActivityStatus, atS: number, idleSeconds: number, extra: Partial<IdleObservation> = {}): IdleObservation => ({
  status,
  nowMs: T0 + atS * 1000,
  idleSeconds,
  isTracking: true,
  entryId: 'e1',
  entryType: 'work',
  focusBreakActive: false,
  pendingOffer: null,
  ...extra,
});

/** Leaves at `left` s with `baseline` idle seconds, comes back `added` idle seconds later. */
function awayAndBack(tracker: IdleReturnTracker, left: number, baseline: number, added: number, extra: Partial<IdleObservation> = {}) {
  expect(tracker.observe(seen('idle', left, baseline, extra))).toBeNull();
  expect(tracker.observe(seen('away', left + 60, baseline + 60, extra))).toBeNull();
  return tracker.observe(seen('active', left + added + 120, baseline + added, extra));
}

describe('IdleReturnTracker', () => {
  it('299 idle seconds then activity: no offer; 300: an offer labelled 5m from the departure', () => {
    expect(awayAndBack(new IdleReturnTracker(), 10, 40, 299)).toBeNull();
    const offer = awayAndBack(new IdleReturnTracker(), 10, 40, 300);
    expect(offer).toEqual({
      id: `e1:${T0 + 430_000}`,
      entryId: 'e1',
      idleSeconds: 300,
      baselineIdleSeconds: 40,
      leftAtMs: T0 + 10_000,
      returnedAtMs: T0 + 430_000,
      expiresAtMs: T0 + 730_000,
    });
    expect(awayLabel(offer!.idleSeconds)).toBe('5m');
  });

  it.each<[string, Partial<IdleObservation>]>([
    ['a break entry', { entryType: 'break' }],
    ['a focus break', { focusBreakActive: true }],
  ])('never offers during %s', (_label, extra) => {
    expect(awayAndBack(new IdleReturnTracker(), 0, 0, 900, extra)).toBeNull();
  });

  it('leave, return, leave, return: one offer covering both stretches from the first departure', () => {
    const tracker = new IdleReturnTracker();
    const first = awayAndBack(tracker, 0, 0, 400)!;
    const again = awayAndBack(tracker, 600, 400, 100, { pendingOffer: first })!;
    expect(again).toMatchObject({ entryId: 'e1', leftAtMs: first.leftAtMs, baselineIdleSeconds: 0, idleSeconds: 500 });
    expect(again.id).not.toBe(first.id);
  });

  it('a pending offer of another entry does not carry over', () => {
    const first = awayAndBack(new IdleReturnTracker(), 0, 0, 400)!;
    const tracker = new IdleReturnTracker();
    const next = awayAndBack(tracker, 600, 10, 300, { entryId: 'e2', pendingOffer: first })!;
    expect(next).toMatchObject({ entryId: 'e2', baselineIdleSeconds: 10, leftAtMs: T0 + 600_000, idleSeconds: 300 });
  });

  it('forgets the stretch when tracking stops, the entry changes or the counters go back', () => {
    const stops = new IdleReturnTracker();
    stops.observe(seen('away', 0, 0));
    stops.observe(seen('away', 1, 0, { isTracking: false, entryId: null }));
    expect(stops.openStretch).toBeNull();

    const other = new IdleReturnTracker();
    other.observe(seen('away', 0, 0));
    expect(other.observe(seen('active', 900, 800, { entryId: 'e2' }))).toBeNull();

    const reset = new IdleReturnTracker();
    reset.observe(seen('away', 0, 500));
    expect(reset.observe(seen('away', 60, 20))).toBeNull();
    expect(reset.openStretch).toBeNull();
    // the next departure opens a fresh stretch from the new counters
    expect(awayAndBack(reset, 100, 20, 300)).toMatchObject({ baselineIdleSeconds: 20, idleSeconds: 300 });
  });

  it('activity with no open stretch offers nothing', () => {
    expect(new IdleReturnTracker().observe(seen('active', 900, 900))).toBeNull();
  });
});

describe('offer validity and discard', () => {
  const offer: IdleReturnOffer = {
    id: 'e1:1',
    entryId: 'e1',
    idleSeconds: 320,
    baselineIdleSeconds: 0,
    leftAtMs: 0,
    returnedAtMs: 1,
    expiresAtMs: 300_001,
  };
  it.each([
    ['live', { nowMs: 300_000, isTracking: true, entryId: 'e1', focusBreakActive: false }, true],
    ['expired', { nowMs: 300_001, isTracking: true, entryId: 'e1', focusBreakActive: false }, false],
    ['tracking stopped', { nowMs: 2, isTracking: false, entryId: 'e1', focusBreakActive: false }, false],
    ['another entry', { nowMs: 2, isTracking: true, entryId: 'e2', focusBreakActive: false }, false],
    ['focus break', { nowMs: 2, isTracking: true, entryId: 'e1', focusBreakActive: true }, false],
  ])('%s → %s', (_label, input, valid) => {
    expect(idleOfferStillValid(offer, input)).toBe(valid);
  });

  it('refuses a discard the running session cannot take', () => {
    const live = { isTracking: true, entryId: 'e1', entryType: 'work', focusBreakActive: false };
    expect(idleDiscardRefusal(offer, live)).toBeNull();
    expect(idleDiscardRefusal(offer, { ...live, isTracking: false })).toBe('not-tracking');
    expect(idleDiscardRefusal(offer, { ...live, entryId: 'e2' })).toBe('other-entry');
    expect(idleDiscardRefusal(offer, { ...live, entryType: 'break' })).toBe('not-work');
    expect(idleDiscardRefusal(offer, { ...live, focusBreakActive: true })).toBe('focus-break');
  });

  it('"off" restarts even with resume_after_idle false; a person\'s discard only with it', () => {
    expect(idleDiscardRestarts('auto', false)).toBe(true);
    expect(idleDiscardRestarts('popup', false)).toBe(false);
    expect(idleDiscardRestarts('widget', undefined)).toBe(true);
  });
});

describe('idle mode', () => {
  it.each([
    [{ prompt_discard_idle: true, auto_pause_on_idle: true }, 'ask'],
    [{ prompt_discard_idle: true }, 'ask'],
    [{ prompt_discard_idle: false, auto_pause_on_idle: true }, 'off'],
    [{ prompt_discard_idle: false, auto_pause_on_idle: false }, 'keep'],
    [null, 'keep'],
  ] as const)('%o → %s', (profile, mode) => {
    expect(idleModeOf(profile)).toBe(mode);
    expect(idleModeOf(idleModeSwitches(mode))).toBe(mode);
  });
});

describe('awayLabel', () => {
  it.each([
    [300, '5m'],
    [45 * 60 + 59, '45m'],
    [7200, '2h'],
    [3900, '1h 5m'],
    [59, '0m'],
    [-5, '0m'],
    [Number.NaN, '0m'],
    [Infinity, '0m'],
  ])('%s s → %s', (seconds, label) => {
    expect(awayLabel(seconds)).toBe(label);
  });
});
