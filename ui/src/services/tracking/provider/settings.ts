import { useCallback, useEffect } from 'react';
import { normalizeIdleThreshold } from '../activityStatus';
import type { ProviderCore } from './core';
import { DEFAULT_DAILY_GOAL_HOURS } from './shared';

/** Settings from the profile. */
export function useSettings(core: ProviderCore) {
  const { profile, tracker, mirror, setActiveTemplate, setIdleThresholdState, setDailyGoal, automationsRef } = core;

  const setIdleThreshold = useCallback(
    (seconds: number) => {
      const value = normalizeIdleThreshold(seconds);
      setIdleThresholdState(value);
      tracker.updateConfig({ idleThresholdSeconds: value });
      if (!mirror) automationsRef.current.onIdleBoundary?.(tracker.getIdleBoundarySeconds());
    },
    [mirror, tracker],
  );

  useEffect(() => {
    if (!profile) return;
    const goal = profile.daily_goal_hours;
    setDailyGoal(typeof goal === 'number' && Number.isFinite(goal) && goal >= 0 ? goal : DEFAULT_DAILY_GOAL_HOURS);
    setIdleThreshold(profile.idle_threshold_minutes ?? Number.NaN);
    const template = profile.default_template_id?.trim();
    if (template) setActiveTemplate(template);
    if (!mirror) {
      tracker.updateConfig({
        appTrackingAllowed: profile.app_tracking_allowed === true,
        windowTitlesAllowed: profile.screen_monitoring_allowed === true,
      });
    }
  }, [mirror, profile, setIdleThreshold, tracker]);

  return { setIdleThreshold };
}

export type SettingsPart = ReturnType<typeof useSettings>;
