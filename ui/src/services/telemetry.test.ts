import { afterEach, describe, expect, it, vi } from 'vitest';
import * as telemetry from './telemetry';

afterEach(() => {
  window.localStorage.clear();
  vi.restoreAllMocks();
});

describe('durationBucket', () => {
  it.each([
    [-30, '<5m'], [149, '<5m'], [299, '5-15m'], [899, '15-30m'], [1799, '30-60m'],
    [3599, '1-2h'], [7199, '2-4h'], [14399, '4h+'], [14400, '4h+'],
  ])('%s s → %s', (seconds, label) => {
    expect(telemetry.durationBucket(seconds)).toBe(label);
  });
});

describe('the consent mirror', () => {
  it('writes each boolean flag next to whatever else is stored', () => {
    window.localStorage.setItem(telemetry.TELEMETRY_CONSENT_KEY, JSON.stringify({ other: 1, crashReporting: true }));
    telemetry.mirrorTelemetryConsent({ crashReporting: false, anonymousUsage: true });
    expect(JSON.parse(window.localStorage.getItem(telemetry.TELEMETRY_CONSENT_KEY)!)).toEqual({ other: 1, crashReporting: false, anonymousUsage: true });
    telemetry.mirrorTelemetryConsent({ crashReporting: 'yes', anonymousUsage: undefined });
    expect(telemetry.readTelemetryConsent()).toEqual({ crashReporting: false, anonymousUsage: true });
  });

  it('reads bad JSON, a list or mistyped members as absent', () => {
    for (const stored of ['{not json', '[true]', JSON.stringify({ crashReporting: 'true', anonymousUsage: 1 })]) {
      window.localStorage.setItem(telemetry.TELEMETRY_CONSENT_KEY, stored);
      expect(telemetry.readTelemetryConsent()).toEqual({});
    }
  });

  it('captureError swallows a failing reporter', () => {
    expect(() => telemetry.captureError(new Error('x'), 'startup')).not.toThrow();
    telemetry.trackEvent({ name: 'feature_used' });
  });
});
