import { useCallback, useRef } from 'react';
import { errorText } from '../../../platform';
import { hasSavedResponses, type OnboardingProgressState } from '../../../services/onboarding/onboardingPersistence';
import { RESTORE_LIMITS, runRestoreStep } from '../restoreStep';
import type { StartupCore } from './core';

function accountTypeOf(responses: OnboardingProgressState['responses']): unknown {
  const answer = responses.find((response) => response.question_key === 'profile-2-1')?.response_value;
  return answer && typeof answer === 'object' ? (answer as { accountType?: unknown }).accountType : undefined;
}

/** The runners the sections share: stop tracking before an auth change, the restore steps, the saved progress. */
export function useStartupRunners(core: StartupCore) {
  const { setRestoreCard, setAuthTeardown, latest } = core;
  const stopping = useRef<Promise<void> | null>(null);
  const stopTrackingForAuth = useCallback(async (reason: string) => {
    if (stopping.current) return stopping.current;
    const { tracking: current } = latest.current;
    if (!current.isTracking) return;
    console.warn(`[AUTH] ${reason}: stopping active tracking session before auth teardown`);
    setAuthTeardown(true);
    const stop = current.stopTracking().finally(() => {
      stopping.current = null;
      setAuthTeardown(false);
    });
    stopping.current = stop;
    return stop;
  }, []);

  const refreshLocalData = useCallback(async () => {
    const { tracking: current, deps: d } = latest.current;
    await Promise.all([
      runRestoreStep('local tracking data', () => current.refreshLocalTrackingData(), RESTORE_LIMITS.localRefreshMs, d.timers),
      runRestoreStep('local project totals', () => current.refreshProjectTotals(), RESTORE_LIMITS.localRefreshMs, d.timers),
    ]);
  }, []);

  const runBlockingRestore = useCallback(async (authUserId: string, reason: string) => {
    const { tracking: current, deps: d } = latest.current;
    const title = 'Restoring your data';
    setRestoreCard({ title, detail: 'Bringing your projects and history from the cloud.', progress: 18 });
    try {
      const summary = await runRestoreStep('cloud restore', () => d.restoreFromCloud(reason), RESTORE_LIMITS.cloudRestoreMs, d.timers);
      setRestoreCard({ title, detail: summary ? 'Almost ready.' : 'Opening what is already on this device.', progress: 84 });
      await runRestoreStep('post-restore sync flush', () => d.pushNow('startup-post-restore'), RESTORE_LIMITS.syncFlushMs, d.timers);
      await runRestoreStep('tracking data refresh', () => current.refreshLocalTrackingData(), RESTORE_LIMITS.localRefreshMs, d.timers);
      await runRestoreStep('project totals refresh', () => current.refreshProjectTotals(), RESTORE_LIMITS.localRefreshMs, d.timers);
      setRestoreCard({ title, detail: 'Almost ready.', progress: 100 });
    } catch (error) {
      console.warn('[APP] Startup cloud restore failed; continuing from local SQLite:', errorText(error));
      setRestoreCard({ title, detail: 'Opening what is already on this device.', progress: 100 });
    } finally {
      setRestoreCard(null);
    }
    void authUserId;
  }, []);

  const loadProgressOrEmpty = useCallback(async (): Promise<OnboardingProgressState | null> => {
    try {
      return await latest.current.deps.loadProgress();
    } catch (error) {
      console.warn('[APP] Failed to load onboarding progress:', errorText(error));
      return null;
    }
  }, []);

  /** A completion without answers is no completion: reset it and treat the progress as empty. */
  const repairProgress = useCallback(async (progress: OnboardingProgressState | null, warning: string) => {
    if (!progress?.completed || hasSavedResponses(progress)) return progress;
    console.warn(warning);
    try {
      await latest.current.deps.resetProgress();
    } catch (error) {
      console.warn('[APP] Failed to reset onboarding progress:', errorText(error));
    }
    return null;
  }, []);

  const resumeFrom = useCallback((progress: OnboardingProgressState | null, local: boolean) => {
    const responses = progress?.responses ?? [];
    return latest.current.deps.resumeScreen(progress?.current_screen ?? null, responses, accountTypeOf(responses), { local });
  }, []);

  return { stopTrackingForAuth, refreshLocalData, runBlockingRestore, loadProgressOrEmpty, repairProgress, resumeFrom };
}

export type StartupRunners = ReturnType<typeof useStartupRunners>;
