// The start-up screens other work fills in; each is a chunk of its own so the tracking popup's
// first load stays small.
import { lazy } from 'react';

export const OnboardingFlow = lazy(() => import('./interim/OnboardingFlowPanel'));
export const ReconsentScreen = lazy(() => import('./interim/ReconsentPanel'));
export const PostSignInSetup = lazy(() => import('./interim/PostSignInSetupPanel'));
