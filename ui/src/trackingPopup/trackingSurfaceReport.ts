// The popup tells the window's root while it shows: the automations run only while the tracking
// surface is up, and the popup is mounted exactly then.

import { createContext, useContext, useEffect } from 'react';

const TrackingSurfaceContext = createContext<((shown: boolean) => void) | null>(null);

export const TrackingSurfaceReport = TrackingSurfaceContext.Provider;

export function useReportTrackingSurface(): void {
  const report = useContext(TrackingSurfaceContext);
  useEffect(() => {
    if (!report) return;
    report(true);
    return () => report(false);
  }, [report]);
}
