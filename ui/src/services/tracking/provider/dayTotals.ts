import { useCallback } from 'react';
import { statusFromWholeSeconds } from '../activityStatus';
import { isPlausibleDay, sumClosedEntries, type DayTotals } from '../booking';
import type { ProviderCore } from './core';
import { ZERO_TOTALS, whole, errorText, keepSameTotals } from './helpers';
import { LOG, SNAPSHOT_FRESH_MS } from './shared';

/** Day totals and the store snapshot. */
export function useDayTotals(core: ProviderCore) {
  const { clock, tracker, deps, mirror, setIsTracking, setActivityStatus, setCurrentEntry, setTemplateBreak, setDayTotals, idleThresholdSeconds, setLastActivityTime, setMirroredFocus, latest, lastSnapshotAtRef, refreshingRef } = core;

  const readTodayTotals = useCallback(async (): Promise<DayTotals> => {
    const entries = await deps.getTodayTimeEntries();
    const { totals, openCount } = sumClosedEntries(entries);
    if (openCount > 0) console.warn(LOG, `Ignoring ${openCount} open entries in today's totals`);
    return totals;
  }, [deps]);

  const applyBaseline = useCallback(
    async (totals: DayTotals) => {
      const { reconcileTrackerDailyBaseline } = await import('../dailyBaseline');
      reconcileTrackerDailyBaseline(tracker, totals);
    },
    [tracker],
  );

  const refreshSnapshot = useCallback(async () => {
    if (refreshingRef.current) return;
    if (mirror && clock.now() - lastSnapshotAtRef.current < SNAPSHOT_FRESH_MS) return;
    refreshingRef.current = true;
    try {
      const [entries, open] = await Promise.all([deps.getTodayTimeEntries(), mirror ? deps.getActiveTimeEntry() : Promise.resolve(null)]);
      // A live snapshot that came meanwhile is newer than what the store said.
      if (mirror && clock.now() - lastSnapshotAtRef.current < SNAPSHOT_FRESH_MS) return;
      const { totals } = sumClosedEntries(entries);
      if (mirror && open) {
        totals.productive += whole(open.productive_time);
        totals.idle += whole(open.idle_time);
        totals.breakTime += whole(open.break_time);
        const lastAt = Date.parse(open.last_activity_at ?? '');
        const known = Math.max(latest.current.lastActivityTime, Number.isFinite(lastAt) ? lastAt : 0);
        setLastActivityTime(known);
        setActivityStatus(statusFromWholeSeconds(Math.floor((clock.now() - known) / 1000), idleThresholdSeconds));
        setCurrentEntry((previous) => {
          if (previous && previous.id === open.id && previous.is_active) {
            return {
              ...open,
              productive_time: Math.max(previous.productive_time, open.productive_time),
              idle_time: Math.max(previous.idle_time, open.idle_time),
              break_time: Math.max(previous.break_time, open.break_time),
            };
          }
          return open;
        });
        setIsTracking(true);
        setTemplateBreak(false);
        setDayTotals((shown) => ({
          productive: Math.max(shown.productive, totals.productive),
          idle: Math.max(shown.idle, totals.idle),
          breakTime: Math.max(shown.breakTime, totals.breakTime),
        }));
        return;
      }
      if (!mirror && tracker.isTracking()) return;
      // The same bound as at launch: an impossible day shows 0, never a later jump to it.
      const shown = isPlausibleDay(totals) ? totals : { ...ZERO_TOTALS };
      setCurrentEntry(null);
      setIsTracking(false);
      setTemplateBreak(false);
      setActivityStatus('away');
      setMirroredFocus((info) => (info?.isActive ? info : null));
      if (!mirror) await applyBaseline(shown);
      setDayTotals(keepSameTotals(shown));
    } catch (error) {
      console.warn(LOG, 'Failed to refresh tracking snapshot:', errorText(error));
    } finally {
      refreshingRef.current = false;
    }
  }, [applyBaseline, clock, deps, idleThresholdSeconds, mirror, tracker]);

  return { readTodayTotals, applyBaseline, refreshSnapshot };
}

export type DayTotalsPart = ReturnType<typeof useDayTotals>;
