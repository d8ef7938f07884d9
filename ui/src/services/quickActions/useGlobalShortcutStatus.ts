// The shortcut's status for any window's settings, and the relay that changes the preference in
// the main window.
import { useEffect, useState } from 'react';
import { emitTo, errorText, invoke, isDesktopHost, subscribe } from '../../platform';
import { SHORTCUT_PREFERENCE_EVENT } from './useQuickActions';

export const SHORTCUT_STATUS_EVENT = 'quick-actions:shortcut-status';

export interface GlobalShortcutStatus {
  wanted: boolean;
  registered: boolean;
  acceleratorLabel: string;
  error: string | null;
}

export function shortcutTexts(status: GlobalShortcutStatus | null): { hint: string; errorText: string | null } {
  if (!status) return { hint: 'Start or stop tracking from anywhere.', errorText: null };
  return {
    hint: `${status.acceleratorLabel} starts or stops tracking from anywhere.`,
    errorText:
      status.wanted && !status.registered && status.error
        ? `${status.acceleratorLabel} is already taken by another app. The widget and tray still work. Turn it off and on to try again.`
        : null,
  };
}

export function useGlobalShortcutStatus(): { hint: string; errorText: string | null } {
  const [status, setStatus] = useState<GlobalShortcutStatus | null>(null);
  useEffect(() => {
    if (!isDesktopHost()) return;
    let live = true;
    invoke<GlobalShortcutStatus>('get_global_shortcut_status')
      .then((value) => {
        if (live && value) setStatus(value);
      })
      .catch((error: unknown) => console.warn('[QuickActions] get_global_shortcut_status failed:', errorText(error)));
    const stop = subscribe(SHORTCUT_STATUS_EVENT, (payload) => {
      if (payload && typeof payload === 'object') setStatus(payload as GlobalShortcutStatus);
    });
    return () => {
      live = false;
      stop();
    };
  }, []);
  return shortcutTexts(status);
}

export async function relayShortcutPreference(enabled: boolean): Promise<void> {
  if (!isDesktopHost()) return;
  try {
    await emitTo('main', SHORTCUT_PREFERENCE_EVENT, { enabled });
  } catch (error) {
    console.warn('[QuickActions] preference relay failed:', errorText(error));
  }
}
