// The one line every surface (popup, Help tab, bell) says about the updater.
import { updatePercent, type UpdateState } from './updateState';

export interface UpdateStatus {
  text: string;
  /** A restart installs the update. */
  restart: boolean;
}

export const CHECKING_TEXT = 'Checking…';
export const UPDATING_TEXT = 'Updating…';
export const READY_TEXT = 'Update ready';
export const RESTARTING_TEXT = 'Restarting…';
export const UP_TO_DATE_TEXT = 'Up to date';
export const INSTALL_FAILED_TEXT = 'The update didn’t install. Try again later.';
export const CHECK_FAILED_TEXT = 'Couldn’t check for updates. Try again later.';

/** null while there is nothing to report. `version` is the running one. */
export function updateStatusText(state: UpdateState, version?: string | null): UpdateStatus | null {
  const line = (text: string, restart = false): UpdateStatus => ({ text, restart });
  switch (state.phase) {
    case 'checking':
      return line(CHECKING_TEXT);
    case 'downloading': {
      const percent = updatePercent(state);
      return line(percent === null ? UPDATING_TEXT : `${UPDATING_TEXT} ${percent}%`);
    }
    case 'ready':
      return line(READY_TEXT, true);
    case 'installing':
      return line(RESTARTING_TEXT);
    case 'none':
      return line(version ? `${UP_TO_DATE_TEXT} · ${version}` : UP_TO_DATE_TEXT);
    case 'error':
      // A version means the install failed; without one the check did.
      return line(state.version ? INSTALL_FAILED_TEXT : CHECK_FAILED_TEXT);
    case 'idle':
      return null;
  }
}

/** For a polite live region: a moving percentage would be read out at every step. */
export function updateStatusSpokenText(state: UpdateState, version?: string | null): string {
  if (state.phase === 'downloading') return UPDATING_TEXT;
  return updateStatusText(state, version)?.text ?? '';
}
