// Per-device switches, read by every window. Stored as text; a switch is on when it reads "1".

export const LOCAL_SWITCHES = {
  'global-shortcut-enabled': { key: 'zendaro:global-shortcut-enabled', fallback: '1' },
  'count-voice-as-activity': { key: 'zendaro:count-voice-as-activity', fallback: '0' },
  'app-suggestions-enabled': { key: 'zendaro:app-suggestions-enabled', fallback: '1' },
  'workbook-view': { key: 'zendaro:workbook-view', fallback: 'timeline' },
  'popup-size': { key: 'zendaro:popup-size', fallback: 'm' },
} as const;

export type LocalSwitchName = keyof typeof LOCAL_SWITCHES;

export function readLocalSwitch(name: LocalSwitchName): string {
  const { key, fallback } = LOCAL_SWITCHES[name];
  try {
    return window.localStorage.getItem(key) ?? fallback;
  } catch {
    return fallback;
  }
}

export function writeLocalSwitch(name: LocalSwitchName, value: string): void {
  try {
    window.localStorage.setItem(LOCAL_SWITCHES[name].key, value);
  } catch {
    // A device without storage keeps the defaults.
  }
}

export function isLocalSwitchOn(name: LocalSwitchName): boolean {
  return readLocalSwitch(name) === '1';
}

export function setLocalSwitch(name: LocalSwitchName, on: boolean): void {
  writeLocalSwitch(name, on ? '1' : '0');
}
