// The three pure decisions behind the main window's first screen.
import type { SessionStatus } from '../../services/restoreSession';

export type StartupRoute = 'hook' | 'login' | 'verify' | 'onboarding' | 'tracking' | 'reconsent' | 'connect-required';

export interface StartupRouteInputs {
  sessionStatus: SessionStatus;
  emailVerified: boolean;
  onboardingCompleted: boolean;
  firstLaunch: boolean;
  deviceHasLinkedAccount: boolean;
  /** The consent check's answer; only an exact false asks again. */
  consentCurrent: unknown;
}

export function decideStartupRoute(inputs: StartupRouteInputs): StartupRoute {
  const consentMissing = inputs.consentCurrent === false;
  switch (inputs.sessionStatus) {
    case 'offline':
      if (inputs.deviceHasLinkedAccount && inputs.onboardingCompleted) return consentMissing ? 'reconsent' : 'tracking';
      return 'connect-required';
    case 'revoked':
      return 'login';
    case 'restored':
      if (!inputs.emailVerified) return 'verify';
      if (!inputs.onboardingCompleted) return 'onboarding';
      return consentMissing ? 'reconsent' : 'tracking';
    default:
      if (inputs.deviceHasLinkedAccount || inputs.onboardingCompleted) return 'login';
      return inputs.firstLaunch ? 'hook' : 'login';
  }
}

export type RestoreGate = 'skip' | 'background' | 'blocking';

export interface RestoreGateInputs {
  gatesEnabled: boolean;
  hasAuthSession: boolean;
  emailVerified: boolean;
  localOnboardingComplete: boolean;
}

export function decideRestoreGate(inputs: RestoreGateInputs): RestoreGate {
  if (!inputs.gatesEnabled || !inputs.hasAuthSession) return 'skip';
  return inputs.emailVerified && inputs.localOnboardingComplete ? 'background' : 'blocking';
}

export type IdentityGate = 'waiting' | 'ready' | 'auth-recovery';

export interface IdentityGateInputs {
  hasAuthSession: boolean;
  userLoading: boolean;
  hasCurrentUser: boolean;
  localProfileMatchesAuth: boolean;
  userError: string | null;
}

export function decideIdentityGate(inputs: IdentityGateInputs): IdentityGate {
  if (!inputs.hasAuthSession) return 'ready';
  if (inputs.userLoading) return 'waiting';
  if (inputs.hasCurrentUser && inputs.localProfileMatchesAuth && !inputs.userError) return 'ready';
  return 'auth-recovery';
}
