// Which kind a second of tracked time is, from how long ago the last input was.

export type ActivityStatus = 'active' | 'idle' | 'away';

export const DEFAULT_IDLE_THRESHOLD_SECONDS = 120;
export const DEFAULT_AWAY_AFTER_IDLE_SECONDS = 60;

export interface StatusInputs {
  nowMs: number;
  /** max(last input, last microphone hold), epoch ms. */
  anchorMs: number;
  hasEntry: boolean;
  idleThresholdSeconds: number;
  awayAfterIdleSeconds?: number;
}

export function idleSecondsAt(nowMs: number, anchorMs: number): number {
  return (nowMs - anchorMs) / 1000;
}

export function activityStatusAt(inputs: StatusInputs): ActivityStatus {
  if (!inputs.hasEntry) return 'away';
  const idle = idleSecondsAt(inputs.nowMs, inputs.anchorMs);
  const away = inputs.awayAfterIdleSeconds ?? DEFAULT_AWAY_AFTER_IDLE_SECONDS;
  if (idle >= inputs.idleThresholdSeconds + away) return 'away';
  if (idle >= inputs.idleThresholdSeconds) return 'idle';
  return 'active';
}

/** The status a mirror window reads from a stored entry's last activity, in whole seconds. */
export function statusFromWholeSeconds(secondsSince: number, idleThresholdSeconds: number): ActivityStatus {
  if (secondsSince >= idleThresholdSeconds + DEFAULT_AWAY_AFTER_IDLE_SECONDS) return 'away';
  if (secondsSince >= idleThresholdSeconds) return 'idle';
  return 'active';
}

/** The profile's threshold (the field holds seconds): round(x), at least 1, 120 when unusable. */
export function normalizeIdleThreshold(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return DEFAULT_IDLE_THRESHOLD_SECONDS;
  return Math.max(1, Math.round(value));
}
