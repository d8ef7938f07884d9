import { afterEach, describe, expect, it, vi } from 'vitest';
import { CONSENT_POLICY_VERSION } from '../../services/onboarding/consent';
import {
  COLLECTION_NOTICE_NEVER,
  COLLECTION_NOTICE_SEEN,
  COLLECTION_NOTICE_STORAGE,
  CONSENT_AGREEMENT_DETAIL,
  CONSENT_AGREEMENT_LABEL,
  CONSENT_TEXT_HASH,
  RECONSENT_COPY,
  RECONSENT_DETAIL_ID,
  RECONSENT_FIELD_ID,
} from './consentTexts';
import { recordCurrentConsent, submitReconsent } from './recordConsent';

// One digest per notice version: new notice or legal wording needs a new version (and a new row).
const PINNED_DIGESTS: Record<string, string> = {
  '2026-10-01-v4': 'sha256:a3403de4d0b65dbeaa6b0134586b424393c9f13ff54fa371f094053f1d4026da',
};

afterEach(() => vi.restoreAllMocks());

describe('the notice digest', () => {
  it('is "sha256:" and 64 hex digits, pinned for this notice version', () => {
    expect(CONSENT_TEXT_HASH).toMatch(/^sha256:[0-9a-f]{64}$/);
    expect(PINNED_DIGESTS[CONSENT_POLICY_VERSION]).toBe(CONSENT_TEXT_HASH);
  });
});

describe('the notice texts', () => {
  it('are the wording agreed to, byte for byte', () => {
    expect(COLLECTION_NOTICE_SEEN).toEqual([
      'Which app is in front, and its icon',
      'Its window title, shortened to the website or file name when one appears',
      'How long you work, and when you go idle',
      'On Windows, how much you type, click, scroll and move the mouse — counts only, never which keys',
    ]);
    expect(COLLECTION_NOTICE_NEVER).toEqual([
      'Screenshots or screen recordings',
      'What you actually type',
      'Microphone audio — only whether the mic is in use, if you turn that on',
    ]);
    expect(COLLECTION_NOTICE_STORAGE).toBe(
      'All of it is stored on this computer. While you are signed in, your hours, projects, app names, shortened window titles and activity counts also sync to your Zendaro account, so they follow you to another machine. The leaderboard is opt-in: nothing is shown to other people unless you join it.',
    );
    expect(CONSENT_AGREEMENT_LABEL).toBe('I agree to the collection notice, Terms and Privacy Policy');
    expect(CONSENT_AGREEMENT_DETAIL).toBe('Including the data collection described here.');
    expect(RECONSENT_COPY).toEqual({
      title: 'We’ve updated our',
      emphasis: 'privacy notice.',
      subtitle: 'It now says plainly what Zendaro records and what syncs to your account, and comes with new Terms and a new Privacy Policy. Agree to keep using Zendaro.',
      next: 'Agree and continue',
      retry: 'Try again',
      needsAgreement: 'Tick the box to agree, or sign out.',
      saveFailed: 'Couldn’t save your agreement. Try again.',
      signOut: 'Sign out',
    });
    expect([RECONSENT_FIELD_ID, RECONSENT_DETAIL_ID]).toEqual(['reconsent-agree', 'reconsent-agree-detail']);
  });
});

describe('recording the agreement', () => {
  it('stores the build\'s version and digest', async () => {
    const savePrivacyConsent = vi.fn(async () => undefined);
    await recordCurrentConsent({ hasPrivacyConsent: vi.fn(), savePrivacyConsent });
    expect(savePrivacyConsent).toHaveBeenCalledWith('2026-10-01-v4', CONSENT_TEXT_HASH);
  });

  it('passes a failure on', async () => {
    const store = { hasPrivacyConsent: vi.fn(), savePrivacyConsent: vi.fn(async () => Promise.reject(new Error('locked'))) };
    await expect(recordCurrentConsent(store)).rejects.toThrow('locked');
  });

  it('submitReconsent: not agreed stores nothing', async () => {
    const save = vi.fn(async () => undefined);
    expect(await submitReconsent(false, save)).toEqual({ ok: false, reason: 'needs-agreement', message: 'Tick the box to agree, or sign out.' });
    expect(save).not.toHaveBeenCalled();
  });

  it('submitReconsent: a failing save gives save-failed and the error line', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const result = await submitReconsent(true, async () => Promise.reject(new Error('disk full')));
    expect(result).toEqual({ ok: false, reason: 'save-failed', message: 'Couldn’t save your agreement. Try again.' });
    expect(error).toHaveBeenCalledWith('[CONSENT] Could not record the agreement:', 'disk full');
  });

  it('submitReconsent: success', async () => {
    const save = vi.fn(async () => undefined);
    expect(await submitReconsent(true, save)).toEqual({ ok: true });
    expect(save).toHaveBeenCalledTimes(1);
  });
});
