import { useCallback } from 'react';
import { liveEntryFromSnapshot, readLiveSnapshot } from '../liveSnapshot';
import type { ProviderCore } from './core';
import { whole, type ContextSwitches, keepSameTotals, keepSameJson } from './helpers';
import { RECENT_EVENTS_LIMIT } from './shared';

/** A mirror taking over from main's snapshots. */
export function useMirrorTakeOver(core: ProviderCore) {
  const { clock, deps, mirror, setIsTracking, setActivityStatus, setCurrentEntry, setTemplateBreak, setDayTotals, setProjects, setActiveProjectState, setDailyGoal, setLastActivityTime, setMirroredMic, setMirroredAnchor, setRecentEvents, setSwitches, setMirroredFocus, latest, lastSnapshotAtRef, projectReloadRef } = core;

  const applyLiveSnapshot = useCallback(
    (payload: unknown) => {
      if (!mirror) return;
      const snapshot = readLiveSnapshot(payload);
      if (!snapshot) return;
      const now = clock.now();
      lastSnapshotAtRef.current = now;
      const tracking = snapshot.isTracking === true;
      if (tracking && typeof snapshot.projectId === 'string' && snapshot.projectId) {
        const id = snapshot.projectId;
        const selected = latest.current.activeProject;
        if (selected?.id !== id) {
          const found = latest.current.projects.find((p) => p.id === id);
          if (found) setActiveProjectState(found);
          else if (!projectReloadRef.current) {
            projectReloadRef.current = true;
            void deps
              .getProjects()
              .then((list) => {
                setProjects(list);
                const match = list.find((p) => p.id === id);
                if (match) setActiveProjectState(match);
              })
              .catch(() => undefined)
              .finally(() => {
                projectReloadRef.current = false;
              });
          }
        }
      }
      // A snapshot that says what the last one said changes nothing on the screen.
      setDayTotals(keepSameTotals({ productive: whole(snapshot.productiveTime), idle: whole(snapshot.idleTime), breakTime: whole(snapshot.breakTime) }));
      setIsTracking(tracking);
      setActivityStatus(snapshot.activityStatus ?? 'away');
      setMirroredMic(snapshot.micHoldActive === true);
      setMirroredAnchor(typeof snapshot.idleAnchorAt === 'number' && Number.isFinite(snapshot.idleAnchorAt) ? snapshot.idleAnchorAt : 0);
      setTemplateBreak(snapshot.templateBreakActive === true);
      setSwitches(
        keepSameJson<ContextSwitches>({
          raw: whole(snapshot.contextSwitchesRaw),
          effective: whole(snapshot.contextSwitchesEffective),
          at: typeof snapshot.lastContextSwitchAt === 'string' ? snapshot.lastContextSwitchAt : undefined,
          app: typeof snapshot.lastContextSwitchApp === 'string' ? snapshot.lastContextSwitchApp : undefined,
        }),
      );
      setMirroredFocus(keepSameJson(snapshot.focusSessionInfo ?? null));
      if (Array.isArray(snapshot.recentActivityEvents)) setRecentEvents(keepSameJson(snapshot.recentActivityEvents.slice(0, RECENT_EVENTS_LIMIT)));
      if (typeof snapshot.dailyGoalHours === 'number' && Number.isFinite(snapshot.dailyGoalHours)) setDailyGoal(snapshot.dailyGoalHours);
      const lastAt = typeof snapshot.lastActivityAt === 'string' ? Date.parse(snapshot.lastActivityAt) : NaN;
      if (Number.isFinite(lastAt)) setLastActivityTime((known) => Math.max(known, lastAt));
      setCurrentEntry((previous) => (tracking ? liveEntryFromSnapshot(snapshot, previous, now) : null));
    },
    [clock, deps, mirror],
  );

  return { applyLiveSnapshot };
}

export type MirrorTakeOverPart = ReturnType<typeof useMirrorTakeOver>;
