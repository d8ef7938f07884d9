// The values the Widget tab words each moment's line with: the person's own project and today's
// figures where the window has them, else the samples a first look needs.

import { useEffect, useMemo, useState } from 'react';
import * as db from '../../../services/localDb';
import { buildCoachMomentPreview, type CoachMomentContext } from '../../../services/coach/buildCoachMoment';
import { goalTotalText, totalText } from '../../../services/coach/coachCopy';
import { formatHHMM } from '../../../services/dateKeys';
import { entrySeconds, mondayOf } from '../../../services/reminders/rules/summaryRules';
import { localDateKey } from '../../../services/reminders/reminderRules';
import { findFocusTemplate } from '../../../services/tracking/focus/focusPresets';
import { useOptionalTimeTracking } from '../../../services/tracking/TimeTrackingProvider';
import { widgetMomentIds, type WidgetMomentId } from '../../../services/widget/widgetChannel';
import { pillTotal } from '../../../widget/widgetRules';
import { PREVIEW_PLACEHOLDER, previewContext, type PreviewContext, type PreviewProject } from '../../../widget/previews/previewStates';

export const SAMPLE_PROJECT_NAME = 'Your project';
export const SAMPLE_SESSION_SECONDS = 3120;
export const SAMPLE_AWAY_SECONDS = 360;

export interface SampleSources {
  liveProject: string | null;
  activeProjects: readonly string[];
  todaySeconds: number;
  activePercent: number;
  goalSeconds: number;
  isTracking: boolean;
  liveSessionSeconds: number;
  techniqueWorkMinutes: number | null;
  week: { seconds: number; days: number } | null;
  checkInIntervalMinutes: number;
  timeFormat: string;
  now: number;
}

export function sampleContext(s: SampleSources): CoachMomentContext {
  const project = s.liveProject || s.activeProjects[0] || SAMPLE_PROJECT_NAME;
  const other = s.activeProjects.find((name) => name !== project) ?? project;
  const technique = s.techniqueWorkMinutes && s.techniqueWorkMinutes > 0 ? s.techniqueWorkMinutes * 60 : null;
  return {
    project,
    otherProject: other,
    todaySeconds: s.todaySeconds,
    goalSeconds: s.goalSeconds,
    activePercent: s.activePercent,
    sessionSeconds: s.isTracking ? s.liveSessionSeconds : (technique ?? SAMPLE_SESSION_SECONDS),
    awaySeconds: SAMPLE_AWAY_SECONDS,
    weekSeconds: s.week?.seconds ?? null,
    weekDays: s.week?.days ?? null,
    checkInSinceMs: s.now - s.checkInIntervalMinutes * 60_000,
    timeFormat: s.timeFormat,
    now: s.now,
  };
}

/** Each moment's line, worded with the samples. */
export function momentLines(context: CoachMomentContext): Record<WidgetMomentId, string> {
  return Object.fromEntries(widgetMomentIds.map((moment) => [moment, buildCoachMomentPreview(moment, context).text])) as Record<WidgetMomentId, string>;
}

/** This week's tracked seconds and distinct days, read once per open tab. */
function useWeekTotals(): { seconds: number; days: number } | null {
  const [week, setWeek] = useState<{ seconds: number; days: number } | null>(null);
  useEffect(() => {
    let live = true;
    const today = localDateKey(new Date());
    db.getTimeEntriesRange(mondayOf(today), today).then(
      (entries) => {
        if (!live) return;
        const days = new Set(entries.map((e) => e.date_local || localDateKey(new Date(Date.parse(e.start_time)))));
        setWeek({ seconds: entries.reduce((sum, e) => sum + entrySeconds(e), 0), days: days.size });
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  return week;
}

export function useMomentLines(options: { timeFormat: string; checkInIntervalMinutes: number }): Record<WidgetMomentId, string> {
  const tracking = useOptionalTimeTracking();
  const week = useWeekTotals();
  const active = (tracking?.projects ?? []).filter((p) => (p as { status?: string }).status !== 'archived' && (p as { status?: string }).status !== 'completed');
  const context = sampleContext({
    liveProject: tracking?.isTracking ? (tracking.activeProject?.name ?? null) : null,
    activeProjects: active.map((p) => p.name),
    todaySeconds: tracking?.liveTotalSeconds ?? 0,
    activePercent: tracking?.productivityPercentage ?? 0,
    goalSeconds: Math.max(0, Math.round((tracking?.dailyGoalHours ?? 0) * 3600)),
    isTracking: tracking?.isTracking === true,
    liveSessionSeconds: tracking?.liveSessionSeconds ?? 0,
    techniqueWorkMinutes: findFocusTemplate(tracking?.activeTemplateId)?.workDuration ?? null,
    week,
    checkInIntervalMinutes: options.checkInIntervalMinutes,
    timeFormat: options.timeFormat,
    now: Date.now(),
  });
  return momentLines(context);
}

export const SAMPLE_CHECK_IN_MINUTES = 42;
export const SAMPLE_SESSION_START = '15:30';

export interface CheckInLineSources {
  isTracking: boolean;
  sessionSeconds: number;
  sessionTitle: string | null;
  /** The session's start, epoch ms; none when not known. */
  sessionStartMs: number | null;
  project: string;
}

/** The check-in still's line: the live session while tracking, else a sample one. */
export function checkInLine(s: CheckInLineSources): string {
  const start = s.sessionStartMs !== null && Number.isFinite(s.sessionStartMs) ? formatHHMM(s.sessionStartMs) : null;
  if (s.isTracking) return `${totalText(s.sessionSeconds)} on ${s.sessionTitle?.trim() || s.project} since ${start ?? SAMPLE_SESSION_START}.`;
  return `${SAMPLE_CHECK_IN_MINUTES}m on ${s.project} since ${start ?? SAMPLE_SESSION_START}.`;
}

type TrackedProject = { id: string; name: string; color?: unknown; status?: unknown };
const activeOf = (projects: readonly TrackedProject[]) => projects.filter((p) => p.status !== 'archived' && p.status !== 'completed');
const previewOf = (p: TrackedProject): PreviewProject => ({ id: p.id, name: p.name, color: typeof p.color === 'string' ? p.color : '' });

/** "How it looks": the stills on the tab's sample values. */
export function useLookContext(options: {
  timeFormat: string;
  checkIn: { enabled: boolean; intervalMinutes: number };
  question: string;
  session: { title: string | null; startMs: number | null };
}): PreviewContext {
  const tracking = useOptionalTimeTracking();
  const [now] = useState(() => Date.now());
  const list = (tracking?.projects ?? []) as TrackedProject[];
  const projectsKey = activeOf(list).map((p) => `${p.id}\u0000${p.name}\u0000${String(p.color)}`).join('\u0001');
  const liveId = tracking?.isTracking ? (tracking.activeProject?.id ?? null) : null;
  const isTracking = tracking?.isTracking === true;
  // Whole minutes: the stills are drawn again at most once a minute.
  const todayMinutes = Math.floor((tracking?.liveTotalSeconds ?? 0) / 60);
  const sessionMinutes = Math.floor((tracking?.liveSessionSeconds ?? 0) / 60);
  const goalSeconds = Math.max(0, Math.round((tracking?.dailyGoalHours ?? 0) * 3600));
  const { timeFormat, question } = options;
  const { enabled, intervalMinutes } = options.checkIn;
  const { title, startMs } = options.session;
  return useMemo(() => {
    const projects = activeOf(list).map(previewOf);
    const live = liveId ? (projects.find((p) => p.id === liveId) ?? null) : null;
    const project = live ?? projects[0] ?? PREVIEW_PLACEHOLDER;
    return previewContext({
      liveProject: live,
      projects,
      todayText: pillTotal(todayMinutes * 60),
      goalText: goalTotalText(goalSeconds > 0 ? goalSeconds : 8 * 3600),
      checkIn: { enabled, intervalMinutes },
      question,
      checkInLine: checkInLine({ isTracking, sessionSeconds: sessionMinutes * 60, sessionTitle: title, sessionStartMs: startMs, project: project.name }),
      nowMs: now,
      timeFormat,
    });
    // The project list is compared by what the stills draw of it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [projectsKey, liveId, isTracking, todayMinutes, sessionMinutes, goalSeconds, enabled, intervalMinutes, question, title, startMs, now, timeFormat]);
}
