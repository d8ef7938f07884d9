// Feeds the main window's tracking state to the auto-start driver and the suggestion engine.
// Mounted inside the tracking provider whose `automations` prop got the same kit's slots.

import { useEffect, useRef } from 'react';
import { listenDataChanged } from '../../dataChanged';
import { useTimeTracking } from '../TimeTrackingProvider';
import type { NoticeProfile } from './quietHours';
import type { TrackingAutomationsKit } from './trackingAutomations';
import { useSmartReminders } from '../../reminders/useSmartReminders';
import type { ReminderProfile } from '../../reminders/rules/ruleHost';

export interface AutomationsProfile extends NoticeProfile {
  id: string;
  app_tracking_allowed?: boolean | null;
}

export interface TrackingAutomationsDriverProps {
  kit: TrackingAutomationsKit;
  signedIn: boolean;
  profile: AutomationsProfile | null;
  /** The app content's tracking-surface flag (trackingSurfaceActive). */
  surfaceActive: boolean;
  /** Inside the desktop shell. */
  inDesktopShell: boolean;
}

export function TrackingAutomationsDriver({ kit, signedIn, profile, surfaceActive, inDesktopShell }: TrackingAutomationsDriverProps) {
  const tracking = useTimeTracking();
  const trackingRef = useRef(tracking);
  trackingRef.current = tracking;
  const main = !tracking.isMirror;

  kit.setSurfaceActive(main && surfaceActive);
  // The reminders' readiness is the tracking surface's flag: the popup mounted, nothing blocking it.
  useSmartReminders({ kit: kit.reminders, tracking, profile: profile as ReminderProfile | null, ready: main && surfaceActive, inDesktopShell });

  useEffect(() => () => kit.pause(), [kit]);

  useEffect(() => {
    if (!main) return undefined;
    return listenDataChanged(() => void kit.autoStart.reloadRules(), ['app-rules']);
  }, [kit, main]);

  const { isTracking, projects, activeProject, activeTemplateId, activityStatus, currentEntry } = tracking;
  useEffect(() => {
    kit.autoStart.update(
      {
        signedIn,
        profileId: profile?.id ?? null,
        isMainWindow: main,
        isTracking,
        projects,
        activeProject,
        activeTemplateId,
        profile,
      },
      {
        isTrackingNow: () => trackingRef.current.isTracking,
        isTrackingMutationInFlight: () => trackingRef.current.isTrackingMutationInFlight(),
        selectProject: async (projectId) => {
          const project = trackingRef.current.projects.find((p) => p.id === projectId) ?? null;
          if (project) await trackingRef.current.setActiveProject(project);
        },
        startTracking: (projectId, templateId, source) => trackingRef.current.startTracking(projectId, templateId, source),
      },
    );
  }, [kit, signedIn, profile, main, isTracking, projects, activeProject, activeTemplateId]);

  useEffect(() => {
    kit.suggestions.update(
      {
        enabled: main && inDesktopShell && profile?.app_tracking_allowed === true,
        isTracking,
        userId: profile?.id ?? null,
        activityStatus,
        currentEntryId: currentEntry?.id ?? null,
        currentEntryProjectId: currentEntry?.project_id ?? null,
        activeProjectId: activeProject?.id ?? null,
        projects,
        profile,
      },
      {
        isTrackingMutationInFlight: () => trackingRef.current.isTrackingMutationInFlight(),
        setActiveProject: async (target) => {
          const project = trackingRef.current.projects.find((p) => p.id === target.id) ?? null;
          if (project) await trackingRef.current.setActiveProject(project);
        },
      },
    );
  }, [kit, main, inDesktopShell, profile, isTracking, activityStatus, currentEntry, activeProject, projects]);

  return null;
}
