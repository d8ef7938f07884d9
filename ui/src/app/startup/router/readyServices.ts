import { useEffect, useRef } from 'react';
import { errorText } from '../../../platform';
import type { StartupCore } from './core';
import { STARTUP_TIMES } from './collaborators';

/** Once the popup is ready: the app services and the sync loop. */
export function useReadyServices(core: StartupCore) {
  const { timers, isMainWindow, screen, gateResolved, sessionUserId, identityGate, latest } = core;
  const ready = isMainWindow && gateResolved && screen === 'tracking' && identityGate === 'ready';
  const servicesStarted = useRef(false);
  useEffect(() => {
    if (!ready || servicesStarted.current) return;
    servicesStarted.current = true;
    // The services log their own start.
    latest.current.deps
      .initializeAppServices()
      .catch((error: unknown) => console.error('[SERVICES] App services failed to start:', errorText(error)));
  }, [ready]);

  useEffect(() => {
    if (!ready || !sessionUserId) return;
    let started = false;
    const id = timers.setTimeout(() => {
      started = true;
      latest.current.deps.startCloudSync();
    }, STARTUP_TIMES.syncLoopAfterMs);
    return () => {
      timers.clearTimeout(id);
      if (started) latest.current.deps.stopCloudSync();
    };
  }, [ready, sessionUserId, timers]);
}
