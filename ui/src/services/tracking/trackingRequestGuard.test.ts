// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { TrackingRequestGuard, type TrackingRequestKind } from './trackingRequestGuard';

const ctx = (isTracking: boolean, onBreak: boolean, mutationInFlight: boolean, targetProjectAvailable: boolean) => ({
  isTracking,
  onBreak,
  mutationInFlight,
  targetProjectAvailable,
});

describe('TrackingRequestGuard', () => {
  it.each<[TrackingRequestKind, ReturnType<typeof ctx>, string | null]>([
    // an in-flight change comes before every other reason
    ['toggle', ctx(true, true, true, false), 'mutation-in-flight'],
    ['break', ctx(false, false, true, true), 'mutation-in-flight'],
    ['project-switch', ctx(true, true, true, false), 'mutation-in-flight'],
    // project switch: availability, then break
    ['project-switch', ctx(true, true, false, false), 'project-unavailable'],
    ['project-switch', ctx(true, true, false, true), 'on-break'],
    ['project-switch', ctx(false, false, false, true), null],
    // break needs a running session
    ['break', ctx(false, false, false, true), 'not-tracking'],
    ['break', ctx(true, true, false, true), null],
    // toggle refuses only on a break while tracking
    ['toggle', ctx(true, true, false, true), 'on-break'],
    ['toggle', ctx(false, true, false, false), null],
    ['toggle', ctx(true, false, false, true), null],
  ])('%s with %o → %s', (kind, context, reason) => {
    const decision = TrackingRequestGuard(kind, context);
    expect(decision.allowed ? null : decision.reason).toBe(reason);
  });
});
