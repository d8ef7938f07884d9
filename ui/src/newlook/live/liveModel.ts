// One pass of the live bridge: the mirrored tracking state becomes the session and clock stores.
import type { ClockState, SessionState } from '../data/liveStores';
import type { SessionNote, Technique } from './liveTypes';
import { UNASSIGNED_PROJECT, type ProjectRecord } from '../data/projectModel';
import type { TrackingInput } from './trackingInput';

export interface LiveRecord {
  id: string;
  projectId: string;
  duration: number;
  isLive?: boolean;
  entryId?: string | null;
}

export interface LiveInputs {
  tracking: TrackingInput;
  /** Active projects, dashboard form. */
  projects: readonly ProjectRecord[];
  /** Looks a real project up by id (the project model's index). */
  realProject: (id: string) => ProjectRecord | null;
  technique: Technique;
  records: readonly LiveRecord[];
  notes: SessionNote[];
  now: number;
}

const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const whole = (value: unknown) => (isNumber(value) ? Math.max(0, Math.floor(value)) : 0);
const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

function clockText(now: number): string {
  const d = new Date(now);
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
}

/** 1h 5m, 45m. */
function hoursMinutes(seconds: number): string {
  const minutes = Math.floor(seconds / 60);
  const h = Math.floor(minutes / 60);
  return h > 0 ? `${h}h ${minutes % 60}m` : `${minutes}m`;
}

function minutesSeconds(seconds: number): string {
  const s = Math.max(0, Math.round(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

export function shortName(name: string): string {
  const chars = Array.from(name);
  return chars.length <= 16 ? name : `${chars.slice(0, 15).join('').trimEnd()}…`;
}

export function computeLive({ tracking: t, projects, realProject, technique, records, notes, now }: LiveInputs): {
  session: Partial<SessionState>;
  clock: ClockState;
} {
  const tracking = t.isTracking;
  const info = t.focusSessionInfo;
  const focusActive = tracking && info !== null && info.isActive !== false;
  const breakEntry = t.currentEntry?.entry_type === 'break';
  const sessionState = info?.sessionState;
  const templateBreak = tracking && (t.templateBreakActive || (focusActive && (sessionState === 'break' || sessionState === 'break_complete')));
  const onBreak = tracking && (breakEntry || templateBreak);

  const wantedId = t.activeProject?.id || t.currentEntry?.project_id || '';
  const project: ProjectRecord =
    (wantedId ? realProject(wantedId) : null) ??
    (wantedId ? projects.find((p) => p.id === wantedId) : undefined) ??
    projects[0] ??
    UNASSIGNED_PROJECT;

  const goal = (t.dailyGoalHours > 0 ? t.dailyGoalHours : 8) * 3600;
  const note = t.currentEntry?.note?.trim();
  const sessionTitle = tracking ? note || t.lastContextSwitchApp || project.name : 'Untitled session';

  const total = whole(t.liveTotalSeconds);
  const session = whole(t.liveSessionSeconds);
  let sessionSeconds = 0;
  if (tracking) {
    if (focusActive && isNumber(info?.sessionSeconds)) sessionSeconds = whole(info!.sessionSeconds);
    else if (breakEntry) sessionSeconds = 0;
    else sessionSeconds = session;
  }
  const countdown = focusActive && isNumber(info?.blockCountdownSeconds) ? Math.max(0, Math.ceil(info!.blockCountdownSeconds)) : null;
  const progress = focusActive && isNumber(info?.progress) ? clamp(info!.progress, 0, 1) : null;
  let breakSeconds = 0;
  if (breakEntry) breakSeconds = session;
  else if (templateBreak) {
    if (isNumber(info?.breakElapsedSeconds)) breakSeconds = whole(info!.breakElapsedSeconds);
    else if (technique.breakSeconds !== null && countdown !== null) breakSeconds = Math.max(0, technique.breakSeconds - countdown);
  }

  let block: number;
  let left: number;
  if (onBreak) {
    block = technique.breakSeconds ?? (countdown !== null ? countdown + breakSeconds : breakSeconds);
    left = countdown ?? Math.max(0, block - breakSeconds);
  } else if (countdown !== null) {
    block = technique.workSeconds ?? (progress !== null && progress < 1 ? Math.round(countdown / (1 - progress)) : countdown);
    left = countdown;
  } else if (technique.workSeconds !== null) {
    block = technique.workSeconds;
    left = block - (sessionSeconds % block);
  } else {
    block = goal;
    left = Math.max(0, goal - total);
  }
  const blockPct = clamp(progress !== null ? Math.round(progress * 100) : block > 0 ? Math.round(((block - left) / block) * 100) : 0, 0, 100);
  const goalPct = Math.min(100, Math.round((total / goal) * 100));

  const awaySeconds = t.activityStatus === 'away' && isNumber(t.idleAnchorTime) ? Math.max(0, Math.floor((now - t.idleAnchorTime) / 1000)) : 0;
  const activePct = Math.round(clamp(isNumber(t.productivityPercentage) ? t.productivityPercentage : 0, 0, 100));

  const entryId = tracking ? t.currentEntry?.id ?? null : null;
  const projectTotals: Record<string, number> = {};
  for (const record of records) {
    if (record.isLive || (entryId && (record.entryId === entryId || record.id === entryId))) continue;
    const key = record.projectId || 'unassigned';
    projectTotals[key] = (projectTotals[key] ?? 0) + Math.round(record.duration * 60);
  }
  if (tracking) {
    const key = t.currentEntry?.project_id || (project.real ? project.id : 'unassigned');
    projectTotals[key] = (projectTotals[key] ?? 0) + session;
  }

  let breakLabel = '';
  if (onBreak) {
    breakLabel = left > 0 && (countdown !== null || technique.breakSeconds !== null) ? `Break · ${minutesSeconds(left)} left` : 'On a break';
  }

  return {
    session: {
      tracking,
      onBreak,
      project,
      projectId: project.id,
      projects: projects as ProjectRecord[],
      goalSeconds: goal,
      technique,
      notes,
      sessionTitle,
      activity: t.activityStatus,
      entryId,
      sessionStart: tracking ? t.currentEntry?.start_time ?? null : null,
    },
    clock: {
      sessionSeconds,
      breakSeconds,
      totalSeconds: total,
      goalPct,
      blockSeconds: block,
      blockLeft: left,
      blockPct,
      idleToday: whole(t.liveIdleSeconds),
      breakToday: whole(t.liveBreakSeconds),
      activeToday: whole(t.liveProductiveSeconds),
      activePct,
      awaySeconds,
      clock: clockText(now),
      breakLabel,
      projectTotals,
      context: {
        project: shortName(project.name),
        total: hoursMinutes(total),
        activePct,
        away: hoursMinutes(awaySeconds > 0 ? awaySeconds : 360),
      },
    },
  };
}
