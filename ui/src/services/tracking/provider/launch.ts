import { useEffect, useRef, useState } from 'react';
import { todayKey } from '../../dateKeys';
import { isPlausibleDay } from '../booking';
import { readTotalsCache } from '../totalsCache';
import type { SettingsPart } from './settings';
import type { DayTotalsPart } from './dayTotals';
import type { ProviderCore } from './core';
import type { ProjectsPart } from './projects';
import { ZERO_TOTALS, ZERO_MANUAL, errorText } from './helpers';
import { LOG, MIRROR_STORE_POLL_MS, MAIN_STORE_POLL_MS } from './shared';

/** Launch and profile switch. */
export function useLaunch(core: ProviderCore, prev: ProjectsPart & DayTotalsPart & SettingsPart) {
  const { profile, clock, tracker, deps, mirror, setIsTracking, setActivityStatus, setCurrentEntry, setTemplateBreak, setDayTotals, setTotalsDay, setManual, setProjects, setActiveProjectState, setSwitches, setMirroredFocus } = core;
  const { refreshProjects, readTodayTotals, refreshSnapshot } = prev;
  const profileId = profile?.id ?? null;
  const launchedFor = useRef<string | null>(null);
  // The store snapshot waits for the launch, or it could sum today before a leftover entry is closed.
  const [launchedProfile, setLaunchedProfile] = useState<string | null>(null);
  useEffect(() => {
    if (!profileId || launchedFor.current === profileId) return;
    const previous = launchedFor.current;
    launchedFor.current = profileId;
    let cancelled = false;
    if (previous !== null || tracker.isTracking()) tracker.resetRuntimeState(`profile switch ${previous ?? 'none'} -> ${profileId}`);
    setProjects([]);
    setActiveProjectState(null);
    setCurrentEntry(null);
    setIsTracking(false);
    setTemplateBreak(false);
    setMirroredFocus(null);
    setActivityStatus('away');
    setSwitches({ raw: 0, effective: 0 });
    setManual(ZERO_MANUAL);
    tracker.resetDailyTime();
    const cached = readTotalsCache(todayKey(clock.now()));
    if (cached) tracker.initializeDailyTime(cached.productive, cached.idle, cached.breakTime);
    setDayTotals(cached ?? ZERO_TOTALS);
    void (async () => {
      try {
        if (!mirror) {
          const open = await deps.getActiveTimeEntry();
          // A remount (StrictMode) runs the launch again; only the live run closes anything.
          if (cancelled) return;
          if (open) {
            // A launch never resumes: the entry ends where its last checkpoint left it.
            console.warn(LOG, 'Found lingering active entry on launch, finalizing and keeping tracking OFF:', open.id);
            try {
              await tracker.finalizeStoredEntry(open, 'finalize orphan active entry');
            } catch (error) {
              console.warn(LOG, 'Could not finalize the lingering entry:', errorText(error));
            }
          }
        }
        if (cancelled) return;
        let totals = await readTodayTotals();
        if (!isPlausibleDay(totals)) {
          console.warn(LOG, 'Detected implausible daily totals, resetting to 0 for display:', totals);
          totals = { ...ZERO_TOTALS };
        }
        if (cancelled) return;
        tracker.initializeDailyTime(totals.productive, totals.idle, totals.breakTime);
        setDayTotals(totals);
        setTotalsDay(todayKey(clock.now()));
        await refreshProjects();
      } catch (error) {
        console.warn(LOG, "Failed to load today's data:", errorText(error));
      } finally {
        if (!cancelled) setLaunchedProfile(profileId);
      }
    })();
    return () => {
      cancelled = true;
      launchedFor.current = previous;
    };
  }, [clock, deps, mirror, profileId, readTodayTotals, refreshProjects, tracker]);

  // The store snapshot: the main window only while not tracking; mirrors always, unless fresh snapshots come.
  useEffect(() => {
    if (!profileId || launchedProfile !== profileId) return;
    const run = () => {
      if (!mirror && tracker.isTracking()) return;
      void refreshSnapshot();
    };
    run();
    const timer = clock.setInterval(run, mirror ? MIRROR_STORE_POLL_MS : MAIN_STORE_POLL_MS);
    if (mirror) return () => clock.clearInterval(timer);
    const onVisible = () => {
      if (document.visibilityState === 'visible') run();
    };
    window.addEventListener('focus', run);
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      clock.clearInterval(timer);
      window.removeEventListener('focus', run);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [clock, launchedProfile, mirror, profileId, refreshSnapshot, tracker]);

  return { profileId, launchedFor, launchedProfile, setLaunchedProfile };
}

export type LaunchPart = ReturnType<typeof useLaunch>;
