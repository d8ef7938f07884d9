// Stands in for the onboarding answers provider until the journey exists: it keeps the answers the
// routing hands it, keyed by question, and forgets them on request.
import type { OnboardingResponse } from '../../../services/onboarding/onboardingPersistence';

export interface OnboardingData {
  hydrateFromResponses: (responses: readonly OnboardingResponse[]) => void;
  clearData: () => void;
  getFullData: () => Record<string, unknown>;
}

export function createOnboardingData(): OnboardingData {
  let answers: Record<string, unknown> = {};
  return {
    hydrateFromResponses(responses) {
      const next: Record<string, unknown> = { ...answers };
      for (const response of responses) next[response.question_key] = response.response_value;
      answers = next;
    },
    clearData() {
      answers = {};
    },
    getFullData: () => ({ ...answers }),
  };
}
