import { createContext, useContext, useEffect, useState } from 'react';
import { invoke } from '../../platform';
import { accessFromProgress, decideAuxAccess, type AuxAccess, type AuxAccessInputs, type OnboardingProgress } from '../auxAccess';

/** Filled by the sign-in and profile providers; signed out until they exist. */
export const AuxAccessInputsContext = createContext<AuxAccessInputs>({
  authLoading: false,
  profileLoading: false,
  sessionUser: null,
  profile: null,
});

export function useAuxAccess(): AuxAccess {
  const inputs = useContext(AuxAccessInputsContext);
  const immediate = decideAuxAccess(inputs);
  const [fromStore, setFromStore] = useState<AuxAccess>('checking');
  useEffect(() => {
    if (immediate !== null) {
      console.info(`[APP] Auxiliary window access: ${immediate}`);
      return;
    }
    let live = true;
    setFromStore('checking');
    invoke<OnboardingProgress>('load_onboarding_progress')
      .then((progress) => {
        const outcome = accessFromProgress(progress);
        console.info(`[APP] Auxiliary window access from onboarding progress: ${outcome}`);
        if (live) setFromStore(outcome);
      })
      .catch((error: unknown) => {
        console.error('[APP] Failed to verify auxiliary window access:', error);
        console.info('[APP] Auxiliary window access: denied');
        if (live) setFromStore('denied');
      });
    return () => {
      live = false;
    };
  }, [immediate]);
  return immediate ?? fromStore;
}
