// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installBridge, resetBridge } from '../../platform';
import type { AppSupabaseClient } from '../supabaseClient';
import { FakeHost } from '../../test/fakeHost';
import { CONSENT_POLICY_VERSION, hasCurrentConsent } from './consent';
import { readHostedOnboarding, upsertHostedOnboarding } from './hostedOnboarding';
import * as persistence from './onboardingPersistence';

afterEach(() => {
  resetBridge();
  vi.restoreAllMocks();
});

describe('onboardingPersistence', () => {
  it('sends each command with its argument keys and passes a failure through', async () => {
    const host = new FakeHost('main');
    for (const cmd of ['save_onboarding_response', 'save_onboarding_progress', 'mark_onboarding_complete', 'reset_onboarding_progress', 'save_privacy_consent']) host.commands.set(cmd, () => null);
    host.commands.set('load_onboarding_progress', () => ({ current_screen: 'hook-0-0', completed: false, responses: [] }));
    host.commands.set('has_privacy_consent', () => false);
    await persistence.saveOnboardingResponse('onboarding-v3', { a: 1 });
    await persistence.saveOnboardingProgress('hook-0-0');
    await persistence.markOnboardingComplete();
    await persistence.resetOnboardingProgress();
    await persistence.savePrivacyConsent('v', 'sha256:x');
    expect(await persistence.loadOnboardingProgress()).toEqual({ current_screen: 'hook-0-0', completed: false, responses: [] });
    expect(await persistence.hasPrivacyConsent('v')).toBe(false);
    expect(host.invoked().map((m) => [m.cmd, m.args])).toEqual([
      ['save_onboarding_response', { questionKey: 'onboarding-v3', value: { a: 1 } }],
      ['save_onboarding_progress', { currentScreen: 'hook-0-0' }],
      ['mark_onboarding_complete', {}],
      ['reset_onboarding_progress', {}],
      ['save_privacy_consent', { version: 'v', textHash: 'sha256:x' }],
      ['load_onboarding_progress', {}],
      ['has_privacy_consent', { version: 'v' }],
    ]);
    host.commands.set('mark_onboarding_complete', () => {
      throw new Error('Cannot mark onboarding complete without saved onboarding responses');
    });
    await expect(persistence.markOnboardingComplete()).rejects.toThrow('Cannot mark onboarding complete without saved onboarding responses');
  });

  it('outside the desktop host: nothing saved, no progress, consent given', async () => {
    installBridge(null);
    await expect(persistence.loadOnboardingProgress()).resolves.toBeNull();
    await expect(persistence.hasPrivacyConsent('v')).resolves.toBe(true);
    await expect(persistence.saveOnboardingProgress('x')).resolves.toBeUndefined();
  });

  it.each([
    [{ completed: true, responses: [{ question_key: 'k', response_value: 1 }] }, true],
    [{ completed: true, responses: [] }, false],
    [{ completed: false, responses: [{ question_key: 'k', response_value: 1 }] }, false],
    [null, false],
  ])('isOnboardingComplete(%j) is %s', (progress, complete) => {
    expect(persistence.isOnboardingComplete(progress)).toBe(complete);
  });
});

describe('hasCurrentConsent', () => {
  it.each([[true, true], [false, false], [null, true], ['false', true]])('an answer of %j counts as %s', async (answer, current) => {
    const ask = vi.fn(async () => answer);
    expect(await hasCurrentConsent({ hasPrivacyConsent: ask, savePrivacyConsent: vi.fn() })).toBe(current);
    expect(ask).toHaveBeenCalledWith(CONSENT_POLICY_VERSION);
  });

  it('a failed read counts as agreed, with the warning', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const ask = vi.fn(async () => {
      throw new Error('Active profile database not initialized');
    });
    expect(await hasCurrentConsent({ hasPrivacyConsent: ask, savePrivacyConsent: vi.fn() })).toBe(true);
    expect(warn).toHaveBeenCalledWith('[CONSENT] Could not read the consent record; not asking again:', 'Active profile database not initialized');
  });
});

function fakeProfiles(answer: { data?: unknown; error?: unknown }) {
  const calls: Array<[string, unknown[]]> = [];
  const chain: Record<string, (...args: unknown[]) => unknown> = {};
  for (const name of ['select', 'eq']) chain[name] = (...args) => (calls.push([name, args]), chain);
  chain.maybeSingle = async () => answer;
  chain.upsert = async (...args) => (calls.push(['upsert', args]), { error: answer.error ?? null });
  const client = { from: (table: string) => (calls.push(['from', [table]]), chain) } as unknown as AppSupabaseClient;
  return { calls, client: async () => client };
}

describe('the hosted onboarding flag', () => {
  it('reads completed only with non-empty data, warning about a bare flag', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const full = fakeProfiles({ data: { onboarding_completed: true, onboarding_data: { v4: { a: 1 }, role: 'dev' } } });
    expect(await readHostedOnboarding('acct', { configured: true, client: full.client })).toEqual({ completed: true, onboardingData: { v4: { a: 1 }, role: 'dev' } });
    expect(full.calls).toEqual([['from', ['profiles']], ['select', ['onboarding_completed, onboarding_data']], ['eq', ['auth_user_id', 'acct']]]);
    const bare = fakeProfiles({ data: { onboarding_completed: true, onboarding_data: {} } });
    expect(await readHostedOnboarding('acct', { configured: true, client: bare.client })).toEqual({ completed: false, onboardingData: {} });
    expect(warn).toHaveBeenCalledWith('[CLOUD_PROFILE] Ignoring completed onboarding flag without onboarding_data.');
    const list = fakeProfiles({ data: { onboarding_completed: true, onboarding_data: [1] } });
    expect(await readHostedOnboarding('acct', { configured: true, client: list.client })).toEqual({ completed: false, onboardingData: {} });
  });

  it('answers null without a row, on an error, or unconfigured', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(await readHostedOnboarding('acct', { configured: true, client: fakeProfiles({ data: null }).client })).toBeNull();
    expect(await readHostedOnboarding('acct', { configured: true, client: fakeProfiles({ error: { message: 'down' } }).client })).toBeNull();
    expect(error).toHaveBeenCalledWith('[CLOUD_PROFILE] Failed to read onboarding flag:', { message: 'down' });
    expect(await readHostedOnboarding('acct', { configured: false })).toBeNull();
  });

  it('upserts on the account id, never completed with empty data, and swallows a failure', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const ok = fakeProfiles({});
    await upsertHostedOnboarding({ authUserId: 'acct', onboardingCompleted: true, onboardingData: {} }, { configured: true, client: ok.client, now: () => 0 });
    expect(ok.calls[1]).toEqual(['upsert', [
      { auth_user_id: 'acct', email: null, display_name: null, onboarding_completed: false, onboarding_data: {}, updated_at: '1970-01-01T00:00:00.000Z' },
      { onConflict: 'auth_user_id' },
    ]]);
    const failing = fakeProfiles({ error: { message: 'denied' } });
    await expect(upsertHostedOnboarding({ authUserId: 'acct', onboardingCompleted: true, onboardingData: { v4: {} } }, { configured: true, client: failing.client })).resolves.toBeUndefined();
    expect(error).toHaveBeenCalledWith('[CLOUD_PROFILE] Upsert failed:', { message: 'denied' });
  });
});
