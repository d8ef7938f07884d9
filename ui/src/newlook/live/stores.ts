// React readers of the live stores.
import { useRef, useSyncExternalStore } from 'react';
import { clockStore, sessionStore, type ClockState, type LiveStore, type SessionState } from '../data/liveStores';

function useStore<T extends object>(store: LiveStore<T>): T {
  return useSyncExternalStore(store.subscribe, store.get, store.get);
}

export const useSession = (): SessionState => useStore(sessionStore);
export const useClock = (): ClockState => useStore(clockStore);
export const useToast = (): string => useSessionSelector((s) => s.toast);

/** Re-renders only when the selected value changes. */
export function useSessionSelector<T>(select: (state: SessionState) => T): T {
  const last = useRef<{ state: SessionState; value: T } | null>(null);
  const read = () => {
    const state = sessionStore.get();
    if (last.current && last.current.state === state) return last.current.value;
    const value = select(state);
    if (last.current && Object.is(last.current.value, value)) {
      last.current = { state, value: last.current.value };
      return last.current.value;
    }
    last.current = { state, value };
    return value;
  };
  return useSyncExternalStore(sessionStore.subscribe, read, read);
}

export const sessionSnapshot = (): SessionState => sessionStore.get();
export const clockSnapshot = (): ClockState => clockStore.get();
