// Storing the agreement to this build's notice, and the re-consent screen's submit.
import { errorText } from '../../platform';
import { CONSENT_POLICY_VERSION, type ConsentStore } from '../../services/onboarding/consent';
import { hasPrivacyConsent, savePrivacyConsent } from '../../services/onboarding/onboardingPersistence';
import { CONSENT_TEXT_HASH, RECONSENT_COPY } from './consentTexts';

const defaultStore: ConsentStore = { hasPrivacyConsent, savePrivacyConsent };

/** Stores this build's notice version with the digest of its wording; a failure goes to the caller. */
export async function recordCurrentConsent(store: ConsentStore = defaultStore): Promise<void> {
  await store.savePrivacyConsent(CONSENT_POLICY_VERSION, CONSENT_TEXT_HASH);
}

export type ReconsentResult = { ok: true } | { ok: false; reason: 'needs-agreement' | 'save-failed'; message: string };

export async function submitReconsent(
  agreed: boolean,
  save: () => Promise<void> = () => recordCurrentConsent(),
): Promise<ReconsentResult> {
  if (!agreed) return { ok: false, reason: 'needs-agreement', message: RECONSENT_COPY.needsAgreement };
  try {
    await save();
    return { ok: true };
  } catch (error) {
    console.error('[CONSENT] Could not record the agreement:', errorText(error));
    return { ok: false, reason: 'save-failed', message: RECONSENT_COPY.saveFailed };
  }
}
