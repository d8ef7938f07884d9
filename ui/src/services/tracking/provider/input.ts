import { useEffect, useRef } from 'react';
import type { ProviderCore } from './core';
import { errorText } from './helpers';
import { LOG, MIC_HOLD_DISPLAY_GAP_MS } from './shared';

/** Input, in the main window while tracking. */
export function useInput(core: ProviderCore) {
  const { clock, tracker, deps, mirror, isTracking, setLastActivityTime, setMicHeldAt, latest, automationsRef, pushEvent } = core;

  const monitorChain = useRef<Promise<unknown>>(Promise.resolve());
  useEffect(() => {
    if (mirror || !isTracking) return;
    let gone = false;
    const unlisteners: Array<() => void> = [];
    const chain = (step: () => Promise<unknown>) => {
      monitorChain.current = monitorChain.current.then(step, step);
      return monitorChain.current;
    };
    const fallback = () => {
      const on = (type: 'mousemove' | 'mousedown' | 'keydown', label: string) => {
        const handler = () => {
          const now = clock.now();
          latest.current.lastActivityTime = now;
          setLastActivityTime(now);
          tracker.registerActivity(now);
          pushEvent({ type, timestamp: now, label });
        };
        window.addEventListener(type, handler);
        unlisteners.push(() => window.removeEventListener(type, handler));
      };
      on('mousemove', 'Mouse moved');
      on('mousedown', 'Mouse clicked');
      on('keydown', 'Key pressed');
    };
    void chain(async () => {
      await automationsRef.current.beforeMonitorStart?.().catch(() => undefined);
      if (gone) return;
      try {
        await deps.startActivityMonitoring();
      } catch (error) {
        console.warn(LOG, 'start_activity_monitoring failed:', errorText(error));
        if (!gone) fallback();
        return;
      }
      try {
        const offActivity = await deps.listen('system-activity', (payload) => {
          const at = typeof payload === 'number' ? payload : Number(payload);
          if (!Number.isFinite(at)) return;
          const known = latest.current.lastActivityTime;
          const next = Math.max(known, at);
          if (next > known) {
            latest.current.lastActivityTime = next;
            setLastActivityTime(next);
            tracker.registerActivity(next);
          }
          pushEvent({ type: 'mousemove', timestamp: at, label: 'System activity detected' });
        });
        const offMic = await deps.listen('zendaro:mic-hold', (payload) => {
          const at = typeof payload === 'number' ? payload : Number(payload);
          tracker.registerMicHold(Number.isFinite(at) ? at : undefined);
          const held = tracker.getMicHeldAtMs();
          setMicHeldAt((shown) => (Math.abs(held - shown) < MIC_HOLD_DISPLAY_GAP_MS ? shown : held));
        });
        if (gone) {
          offActivity();
          offMic();
        } else unlisteners.push(offActivity, offMic);
      } catch (error) {
        console.warn(LOG, 'Activity listeners unavailable:', errorText(error));
        if (!gone) fallback();
      }
    });
    return () => {
      gone = true;
      for (const off of unlisteners.splice(0)) off();
      setMicHeldAt(0);
      void chain(() => deps.stopActivityMonitoring().catch(() => undefined));
    };
  }, [clock, deps, isTracking, mirror, pushEvent, tracker]);

  return { monitorChain };
}

export type InputPart = ReturnType<typeof useInput>;
