import { useCallback } from 'react';
import type { Project, TimeEntry } from '../../localDb';
import { isBreakEntry } from '../booking';
import type { MutationName } from '../mutationRunner';
import type { TimeTracker } from '../timeTracker';
import type { SettingsPart } from './settings';
import type { DayTotalsPart } from './dayTotals';
import type { ProviderCore } from './core';
import type { ProjectsPart } from './projects';
import { ZERO_MANUAL, whole, errorText } from './helpers';
import { LOG, NOT_READY_TEXT, type TrackingSource, type ManualAdjustments } from './shared';
import type { LaunchPart } from './launch';

/** The tracking actions. */
export function useActions(core: ProviderCore, prev: ProjectsPart & DayTotalsPart & SettingsPart & LaunchPart) {
  const { updateProfile, clock, tracker, deps, setIsTracking, setActivityStatus, setCurrentEntry, setTemplateBreak, setManual, setProjects, setActiveProjectState, setActiveTemplate, setDailyGoal, setLastActivityTime, runner, latest, automationsRef } = core;
  const { refreshProjects, readTodayTotals, applyBaseline, refreshSnapshot } = prev;
  const requireProfile = () => {
    if (!latest.current.profile?.id) throw new Error(NOT_READY_TEXT);
  };

  const takeRunningEntry = useCallback(
    (entry: TimeEntry) => {
      setCurrentEntry(entry);
      setIsTracking(true);
      setTemplateBreak(false);
      setActivityStatus((status) => (isBreakEntry(entry) && status === 'away' ? 'idle' : isBreakEntry(entry) ? status : 'active'));
      const now = clock.now();
      setLastActivityTime(now);
      latest.current.lastActivityTime = now;
    },
    [clock],
  );

  const startCore = useCallback(
    async (projectId: string | null | undefined, templateId: string | null | undefined, entryType: 'work' | 'break') => {
      requireProfile();
      try {
        await applyBaseline(await readTodayTotals());
      } catch (error) {
        console.warn(LOG, 'Could not re-base daily totals before start:', errorText(error));
      }
      const template = templateId ?? latest.current.activeTemplateId;
      const entry = entryType === 'break' ? await tracker.startBreak(projectId, template) : await tracker.startTracking(projectId, 'work', template);
      takeRunningEntry(entry);
      deps.broadcastDataChanged('time-entries');
      return entry;
    },
    [applyBaseline, deps, readTodayTotals, takeRunningEntry, tracker],
  );

  const stopCore = useCallback(
    async (options?: Parameters<TimeTracker['stopTracking']>[0]) => {
      console.log(LOG, 'Stopping tracking');
      const closed = await tracker.stopTracking(options);
      if (closed) setCurrentEntry(closed);
      setIsTracking(false);
      setActivityStatus('away');
      setTemplateBreak(false);
      deps.broadcastDataChanged('time-entries');
      return closed;
    },
    [deps, tracker],
  );

  const run = useCallback(<T,>(name: MutationName, work: () => Promise<T>) => runner.run(name, work), [runner]);

  const startTracking = useCallback(
    async (projectId?: string | null, templateId?: string | null, source?: TrackingSource) => {
      let started: TimeEntry | undefined;
      const result = await run('startTracking', async () => {
        started = await startCore(projectId, templateId, 'work');
        return started;
      });
      if (result && source !== 'auto') automationsRef.current.onManualStart?.(result, source);
      return result;
    },
    [run, startCore],
  );

  const stopTracking = useCallback(async () => {
    let ran = false;
    const result = await run('stopTracking', async () => {
      const closed = await stopCore();
      ran = true;
      return closed;
    });
    if (ran) automationsRef.current.onManualStop?.(result ?? null);
    return result;
  }, [run, stopCore]);

  const startBreak = useCallback(
    (projectId?: string | null, templateId?: string | null) =>
      run('startBreak', async () => {
        requireProfile();
        const running = tracker.isTracking() ? tracker.getCurrentEntry() : null;
        const entry = await tracker.startBreak(projectId, templateId ?? latest.current.activeTemplateId);
        // The clock answered the entry already running: nothing changed, so nothing may claim a break.
        if (running && entry.id === running.id) return entry;
        takeRunningEntry(entry);
        deps.broadcastDataChanged('time-entries');
        return entry;
      }),
    [deps, run, takeRunningEntry, tracker],
  );

  const switchToBreak = useCallback(
    () =>
      run('startBreak', async () => {
        const work = tracker.getCurrentEntry();
        if (!tracker.isTracking() || !work || isBreakEntry(work)) return undefined;
        await stopCore();
        return startCore(work.project_id ?? null, work.template_id ?? latest.current.activeTemplateId, 'break');
      }),
    [run, startCore, stopCore, tracker],
  );

  const resumeFromBreak = useCallback(
    () =>
      run('startTracking', async () => {
        const current = tracker.getCurrentEntry();
        if (!tracker.isTracking() || !isBreakEntry(current)) return undefined;
        await stopCore();
        return startCore(latest.current.activeProject?.id ?? current?.project_id ?? null, null, 'work');
      }),
    [run, startCore, stopCore, tracker],
  );

  const setActiveProject = useCallback(
    async (project: Project | null) => {
      await run('setActiveProject', async () => {
        console.log(LOG, 'Setting active project:', project?.name ?? null);
        const selected = latest.current.activeProject;
        if (tracker.isTracking() && project && project.id !== selected?.id) {
          console.log(LOG, 'Switching projects - stopping current entry and starting new one');
          await stopCore();
          setActiveProjectState(project);
          latest.current.activeProject = project;
          await startCore(project.id, null, 'work');
          return;
        }
        setActiveProjectState(project);
      });
    },
    [run, startCore, stopCore, tracker],
  );

  const syncActiveProject = useCallback((project: Project | null) => {
    setActiveProjectState(project);
    latest.current.activeProject = project;
  }, []);

  const addProject = useCallback((project: Project) => {
    setProjects((list) => (list.some((p) => p.id === project.id) ? list : [...list, project]));
  }, []);

  const refreshLocalTrackingData = useCallback(async () => {
    automationsRef.current.onLocalDataRefresh?.();
    await Promise.all([refreshProjects(), refreshSnapshot()]);
  }, [refreshProjects, refreshSnapshot]);

  const setTemplateBreakActive = useCallback(
    (active: boolean) => {
      tracker.setTemplateBreakActive(active);
      setTemplateBreak(tracker.isTemplateBreakActive());
    },
    [tracker],
  );

  const setActiveTemplateId = useCallback(
    (templateId: string | null) => {
      const id = templateId?.trim() ?? '';
      if (!id || id === latest.current.activeTemplateId) return;
      setActiveTemplate(id);
      latest.current.activeTemplateId = id;
      const current = latest.current.profile;
      if (current && updateProfile && id !== (current.default_template_id ?? '')) {
        updateProfile(current.id, { default_template_id: id }).catch((error: unknown) =>
          console.warn('[TIME_TRACKING] Failed to persist last selected template:', errorText(error)),
        );
      }
    },
    [updateProfile],
  );

  const registerActivity = useCallback(() => {
    const now = clock.now();
    const next = Math.max(latest.current.lastActivityTime, now);
    latest.current.lastActivityTime = next;
    setLastActivityTime(next);
    tracker.registerActivity(next);
  }, [clock, tracker]);

  const dispatchFocusSessionAction = useCallback((type: string, extra: Record<string, unknown> = {}) => {
    const event = new CustomEvent('candle:focus-session-action', { cancelable: true, detail: { type, ...extra } });
    return !window.dispatchEvent(event);
  }, []);

  const setDailyGoalHours = useCallback((hours: number) => {
    setDailyGoal(Number.isFinite(hours) && hours >= 0 ? hours : 0);
  }, []);

  const addManualTime = useCallback((time: Partial<ManualAdjustments>) => {
    setManual((m) => ({
      productive: m.productive + Math.max(0, whole(time.productive)),
      idle: m.idle + Math.max(0, whole(time.idle)),
      break: m.break + Math.max(0, whole(time.break)),
    }));
  }, []);

  const resetManualAdjustments = useCallback(() => setManual(ZERO_MANUAL), []);

  return { requireProfile, takeRunningEntry, startCore, stopCore, run, startTracking, stopTracking, startBreak, switchToBreak, resumeFromBreak, setActiveProject, syncActiveProject, addProject, refreshLocalTrackingData, setTemplateBreakActive, setActiveTemplateId, registerActivity, dispatchFocusSessionAction, setDailyGoalHours, addManualTime, resetManualAdjustments };
}

export type ActionsPart = ReturnType<typeof useActions>;
