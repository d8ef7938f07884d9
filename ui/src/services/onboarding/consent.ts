// Whether this profile agreed to the privacy notice this build ships.
import { errorText } from '../../platform';
import { hasPrivacyConsent, savePrivacyConsent } from './onboardingPersistence';

export const CONSENT_POLICY_VERSION = '2026-10-01-v4';

export interface ConsentStore {
  hasPrivacyConsent: (version: string) => Promise<unknown>;
  savePrivacyConsent: (version: string, textHash: string) => Promise<void>;
}

const defaultStore: ConsentStore = { hasPrivacyConsent, savePrivacyConsent };

/** Only an exact false asks again; a failed read does not put the person through it. */
export async function hasCurrentConsent(store: ConsentStore = defaultStore): Promise<boolean> {
  try {
    return (await store.hasPrivacyConsent(CONSENT_POLICY_VERSION)) !== false;
  } catch (error) {
    console.warn('[CONSENT] Could not read the consent record; not asking again:', errorText(error));
    return true;
  }
}
