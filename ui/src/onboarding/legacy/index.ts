export * from './legacyData';
export { createLegacyOnboardingStore, type LegacyOnboardingStore, type LegacyUpdates } from './legacyStore';
export { OnboardingDataProvider, useOnboardingData, useOnboardingDataStore, type OnboardingDataValue } from './OnboardingDataProvider';
export { applyLegacyAnswers, legacyAnswersFor, legacyClock, legacyToJourneyAnswers, type AnswersContext, type LegacyAnswer } from './journeyLegacy';
