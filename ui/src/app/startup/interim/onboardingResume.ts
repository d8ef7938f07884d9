// Stands in for the journey's resume rule until the journey exists: a saved journey screen is kept,
// anything else resumes at the personal profile (signed out: at account creation).
import type { OnboardingResponse } from '../../../services/onboarding/onboardingPersistence';

const ACCOUNT_SCREENS = new Set(['hook-0-0', 'authentication-0-0', 'cloud-account-0-1']);
export const DEFAULT_RESUME_SCREEN = 'profile-2-1';

export function onboardingResumeScreen(
  savedScreen: string | null | undefined,
  _responses: readonly OnboardingResponse[],
  _accountType: unknown,
  options: { local?: boolean } = {},
): string {
  const saved = typeof savedScreen === 'string' ? savedScreen.trim() : '';
  if (saved && saved !== 'tracking' && !ACCOUNT_SCREENS.has(saved)) return saved;
  return options.local ? 'cloud-account-0-1' : DEFAULT_RESUME_SCREEN;
}
