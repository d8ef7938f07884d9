import { useCallback, useEffect } from 'react';
import { shortId } from '../../../services/authMessages';
import { broadcastDataChanged } from '../../../services/dataChanged';
import { RESTORE_LIMITS, runRestoreStep } from '../restoreStep';
import { countSyncedChanges } from '../syncChip';
import type { StartupCore } from './core';

/** The restore that runs behind the popup, with its sync chip. */
export function useBackgroundRestore(core: StartupCore) {
  const { isMainWindow, screen, gateResolved, setReconsentShowing, pendingBackground, setPendingBackground, setChip, sessionUserId, identityGate, latest } = core;
  const runBackgroundRestore = useCallback(async (authUserId: string, reason: string) => {
    const { tracking: current, deps: d } = latest.current;
    const startedAt = d.timers.now();
    setChip({ phase: 'syncing', startedAt });
    console.info('[APP] Background cloud restore started', { reason, authUserId: shortId(authUserId) });
    const summary = await runRestoreStep('background cloud restore', () => d.restoreFromCloud(`${reason}-background`), RESTORE_LIMITS.cloudRestoreMs, d.timers);
    await runRestoreStep('post-restore sync flush', () => d.pushNow('startup-post-restore'), RESTORE_LIMITS.syncFlushMs, d.timers);
    const changes = countSyncedChanges(summary);
    if (summary) {
      await runRestoreStep('tracking data refresh', () => current.refreshLocalTrackingData(), RESTORE_LIMITS.localRefreshMs, d.timers);
      await runRestoreStep('project totals refresh', () => current.refreshProjectTotals(), RESTORE_LIMITS.localRefreshMs, d.timers);
      broadcastDataChanged('profile');
      if (changes > 0) {
        broadcastDataChanged('time-entries');
        broadcastDataChanged('projects');
      }
    }
    setChip({ phase: 'done', startedAt, finishedAt: d.timers.now(), changes, reachedCloud: summary !== null });
    // The consent may have come down with the restored profile.
    if (latest.current.reconsentShowing && (await latest.current.deps.hasCurrentConsent())) setReconsentShowing(false);
  }, []);

  useEffect(() => {
    if (!pendingBackground) return;
    if (!sessionUserId || sessionUserId !== pendingBackground.authUserId) {
      setPendingBackground(null);
      return;
    }
    if (!isMainWindow || !gateResolved || screen !== 'tracking' || identityGate !== 'ready') return;
    setPendingBackground(null);
    void runBackgroundRestore(pendingBackground.authUserId, pendingBackground.reason);
  }, [pendingBackground, sessionUserId, isMainWindow, gateResolved, screen, identityGate, runBackgroundRestore]);
}
