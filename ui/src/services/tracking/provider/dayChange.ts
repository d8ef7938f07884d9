import { useEffect, useRef } from 'react';
import { subscribeWith } from '../../../platform';
import { todayKey } from '../../dateKeys';
import { totalsCacheText, writeTotalsCache } from '../totalsCache';
import type { ProviderCore } from './core';
import { ZERO_TOTALS, ZERO_MANUAL, errorText } from './helpers';
import { LOG, DAY_CHECK_MS, TOTALS_CACHE_GAP_MS } from './shared';

/** Day change, the totals cache and the application close. */
export function useDayChange(core: ProviderCore) {
  const { clock, tracker, deps, mirror, dayTotals, setDayTotals, totalsDay, setTotalsDay, setManual } = core;

  const totalsDayRef = useRef(totalsDay);
  totalsDayRef.current = totalsDay;
  useEffect(() => {
    const timer = clock.setInterval(() => {
      const today = todayKey(clock.now());
      if (totalsDayRef.current === today || tracker.isTracking()) return;
      console.log(LOG, 'New day detected, resetting daily totals');
      tracker.resetDailyTime();
      setDayTotals(ZERO_TOTALS);
      setManual(ZERO_MANUAL);
      setTotalsDay(today);
    }, DAY_CHECK_MS);
    return () => clock.clearInterval(timer);
  }, [clock, tracker]);

  // Only the main window writes the cache: a mirror's own clock holds no totals and would blank it.
  const cacheWrite = useRef({ text: '', atMs: 0 });
  useEffect(() => {
    if (mirror) return;
    const text = totalsCacheText(totalsDay || todayKey(clock.now()), {
      productive: tracker.getProductiveTime(),
      idle: tracker.getIdleTime(),
      breakTime: tracker.getBreakTime(),
    });
    if (text === cacheWrite.current.text) return;
    const write = () => {
      cacheWrite.current = { text, atMs: clock.now() };
      writeTotalsCache(text);
    };
    const wait = TOTALS_CACHE_GAP_MS - (clock.now() - cacheWrite.current.atMs);
    if (wait <= 0) {
      write();
      return;
    }
    // The last change before a pause still lands, once the gap has passed.
    const timer = clock.setTimeout(write, wait);
    return () => clock.clearTimeout(timer);
  }, [clock, dayTotals, mirror, totalsDay, tracker]);

  useEffect(
    () =>
      subscribeWith(
        (handler) => deps.listen('app-closing', handler),
        () => {
          console.log('[APP] Closing detected, saving tracking data...');
          if (!tracker.isTracking()) return;
          tracker
            .stopTracking()
            .then(() => console.log('[APP] Tracking stopped successfully'))
            .catch((error: unknown) => console.error('[APP] Final save at close failed:', errorText(error)));
        },
      ),
    [deps, tracker],
  );

  return { totalsDayRef, cacheWrite };
}

export type DayChangePart = ReturnType<typeof useDayChange>;
