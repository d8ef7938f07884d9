// Keeps the native tray and global shortcut told from the main window: whether tracking may be
// offered, the model built from the tracking state and recent projects, and the shortcut wish.
import { useEffect, useMemo, useRef, useState } from 'react';
import { errorText, invoke, subscribe } from '../../platform';
import { listenDataChanged } from '../dataChanged';
import { getTrayProjects } from '../localDb';
import { readLocalSwitch } from '../localSwitches';
import { buildTrayModel, EMPTY_TRAY_MODEL, RECENT_PROJECTS_FETCHED, trayModelSignature, type TrayProject } from './trayModel';

export const SHORTCUT_PREFERENCE_EVENT = 'quick-actions:shortcut-preference';
export const RECENT_PROJECTS_DELAY_MS = 300;

/** The parts of the tracking state the tray shows. */
export interface TrayTrackingState {
  isTracking: boolean;
  onBreak: boolean;
  activeProject: TrayProject | null;
}

export interface QuickActionsInputs {
  /** This is the main tracking window, inside the desktop shell. */
  active: boolean;
  trackingReady: boolean;
  tracking: TrayTrackingState;
}

export function useQuickActions({ active, trackingReady, tracking }: QuickActionsInputs): void {
  const [preference, setPreference] = useState(() => readLocalSwitch('global-shortcut-enabled') === '1');
  const [recent, setRecent] = useState<TrayProject[]>([]);
  const pushed = useRef<string | null>(null);

  useEffect(() => {
    if (!active) return;
    setPreference(readLocalSwitch('global-shortcut-enabled') === '1');
    return subscribe(
      SHORTCUT_PREFERENCE_EVENT,
      (payload) => {
        const enabled = payload && typeof payload === 'object' ? (payload as { enabled?: unknown }).enabled : undefined;
        if (typeof enabled === 'boolean') setPreference(enabled);
      },
      { onError: (error: unknown) => console.warn('[QuickActions] preference listener failed:', errorText(error)) },
    );
  }, [active]);

  useEffect(() => {
    if (!active) return;
    invoke('set_global_shortcut_enabled', { enabled: preference && trackingReady }).catch((error: unknown) =>
      console.warn('[QuickActions] set_global_shortcut_enabled failed:', errorText(error)),
    );
  }, [active, preference, trackingReady]);

  const activeId = tracking.activeProject?.id ?? null;
  useEffect(() => {
    if (!active) return;
    if (!trackingReady) {
      setRecent([]);
      return;
    }
    let live = true;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const read = () => {
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        getTrayProjects(RECENT_PROJECTS_FETCHED)
          .then((projects) => {
            if (live) setRecent(projects);
          })
          .catch((error: unknown) => {
            console.warn('[QuickActions] tray projects read failed:', errorText(error));
            if (live) setRecent([]);
          });
      }, RECENT_PROJECTS_DELAY_MS);
    };
    read();
    const stop = listenDataChanged(read, ['time-entries', 'projects']);
    return () => {
      live = false;
      if (timer) clearTimeout(timer);
      stop();
    };
  }, [active, trackingReady, tracking.isTracking, activeId]);

  const model = useMemo(
    () => buildTrayModel(trackingReady, tracking.isTracking, tracking.onBreak, tracking.activeProject, recent),
    [trackingReady, tracking.isTracking, tracking.onBreak, tracking.activeProject, recent],
  );

  useEffect(() => {
    if (!active) return;
    const signature = trayModelSignature(model);
    if (signature === pushed.current) return;
    pushed.current = signature;
    invoke('set_tray_quick_actions', { model }).catch((error: unknown) => {
      console.warn('[QuickActions] set_tray_quick_actions failed:', errorText(error));
      // Forgotten, so the next change pushes again.
      if (pushed.current === signature) pushed.current = null;
    });
  }, [active, model]);

  useEffect(() => {
    if (!active) return;
    return () => {
      pushed.current = null;
      invoke('set_global_shortcut_enabled', { enabled: false }).catch(() => undefined);
      invoke('set_tray_quick_actions', { model: EMPTY_TRAY_MODEL }).catch(() => undefined);
    };
  }, [active]);
}
