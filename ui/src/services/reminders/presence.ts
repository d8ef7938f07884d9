// Whether someone is at the machine, for the reminders that would otherwise talk to an empty
// room: pointer movement over the widget lately, or the popup in front. With no widget up
// (switched off, or not there) no pointer report can come, so the last input counts instead.

import { USER_PRESENCE_WINDOW_MS } from './reminderRules';

export interface PresenceDeps {
  now(): number;
  widgetAvailable(): boolean;
  popupInFront(): boolean;
  /** The last pointer movement the widget reported (epoch ms, 0 for none). */
  lastCursorAt(): number;
  /** The last input instant: the context's while tracking, else the monitor's one reading. */
  lastInputAt(): Promise<number>;
}

export async function isUserPresent(deps: PresenceDeps): Promise<boolean> {
  if (deps.popupInFront()) return true;
  const now = deps.now();
  const within = (at: number) => at > 0 && now - at < USER_PRESENCE_WINDOW_MS;
  if (deps.widgetAvailable()) return within(deps.lastCursorAt());
  let input = 0;
  try {
    input = await deps.lastInputAt();
  } catch {
    input = 0;
  }
  return within(typeof input === 'number' && Number.isFinite(input) ? input : 0);
}

/** Main's page visible and focused: what "the popup in front" means. */
export function pageInFront(): boolean {
  if (typeof document === 'undefined') return false;
  return document.visibilityState === 'visible' && document.hasFocus();
}
