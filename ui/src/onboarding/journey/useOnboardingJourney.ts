// One journey controller for the component's life: it loads when mounted and hands the component
// its states only while mounted.
import { useEffect, useRef, useState } from 'react';
import type { PlatformKind } from '../../platform/platformKind';
import type { JourneyAdapter } from './adapter';
import { OnboardingJourney, type JourneyState, type OnboardingJourneyOptions } from './controller';

export function useOnboardingJourney(
  adapter: Pick<JourneyAdapter, 'load' | 'save' | 'finish'>,
  platform: PlatformKind,
  options: Pick<OnboardingJourneyOptions, 'loadTimeoutMs' | 'onBackgroundError'> = {},
): { state: JourneyState; journey: OnboardingJourney } {
  const mounted = useRef(false);
  const [journey] = useState(
    () =>
      new OnboardingJourney({
        adapter,
        platform,
        ...options,
        onState: (next) => {
          if (mounted.current) setState(next);
        },
      }),
  );
  const [state, setState] = useState<JourneyState>(() => journey.getState());
  useEffect(() => {
    mounted.current = true;
    setState(journey.getState());
    void journey.load();
    return () => {
      mounted.current = false;
    };
  }, [journey]);
  return { state, journey };
}
