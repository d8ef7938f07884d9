// Whether the dashboard and widget windows may show their content.
export type AuxAccess = 'checking' | 'allowed' | 'denied';

export interface AuxAccessInputs {
  authLoading: boolean;
  profileLoading: boolean;
  /** The session user, if any. */
  sessionUser: { id: string; emailConfirmed: boolean } | null;
  /** The loaded local profile, if any. */
  profile: { authUserId: string | null; onboardingCompleted: boolean } | null;
}

/** The answer without asking the store; null means the onboarding progress decides. */
export function decideAuxAccess(inputs: AuxAccessInputs): AuxAccess | null {
  const { sessionUser, profile } = inputs;
  if (sessionUser && profile && profile.onboardingCompleted && profile.authUserId === sessionUser.id) return 'allowed';
  if (inputs.authLoading || inputs.profileLoading) return 'checking';
  if (!sessionUser || !sessionUser.emailConfirmed) return 'denied';
  return null;
}

export interface OnboardingProgress {
  completed?: boolean;
  responses?: unknown[];
}

export function accessFromProgress(progress: OnboardingProgress | null | undefined): AuxAccess {
  return progress?.completed === true && Array.isArray(progress.responses) && progress.responses.length > 0 ? 'allowed' : 'denied';
}
