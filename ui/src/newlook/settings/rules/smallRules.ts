// Small rules of the Settings dialog: quiet hours, the shortcut's keys, the developer switch.

import { formatClock, formatClock24, parseClockMinutes } from './workWindow';

export interface QuietHourChoice {
  value: string;
  label: string;
}

/** The 96 quarter hours from 00:00; a stored time off the grid comes first. */
export function quietHourChoices(stored: string | null | undefined, timeFormat: string): QuietHourChoice[] {
  const grid: QuietHourChoice[] = [];
  for (let minutes = 0; minutes < 1440; minutes += 15) {
    grid.push({ value: formatClock24(minutes), label: formatClock(minutes, timeFormat) });
  }
  if (stored && !grid.some((choice) => choice.value === stored)) {
    const minutes = parseClockMinutes(stored);
    grid.unshift({ value: stored, label: minutes === null ? stored : formatClock(minutes, timeFormat) });
  }
  return grid;
}

const SHORTCUT_SUFFIX = ' starts or stops tracking from anywhere.';

/** The keys of the status hint, else the platform's default. */
export function shortcutKeys(hint: string | null | undefined, platform: string): string[] {
  if (hint && hint.endsWith(SHORTCUT_SUFFIX)) {
    const keys = hint.slice(0, -SHORTCUT_SUFFIX.length);
    if (/^[A-Za-z0-9⌥⇧⌘⌃+ ]{1,32}$/.test(keys) && /[+⌥⇧⌘⌃]/.test(keys)) {
      const parts = keys.includes('+') ? keys.split('+') : [...keys];
      const cleaned = parts.map((part) => part.trim()).filter((part) => part !== '');
      if (cleaned.length > 0) return cleaned;
    }
  }
  return platform === 'macos' ? ['⌥', '⇧', '⌘', 'L'] : ['Ctrl', 'Alt', 'Shift', 'L'];
}

export const DEV_CLICK_GAP_MS = 1500;
export const DEV_CLICKS = 5;

export interface DevClickState {
  count: number;
  at: number;
}

/** Counts version-label clicks; `flip` is true on the fifth click within the gaps. */
export function countDevClick(state: DevClickState, now: number): { state: DevClickState; flip: boolean } {
  const count = state.count > 0 && now - state.at <= DEV_CLICK_GAP_MS ? state.count + 1 : 1;
  if (count >= DEV_CLICKS) return { state: { count: 0, at: now }, flip: true };
  return { state: { count, at: now }, flip: false };
}

/** Idle return mode as the profile stores it. */
export type IdleReturnMode = 'keep' | 'ask' | 'off';

export function idleReturnModeOf(profile: {
  prompt_discard_idle?: unknown;
  auto_pause_on_idle?: unknown;
}): IdleReturnMode {
  if (profile.prompt_discard_idle === true) return 'ask';
  if (profile.auto_pause_on_idle === true) return 'off';
  return 'keep';
}

export function idleReturnPatch(mode: IdleReturnMode): { prompt_discard_idle: boolean; auto_pause_on_idle: boolean } {
  return { prompt_discard_idle: mode === 'ask', auto_pause_on_idle: mode === 'off' };
}

/** "Europe/London" as "Europe / London"; "Local time" without a zone. */
export function timeZoneLabel(zone: string | null | undefined): string {
  if (!zone) return 'Local time';
  return zone.replace(/_/g, ' ').replace(/\//g, ' / ');
}
