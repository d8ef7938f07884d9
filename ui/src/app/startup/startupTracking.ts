// What the start-up routing and the tray read of the main window's tracking context.
import { useCallback, useMemo } from 'react';
import type { Project } from '../../services/localDb';
import { useTimeTracking } from '../../services/tracking/TimeTrackingProvider';
import { isOnBreak } from '../tracking/requestHandlers';

export interface StartupTracking {
  isTracking: boolean;
  onBreak: boolean;
  activeProject: Pick<Project, 'id' | 'name'> | null;
  refreshLocalTrackingData: () => Promise<void>;
  /** The tracking popup's per-project totals for today. */
  refreshProjectTotals: () => Promise<void>;
  /** Resolves once the stop is stored. */
  stopTracking: () => Promise<void>;
}

const noProjectTotals = async () => undefined;

/** `refreshProjectTotals` is the popup's: until a popup gives one, there is nothing to re-read. */
export function useStartupTracking(refreshProjectTotals: () => Promise<void> = noProjectTotals): StartupTracking {
  const tracking = useTimeTracking();
  const { isTracking, activeProject, refreshLocalTrackingData, stopTracking: stop } = tracking;
  const onBreak = isOnBreak(tracking);
  const stopTracking = useCallback(async () => {
    await stop();
  }, [stop]);
  return useMemo(
    () => ({ isTracking, onBreak, activeProject, refreshLocalTrackingData, refreshProjectTotals, stopTracking }),
    [isTracking, onBreak, activeProject, refreshLocalTrackingData, refreshProjectTotals, stopTracking],
  );
}
