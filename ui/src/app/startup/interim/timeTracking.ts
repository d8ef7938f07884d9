// Stands in for the tracking context until it is mounted: nothing is tracking, and refreshing or
// stopping resolves at once. Only the members the start-up routing and the tray read are here.
export interface StartupTracking {
  isTracking: boolean;
  onBreak: boolean;
  activeProject: { id: string; name: string } | null;
  refreshLocalTrackingData: () => Promise<void>;
  /** The tracking popup's per-project totals for today. */
  refreshProjectTotals: () => Promise<void>;
  stopTracking: () => Promise<void>;
}

const idle: StartupTracking = Object.freeze({
  isTracking: false,
  onBreak: false,
  activeProject: null,
  refreshLocalTrackingData: async () => undefined,
  refreshProjectTotals: async () => undefined,
  stopTracking: async () => undefined,
});

export function useTimeTracking(): StartupTracking {
  return idle;
}
