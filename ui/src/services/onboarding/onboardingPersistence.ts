// The web side's wrappers over the native onboarding store. Outside the desktop host they answer
// as a device with nothing saved would; a command failure rejects with its error text.
import { invoke, isDesktopHost } from '../../platform';

export interface OnboardingResponse {
  question_key: string;
  response_value: unknown;
  answered_at?: string;
}

export interface OnboardingProgressState {
  current_screen: string | null;
  completed: boolean;
  responses: OnboardingResponse[];
}

export async function saveOnboardingResponse(questionKey: string, value: unknown): Promise<void> {
  if (!isDesktopHost()) return;
  await invoke('save_onboarding_response', { questionKey, value });
}

export async function saveOnboardingProgress(currentScreen: string): Promise<void> {
  if (!isDesktopHost()) return;
  await invoke('save_onboarding_progress', { currentScreen });
}

export async function loadOnboardingProgress(): Promise<OnboardingProgressState | null> {
  if (!isDesktopHost()) return null;
  return invoke<OnboardingProgressState>('load_onboarding_progress');
}

export async function markOnboardingComplete(): Promise<void> {
  if (!isDesktopHost()) return;
  await invoke('mark_onboarding_complete');
}

export async function resetOnboardingProgress(): Promise<void> {
  if (!isDesktopHost()) return;
  await invoke('reset_onboarding_progress');
}

export async function hasPrivacyConsent(version: string): Promise<boolean> {
  if (!isDesktopHost()) return true;
  return invoke<boolean>('has_privacy_consent', { version });
}

export async function savePrivacyConsent(version: string, textHash: string): Promise<void> {
  if (!isDesktopHost()) return;
  await invoke('save_privacy_consent', { version, textHash });
}

export const onboardingPersistence = {
  saveOnboardingResponse,
  saveOnboardingProgress,
  loadOnboardingProgress,
  markOnboardingComplete,
  resetOnboardingProgress,
  hasPrivacyConsent,
  savePrivacyConsent,
};

/** Complete only with a completion mark and at least one saved answer. */
export function isOnboardingComplete(progress: { completed?: unknown; responses?: unknown } | null | undefined): boolean {
  return progress?.completed === true && hasSavedResponses(progress);
}

export function hasSavedResponses(progress: { responses?: unknown } | null | undefined): boolean {
  return Array.isArray(progress?.responses) && progress.responses.length > 0;
}
