// Whether project check-ins are on and how often, from the profile, this device's record of an
// explicit choice and the older per-project mute map.

import { clampCheckInInterval, DEFAULT_CHECK_IN_INTERVAL_MIN } from './checkInInterval';

export type CheckInSource = 'no-profile' | 'explicit' | 'legacy-on' | 'legacy-opt-out' | 'default-on';

export interface CheckInSettings {
  enabled: boolean;
  intervalMinutes: number;
  source: CheckInSource;
}

export interface CheckInProfile {
  project_check_in_enabled?: unknown;
  project_check_in_interval_minutes?: unknown;
  project_check_in_choice_at?: unknown;
}

export const CHECK_IN_SUPPRESS_KEY = 'candle:project-checkin-suppress';
export const checkInChoiceKey = (profileId: string) => `zendaro:checkin-choice:${profileId}`;

type StorageLike = Pick<Storage, 'getItem' | 'setItem'>;

function storage(): StorageLike | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export function readCheckInSuppressMap(store: StorageLike | null = storage()): Record<string, unknown> {
  try {
    const parsed: unknown = JSON.parse(store?.getItem(CHECK_IN_SUPPRESS_KEY) ?? 'null');
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

export function anyCheckInSuppressed(map: Record<string, unknown>, projectIds?: readonly string[]): boolean {
  const ids = projectIds ?? Object.keys(map);
  return ids.some((id) => map[id] === true);
}

export function hasCheckInChoice(profileId: string, store: StorageLike | null = storage()): boolean {
  try {
    return store?.getItem(checkInChoiceKey(profileId)) != null;
  } catch {
    return false;
  }
}

export function setCheckInChoice(profileId: string, on: boolean, store: StorageLike | null = storage()): void {
  try {
    store?.setItem(checkInChoiceKey(profileId), on ? '1' : '0');
  } catch {
    // Without storage the profile's own stamp still records the choice.
  }
}

export interface CheckInResolveInputs {
  legacyOptOut: boolean;
  choiceMirror: boolean;
  defaultOn: boolean;
}

export function resolveCheckInSettings(
  profile: CheckInProfile | null | undefined,
  { legacyOptOut, choiceMirror, defaultOn }: CheckInResolveInputs,
): CheckInSettings {
  if (!profile) return { enabled: false, intervalMinutes: DEFAULT_CHECK_IN_INTERVAL_MIN, source: 'no-profile' };
  const intervalMinutes = clampCheckInInterval(profile.project_check_in_interval_minutes);
  const choiceAt = profile.project_check_in_choice_at;
  if ((typeof choiceAt === 'string' && choiceAt !== '') || choiceMirror) {
    return { enabled: profile.project_check_in_enabled === true, intervalMinutes, source: 'explicit' };
  }
  if (profile.project_check_in_enabled === true) return { enabled: true, intervalMinutes, source: 'legacy-on' };
  if (legacyOptOut) return { enabled: false, intervalMinutes, source: 'legacy-opt-out' };
  return { enabled: defaultOn, intervalMinutes: DEFAULT_CHECK_IN_INTERVAL_MIN, source: 'default-on' };
}
