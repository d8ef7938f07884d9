// Which sign-in method this device used last, to mark it on the door. Only the main window
// writes it: the dashboard and the widget never sign anyone in.
import { viewFrom } from '../../platform/transport';

export const LAST_SIGN_IN_KEY = 'zendaro:last-sign-in';

export type LastSignIn = 'google' | 'email';

function isLastSignIn(value: unknown): value is LastSignIn {
  return value === 'google' || value === 'email';
}

function defaultStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export function readLastSignIn(storage: Storage | null = defaultStorage()): LastSignIn | null {
  try {
    const value = storage?.getItem(LAST_SIGN_IN_KEY) ?? null;
    return isLastSignIn(value) ? value : null;
  } catch {
    return null;
  }
}

/** Writes only "google" or "email", only from the main window; answers whether it wrote. */
export function rememberLastSignIn(
  method: unknown,
  search: string = window.location.search,
  storage: Storage | null = defaultStorage(),
): boolean {
  if (!isLastSignIn(method) || viewFrom(search) !== 'main' || !storage) return false;
  try {
    storage.setItem(LAST_SIGN_IN_KEY, method);
    return true;
  } catch {
    return false;
  }
}
