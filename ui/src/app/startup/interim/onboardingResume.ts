// Stands in for the journey's resume rule until the journey exists: a saved journey screen (read
// through the screen catalogue) is kept, anything else resumes at the personal profile (signed
// out: at account creation).
import type { OnboardingResponse } from '../../../services/onboarding/onboardingPersistence';
import { ACCOUNT_SCREENS, normalizeOnboardingScreen } from '../../../onboarding/screens';

export const DEFAULT_RESUME_SCREEN = 'profile-2-1';

export function onboardingResumeScreen(
  savedScreen: string | null | undefined,
  _responses: readonly OnboardingResponse[],
  _accountType: unknown,
  options: { local?: boolean } = {},
): string {
  const saved = normalizeOnboardingScreen(typeof savedScreen === 'string' ? savedScreen.trim() : null);
  if (saved && saved !== 'tracking' && !ACCOUNT_SCREENS.includes(saved)) return saved;
  return options.local ? 'cloud-account-0-1' : DEFAULT_RESUME_SCREEN;
}
