// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { decideIdentityGate, decideRestoreGate, decideStartupRoute, type IdentityGateInputs, type StartupRouteInputs } from './startupDecisions';

const base: StartupRouteInputs = {
  sessionStatus: 'none',
  emailVerified: false,
  onboardingCompleted: false,
  firstLaunch: false,
  deviceHasLinkedAccount: false,
  consentCurrent: true,
};

describe('decideStartupRoute', () => {
  it.each<[string, Partial<StartupRouteInputs>, string]>([
    ['offline, linked, onboarded, consent refused', { sessionStatus: 'offline', deviceHasLinkedAccount: true, onboardingCompleted: true, consentCurrent: false }, 'reconsent'],
    ['offline, linked, onboarded', { sessionStatus: 'offline', deviceHasLinkedAccount: true, onboardingCompleted: true }, 'tracking'],
    ['offline, linked, onboarded, consent check unreadable', { sessionStatus: 'offline', deviceHasLinkedAccount: true, onboardingCompleted: true, consentCurrent: null }, 'tracking'],
    ['offline, onboarded but never linked', { sessionStatus: 'offline', onboardingCompleted: true }, 'connect-required'],
    ['offline on a fresh device', { sessionStatus: 'offline', firstLaunch: true }, 'connect-required'],
    ['revoked on a first launch', { sessionStatus: 'revoked', firstLaunch: true }, 'login'],
    ['signed out on a linked device', { deviceHasLinkedAccount: true, firstLaunch: true }, 'login'],
    ['signed out, onboarded', { onboardingCompleted: true }, 'login'],
    ['signed out, first launch', { firstLaunch: true }, 'hook'],
    ['signed out, some progress', {}, 'login'],
    ['restored, unverified', { sessionStatus: 'restored', onboardingCompleted: true }, 'verify'],
    ['restored, not onboarded', { sessionStatus: 'restored', emailVerified: true }, 'onboarding'],
    ['restored, consent refused', { sessionStatus: 'restored', emailVerified: true, onboardingCompleted: true, consentCurrent: false }, 'reconsent'],
    ['restored, consent answer not a boolean', { sessionStatus: 'restored', emailVerified: true, onboardingCompleted: true, consentCurrent: 'no' }, 'tracking'],
    ['restored, all done', { sessionStatus: 'restored', emailVerified: true, onboardingCompleted: true }, 'tracking'],
  ])('%s', (_name, patch, route) => {
    expect(decideStartupRoute({ ...base, ...patch })).toBe(route);
  });
});

describe('decideRestoreGate', () => {
  it.each([
    [false, true, true, true, 'skip'],
    [true, false, true, true, 'skip'],
    [true, true, true, true, 'background'],
    [true, true, false, true, 'blocking'],
    [true, true, true, false, 'blocking'],
  ] as const)('gates %s session %s verified %s onboarded %s → %s', (gatesEnabled, hasAuthSession, emailVerified, localOnboardingComplete, gate) => {
    expect(decideRestoreGate({ gatesEnabled, hasAuthSession, emailVerified, localOnboardingComplete })).toBe(gate);
  });
});

describe('decideIdentityGate', () => {
  const ready: IdentityGateInputs = { hasAuthSession: true, userLoading: false, hasCurrentUser: true, localProfileMatchesAuth: true, userError: null };
  it.each<[string, Partial<IdentityGateInputs>, string]>([
    ['no session, whatever else', { hasAuthSession: false, userLoading: true, hasCurrentUser: false, userError: 'x' }, 'ready'],
    ['loading', { userLoading: true, hasCurrentUser: false }, 'waiting'],
    ['matching profile', {}, 'ready'],
    ['another account’s profile', { localProfileMatchesAuth: false }, 'auth-recovery'],
    ['no profile', { hasCurrentUser: false }, 'auth-recovery'],
    ['an error', { hasCurrentUser: false, userError: 'Not found: user' }, 'auth-recovery'],
  ])('%s', (_name, patch, gate) => {
    expect(decideIdentityGate({ ...ready, ...patch })).toBe(gate);
  });
});
