// This device's own switches, shown by the Settings dialog and stored as "1" or "0".
import { useCallback, useEffect, useState } from 'react';
import { isLocalSwitchOn, LOCAL_SWITCHES, setLocalSwitch } from '../../services/localSwitches';

export type LocalToggleName = 'global-shortcut-enabled' | 'count-voice-as-activity' | 'app-suggestions-enabled';
export type LocalToggles = Record<LocalToggleName, boolean>;

const NAMES: readonly LocalToggleName[] = ['global-shortcut-enabled', 'count-voice-as-activity', 'app-suggestions-enabled'];

function readAll(): LocalToggles {
  const toggles = {} as LocalToggles;
  for (const name of NAMES) toggles[name] = isLocalSwitchOn(name);
  return toggles;
}

export function useLocalToggles() {
  const [toggles, setToggles] = useState<LocalToggles>(readAll);

  // Another window's change reaches this one through the storage event.
  useEffect(() => {
    const keys = new Set<string>(NAMES.map((name) => LOCAL_SWITCHES[name].key));
    const onStorage = (event: StorageEvent) => {
      if (event.key === null || keys.has(event.key)) setToggles(readAll());
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, []);

  const toggleLocalSetting = useCallback((name: LocalToggleName, callback?: (on: boolean) => void) => {
    const next = !isLocalSwitchOn(name);
    setLocalSwitch(name, next);
    setToggles((current) => ({ ...current, [name]: next }));
    callback?.(next);
  }, []);

  return { toggles, toggleLocalSetting };
}
