// The analytics and crash-report facade, and this device's mirror of the two consent flags.
// Nothing leaves the machine: the sinks behind trackEvent and reportError stay empty.

export function reportError(_error: unknown, _context: Record<string, unknown> = {}): void {
  // Kept as the one place a crash report would go.
}

export function trackEvent(_properties: Record<string, unknown>): void {
  // Callers pass small records and rely on nothing coming back.
}

export function captureError(error: unknown, scope: string): void {
  try {
    reportError(error, { scope });
  } catch {
    // A failing reporter must never take its caller down with it.
  }
}

export function durationBucket(seconds: number): string {
  const minutes = Math.max(0, Math.round(seconds / 60));
  if (minutes < 5) return '<5m';
  if (minutes < 15) return '5-15m';
  if (minutes < 30) return '15-30m';
  if (minutes < 60) return '30-60m';
  if (minutes < 120) return '1-2h';
  if (minutes < 240) return '2-4h';
  return '4h+';
}

export const TELEMETRY_CONSENT_KEY = 'zendaro:telemetry-consent';

export interface TelemetryConsent {
  crashReporting?: boolean;
  anonymousUsage?: boolean;
}

function storedRecord(): Record<string, unknown> {
  try {
    const parsed: unknown = JSON.parse(window.localStorage.getItem(TELEMETRY_CONSENT_KEY) ?? '{}');
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

export function readTelemetryConsent(): TelemetryConsent {
  const record = storedRecord();
  const consent: TelemetryConsent = {};
  if (typeof record.crashReporting === 'boolean') consent.crashReporting = record.crashReporting;
  if (typeof record.anonymousUsage === 'boolean') consent.anonymousUsage = record.anonymousUsage;
  return consent;
}

export function writeTelemetryConsent(patch: TelemetryConsent): void {
  try {
    window.localStorage.setItem(TELEMETRY_CONSENT_KEY, JSON.stringify({ ...storedRecord(), ...patch }));
  } catch {
    // A device without storage simply keeps no mirror.
  }
}

export function mirrorTelemetryConsent(flags: { crashReporting?: unknown; anonymousUsage?: unknown }): void {
  if (typeof flags.crashReporting === 'boolean') writeTelemetryConsent({ crashReporting: flags.crashReporting });
  if (typeof flags.anonymousUsage === 'boolean') writeTelemetryConsent({ anonymousUsage: flags.anonymousUsage });
}
