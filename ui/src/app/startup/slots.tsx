// The start-up screens other work fills in; each is a chunk of its own so the tracking popup's
// first load stays small.
import { lazy } from 'react';

export const OnboardingFlow = lazy(() => import('../../onboarding/OnboardingFlow'));
export const ReconsentScreen = lazy(() => import('../../onboarding/ReconsentScreen'));
export const PostSignInSetup = lazy(() => import('../../onboarding/kit/SetupScreen'));
