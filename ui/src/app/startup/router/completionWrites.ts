// The two hosted writes at the journey's finish, one after the other. `profiles` has no server
// guard to order them, so running both at once let whichever landed last decide the row's
// `onboarding_data`. The push goes second: the final row is always the one built from the local
// answers, which every device's pull and restore read the same way.
import { errorText } from '../../../platform';
import type { HostedOnboardingInput } from '../../../services/onboarding/hostedOnboarding';

export interface CompletionWriters {
  upsertHostedOnboarding: (input: HostedOnboardingInput) => Promise<void>;
  pushNow: (reason: string) => Promise<unknown>;
}

/** Runs the upsert, then the push, each failure logged; the returned promise never rejects. */
export async function runCompletionWrites(writers: CompletionWriters, input: HostedOnboardingInput): Promise<void> {
  try {
    await writers.upsertHostedOnboarding(input);
  } catch (error) {
    console.warn('[APP] Onboarding completion: cloud profile failed (continuing locally):', errorText(error));
  }
  try {
    await writers.pushNow('onboarding-complete');
  } catch (error) {
    console.warn('[APP] Onboarding completion: sync deferred:', errorText(error));
  }
}
