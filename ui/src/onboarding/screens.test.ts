import { describe, expect, it } from 'vitest';
import { onboardingResumeScreen } from '../app/startup/interim/onboardingResume';
import { normalizeOnboardingScreen, onboardingScreens } from './screens';

describe('the onboarding screen catalogue', () => {
  it.each<[unknown, string | null]>([
    ['hook-1-0', 'hook-0-0'],
    ['hook1-1-0', 'hook-0-0'],
    ['cloud-creation-0-1', 'cloud-account-0-1'],
    ['loading-7-0', 'reality-bomb-8-1'],
    ['work-hours-3-1', 'energy-peaks-3-3'],
    ['completion-5-2', 'schedule-11-3'],
    ['reality-truth-9-3', 'project-11-2'],
    ['notifications-11-1', 'project-11-2'],
    ['onboarding-v3', 'onboarding-v3'],
    ['tracking', 'tracking'],
    ['unknown-1-1', null],
    ['toString', null],
    [null, null],
  ])('%j → %j', (id, expected) => {
    expect(normalizeOnboardingScreen(id)).toBe(expected);
  });

  it('lists the labels in order', () => {
    expect(onboardingScreens).toHaveLength(33);
    expect(onboardingScreens[0]).toEqual({ id: 'onboarding-v3', label: '0.3 - V3.3 guided setup' });
    expect(onboardingScreens.slice(1, 4).map((screen) => screen.label)).toEqual([
      '0.0 - Welcome (account fork)', '0.1 - Cloud Account Creation', '0.2 - Returning Sign In',
    ]);
    expect(onboardingScreens.at(-1)).toEqual({ id: 'tracking', label: '📊 Tracking Popup' });
  });

  it('the router resumes through it: aliases and replacements, never an account screen or tracking', () => {
    expect(onboardingResumeScreen('loading-7-0', [], undefined)).toBe('reality-bomb-8-1');
    expect(onboardingResumeScreen('onboarding-v3', [], undefined)).toBe('onboarding-v3');
    expect(onboardingResumeScreen('hook-1-0', [], undefined)).toBe('profile-2-1');
    expect(onboardingResumeScreen('tracking', [], undefined, { local: true })).toBe('cloud-account-0-1');
    expect(onboardingResumeScreen('made-up', [], undefined)).toBe('profile-2-1');
  });
});
