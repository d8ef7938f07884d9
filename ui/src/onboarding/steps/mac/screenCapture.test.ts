import { describe, expect, it, vi } from 'vitest';
import {
  afterAsk,
  afterRecheck,
  askScreenCapture,
  canOpen,
  captureStatusOf,
  captureView,
  initialCapture,
  type CaptureStatus,
  type CaptureState,
} from './screenCapture';

function commands(status: CaptureStatus, askedBefore: boolean, opens = true) {
  let asked = askedBefore;
  return {
    status: vi.fn(async () => status),
    request: vi.fn(async () => status),
    openSettings: vi.fn(async () => opens),
    readAsked: () => asked,
    storeAsked: vi.fn(() => {
      asked = true;
    }),
  };
}

describe('askScreenCapture', () => {
  it.each<[string, CaptureStatus, boolean, boolean, { prompted: boolean; opened: boolean; stored: boolean; openCalled: boolean }]>([
    ['granted', 'granted', false, true, { prompted: false, opened: false, stored: false, openCalled: false }],
    ['not required', 'not_required', true, true, { prompted: false, opened: false, stored: false, openCalled: false }],
    ['not granted, first ask', 'not_granted', false, true, { prompted: true, opened: false, stored: true, openCalled: false }],
    ['not granted, second ask', 'not_granted', true, true, { prompted: false, opened: true, stored: false, openCalled: true }],
    ['unknown', 'unknown', false, true, { prompted: false, opened: true, stored: false, openCalled: true }],
    ['settings fail to open', 'not_granted', true, false, { prompted: false, opened: false, stored: false, openCalled: true }],
  ])('%s', async (_name, status, askedBefore, opens, expected) => {
    const fake = commands(status, askedBefore, opens);
    const result = await askScreenCapture(fake);
    expect(result).toEqual({ status, prompted: expected.prompted, opened: expected.opened });
    expect(fake.storeAsked).toHaveBeenCalledTimes(expected.stored ? 1 : 0);
    expect(fake.openSettings).toHaveBeenCalledTimes(expected.openCalled ? 1 : 0);
  });
});

describe('the step controller', () => {
  it.each([
    ['granted', 'granted'],
    ['not_required', 'not_required'],
    ['something else', 'unknown'],
    [42, 'unknown'],
    [null, 'unknown'],
  ])('reads %s as %s', (answer, status) => {
    expect(captureStatusOf(answer)).toBe(status);
  });

  it('starts checking only when nothing was reported before', () => {
    expect(initialCapture('unknown')).toEqual({ status: 'unknown', stage: 'checking', busy: false });
    expect(initialCapture('not_granted')).toEqual({ status: 'not_granted', stage: 'ready', busy: false });
  });

  const checking = initialCapture('unknown');
  const ready = (status: CaptureStatus, stage: CaptureState['stage'] = 'ready'): CaptureState => ({ status, stage, busy: false });

  it.each<[string, CaptureState, CaptureStatus, CaptureState, CaptureStatus | null]>([
    ['first check granted', checking, 'granted', ready('granted'), 'granted'],
    ['first check not granted', checking, 'not_granted', ready('not_granted'), 'not_granted'],
    ['first check unknown', checking, 'unknown', ready('unknown'), 'unknown'],
    ['unknown later keeps the known status', ready('not_granted', 'asked'), 'unknown', ready('not_granted', 'asked'), null],
    ['granted later', ready('not_granted', 'asked'), 'granted', ready('granted', 'asked'), 'granted'],
  ])('recheck: %s', (_name, from, answer, state, report) => {
    expect(afterRecheck(from, answer)).toEqual({ state, report });
  });

  it.each<[string, CaptureState, { status: CaptureStatus; prompted: boolean; opened: boolean }, CaptureState, CaptureStatus | null]>([
    ['granted', ready('not_granted'), { status: 'granted', prompted: false, opened: false }, ready('granted'), 'granted'],
    ['prompted', ready('not_granted'), { status: 'not_granted', prompted: true, opened: false }, ready('not_granted', 'asked'), 'not_granted'],
    ['opened', ready('not_granted', 'asked'), { status: 'not_granted', prompted: false, opened: true }, ready('not_granted', 'asked'), 'not_granted'],
    ['outside the host', ready('unknown'), { status: 'unknown', prompted: false, opened: false }, ready('unknown', 'failed'), null],
    ['unknown keeps the old status', ready('not_granted'), { status: 'unknown', prompted: false, opened: true }, ready('not_granted', 'asked'), null],
  ])('ask: %s', (_name, from, result, state, report) => {
    expect(afterAsk({ ...from, busy: true }, result)).toEqual({ state, report });
  });

  it('opens only when neither busy nor checking', () => {
    expect(canOpen(checking)).toBe(false);
    expect(canOpen({ ...ready('not_granted'), busy: true })).toBe(false);
    expect(canOpen(ready('not_granted', 'failed'))).toBe(true);
  });

  it.each<[string, CaptureState, ReturnType<typeof captureView>]>([
    ['allowed', ready('not_required', 'asked'), { button: 'hidden', statusLine: 'Window titles will show in your timeline.', relaunch: false }],
    ['checking', checking, { button: 'disabled', statusLine: '', relaunch: false }],
    ['failed', ready('unknown', 'failed'), { button: 'shown', statusLine: "Couldn't open System Settings. App names work without it.", relaunch: false }],
    ['asked', ready('not_granted', 'asked'), { button: 'shown', statusLine: 'Or skip: app names work without it.', relaunch: true }],
    ['other', ready('unknown'), { button: 'shown', statusLine: 'Or skip: app names work without it.', relaunch: false }],
  ])('shows: %s', (_name, state, view) => {
    expect(captureView(state)).toEqual(view);
  });
});
