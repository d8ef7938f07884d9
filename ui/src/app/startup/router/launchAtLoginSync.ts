import { useEffect } from 'react';
import { errorText } from '../../../platform';
import type { StartupCore } from './core';

/** Launch at login follows the profile. */
export function useLaunchAtLoginSync(core: StartupCore) {
  const { user, deps, isMainWindow, latest } = core;
  const profileId = user.currentUser?.id ?? null;
  const wantedAtLogin = user.currentUser ? Boolean(user.currentUser.launch_on_startup) : null;
  useEffect(() => {
    if (!isMainWindow || !deps.gatesEnabled || wantedAtLogin === null) return;
    let live = true;
    const plugin = latest.current.deps.launchAtLogin;
    void (async () => {
      try {
        const enabled = await plugin.isEnabled();
        if (!live || enabled === wantedAtLogin) return;
        await (wantedAtLogin ? plugin.enable() : plugin.disable());
        console.info('[APP] Autostart reconciled:', { wanted: wantedAtLogin });
      } catch (error) {
        console.warn('[APP] Autostart reconcile failed:', errorText(error));
      }
    })();
    return () => {
      live = false;
    };
  }, [isMainWindow, deps.gatesEnabled, profileId, wantedAtLogin]);
}
