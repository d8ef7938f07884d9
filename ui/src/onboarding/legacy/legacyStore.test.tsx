import { act, render, renderHook, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { OnboardingDataProvider, useOnboardingData } from './OnboardingDataProvider';
import { createLegacyOnboardingStore } from './legacyStore';

const profile = { name: 'Ana Lima', dateOfBirth: '1990-04-02', occupation: 'Design', experience: 'Freelancer', location: 'Porto', referral: 'friend' };

afterEach(() => vi.restoreAllMocks());

describe('the legacy answers store', () => {
  it('saves under the field\'s key, then sets the field', async () => {
    const saveResponse = vi.fn(async (_key: string, _value: unknown) => undefined);
    const store = createLegacyOnboardingStore({ saveResponse });
    await store.updatePersonalProfile(profile);
    await store.updateWorkMotivators(['time']);
    expect(saveResponse.mock.calls).toEqual([['profile-2-1', profile], ['motivators-5-1', ['time']]]);
    expect(store.getData()).toMatchObject({ personalProfile: profile, workMotivators: ['time'] });
  });

  it('a failed save leaves the field and passes the failure on', async () => {
    const store = createLegacyOnboardingStore({ saveResponse: vi.fn(async () => Promise.reject(new Error('disk full'))) });
    await expect(store.updateTimeTrackingExperience('clockify')).rejects.toThrow('disk full');
    expect(store.getData().timeTrackingExperience).toBeNull();
  });

  it('"solo" clears the team in the record; the saved team answer is not touched', async () => {
    const saveResponse = vi.fn(async (_key: string, _value: unknown) => undefined);
    const store = createLegacyOnboardingStore({ saveResponse });
    await store.updateTeamSetup({ teamName: 'Studio' });
    await store.updateAccountType('solo');
    expect(store.getData()).toMatchObject({ accountType: 'solo', teamSetup: null });
    expect(saveResponse.mock.calls.map(([key]) => key)).toEqual(['team-setup-2-1b', 'account-type-2-1a']);
    await store.updateTeamSetup({ teamName: 'Studio' });
    expect(store.getData().teamSetup).toEqual({ teamName: 'Studio' });
  });

  it('hydrates, clears and hands on the whole record', () => {
    const store = createLegacyOnboardingStore({ saveResponse: vi.fn() });
    store.hydrateFromResponses([{ question_key: 'profile-2-1', response_value: profile }, { question_key: 'other', response_value: 1 }]);
    expect(store.getFullData().personalProfile).toEqual(profile);
    store.clearData();
    expect(store.getFullData().personalProfile).toBeNull();
  });

  it('logs the names of the fields that hold a value, never the values', async () => {
    const info = vi.spyOn(console, 'info').mockImplementation(() => undefined);
    const store = createLegacyOnboardingStore({ saveResponse: vi.fn(async () => undefined) });
    await store.updatePersonalProfile({ ...profile, location: '', referral: '' });
    store.hydrateFromResponses([{ question_key: 'profile-2-1', response_value: profile }, { question_key: 'account-type-2-1a', response_value: 'solo' }]);
    store.getFullData();
    store.clearData();
    const lines = info.mock.calls.map((call) => call.join(' '));
    expect(lines).toEqual([
      '[ONBOARDING_DATA] Personal profile updated: name, dateOfBirth, occupation, experience',
      '[ONBOARDING_DATA] Hydrated saved responses: personalProfile, accountType',
      '[ONBOARDING_DATA] Getting full data: personalProfile, accountType',
      '[ONBOARDING_DATA] Clearing all data',
    ]);
    for (const value of Object.values(profile)) expect(lines.join('\n')).not.toContain(value);
  });
});

describe('useOnboardingData', () => {
  it('outside its provider throws its text', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => renderHook(() => useOnboardingData())).toThrow('useOnboardingData must be used within an OnboardingDataProvider');
  });

  it('re-renders with the record as it changes', async () => {
    const store = createLegacyOnboardingStore({ saveResponse: vi.fn(async () => undefined) });
    function Shows() {
      const { data } = useOnboardingData();
      return <p>{data.timeTrackingExperience ?? 'none'}</p>;
    }
    render(
      <OnboardingDataProvider store={store}>
        <Shows />
      </OnboardingDataProvider>,
    );
    expect(screen.getByText('none')).toBeTruthy();
    await act(() => store.updateTimeTrackingExperience('harvest'));
    expect(screen.getByText('harvest')).toBeTruthy();
  });
});
