export * from './consentTexts';
export { recordCurrentConsent, submitReconsent, type ReconsentResult } from './recordConsent';
