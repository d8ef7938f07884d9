// Lends the window's legacy answers record to React: `useOnboardingData` re-renders on its changes.
import { createContext, useContext, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import type { LegacyOnboardingData } from './legacyData';
import { createLegacyOnboardingStore, type LegacyOnboardingStore } from './legacyStore';

const OnboardingDataContext = createContext<LegacyOnboardingStore | null>(null);

export function OnboardingDataProvider({ store, children }: { store?: LegacyOnboardingStore; children: ReactNode }) {
  const [own] = useState(() => store ?? createLegacyOnboardingStore());
  return <OnboardingDataContext.Provider value={own}>{children}</OnboardingDataContext.Provider>;
}

export type OnboardingDataValue = Omit<LegacyOnboardingStore, 'getData' | 'subscribe'> & { data: LegacyOnboardingData };

export function useOnboardingData(): OnboardingDataValue {
  const store = useContext(OnboardingDataContext);
  if (!store) throw new Error('useOnboardingData must be used within an OnboardingDataProvider');
  const data = useSyncExternalStore(store.subscribe, store.getData);
  return useMemo(() => {
    const { getData: _getData, subscribe: _subscribe, ...members } = store;
    return { ...members, data };
  }, [store, data]);
}

/** The record's store, or null outside a provider (the start-up router's tests mount none). */
export function useOnboardingDataStore(): LegacyOnboardingStore | null {
  return useContext(OnboardingDataContext);
}
