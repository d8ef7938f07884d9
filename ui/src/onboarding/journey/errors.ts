// Errors whose message is written for the person on the step; every other failure is shown as the
// operation's fixed text.

export class JourneyUserError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'JourneyUserError';
  }
}

export const OWNER_CHANGED_MESSAGE = 'Your account changed. Reopen setup to continue safely.';
export const SAVE_FAILED_MESSAGE = 'Couldn’t save this step. Please try again.';
export const FINISH_FAILED_MESSAGE = 'Couldn’t finish setting up. Please try again.';
export const LOAD_TIMED_OUT_MESSAGE = 'Loading the journey timed out';

export function isJourneyUserError(error: unknown): error is JourneyUserError {
  return error instanceof Error && error.name === 'JourneyUserError';
}

/** The text a failed save or finish shows on the step. */
export function shownError(error: unknown, fallback: string): string {
  return isJourneyUserError(error) && error.message.trim() !== '' ? error.message : fallback;
}
